// TXCRT, the screen and keyboard unit of the text-mode kit, over the kit's own video memory.
//
// Video memory is 80 x 50 cells (code page 437 byte and attribute); `SCREENHEIGHT` rows of it are
// on screen. Rows and columns count from 1. Direct writes (FASTWRITE, FASTFILL, FASTCENTER,
// FRAMEWINDOW) put bytes straight into video memory, interpret no control byte, never move the
// cursor and never clip: a text that runs past column 80 carries on at column 1 of the next row;
// nothing is written past the end of video memory. Console output writes at the cursor inside the
// current window in TEXTATTR.
//
// The picture is handed to the machine when the program waits for a key (KEYPRESSED, READKEY,
// READKEYWORD) and when it ends, so a page drawn between two waits reaches the terminal at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/machine.h"

namespace platform {

// --- Screen variables (read-only to the program) ----------------------------------------------
int SCREENWIDTH();             // 80
int SCREENHEIGHT();            // 25, or 43 (EGA) / 50 (VGA) with the 8x8 character set
DisplayType CURRENTDISPLAY();  // as the machine reported it at start
std::uint8_t& TEXTATTR();      // attribute of console output and of CLRSCR / CLEARPAGE

// The cell at (row, col) of video memory, for tests and the screen picture tool.
const Cell& ScreenCell(int row, int col);

// --- Window and clearing ----------------------------------------------------------------------
// Makes screen columns x1..x2, rows y1..y2 the current window and puts the cursor at its top-left
// corner. Coordinates outside the screen or reversed leave the previous window in force.
void WINDOW(int x1, int y1, int x2, int y2);
// Clears the current window to blanks in TEXTATTR; the cursor goes to its top-left corner.
void CLRSCR();
// Every cell of display page `page` (only page 0 exists) becomes a blank in TEXTATTR.
void CLEARPAGE(int page);

// --- Direct writes -----------------------------------------------------------------------------
void FASTWRITE(std::string_view text, int row, int col, std::uint8_t attr);
void FASTFILL(int count, char ch, int row, int col, std::uint8_t attr);
// Writes `text` on window row `row` (1 = the window's top row), starting at screen column
// ((L + R - 1) div 2) - (n div 2) + 1 of the window's columns L..R, n the text's length.
void FASTCENTER(std::string_view text, int row, std::uint8_t attr);
// Draws a frame on screen columns left..right, rows top..bottom with the kit's FRAMECHARS
// (╒ ═ ╕ │ ╘ ╛): top-left corner, top line, top-right corner; then `header` (cut to
// right - left - 1 characters) centred on the top row in `hattr`; then the sides on rows
// top+1..bottom-1; then the bottom corners and line, all in `fattr`. Writes nothing inside the
// box and changes neither window, cursor nor TEXTATTR.
void FRAMEWINDOW(int left, int top, int right, int bottom, std::uint8_t fattr, std::uint8_t hattr,
                 std::string_view header);

// --- Attributes ---------------------------------------------------------------------------------
void TEXTCOLOR(std::uint8_t color);       // TEXTATTR = (TEXTATTR & 70h) | (color & 8Fh)
void TEXTBACKGROUND(std::uint8_t color);  // TEXTATTR = (TEXTATTR & 8Fh) | ((color & 7) << 4)

// --- Cursor -------------------------------------------------------------------------------------
void HIDDENCURSOR();
void NORMALCURSOR();            // the underline cursor
void BLOCKCURSOR();             // the line editor's overwrite cursor
void GOTOXY(int col, int row);  // window-relative, like the console's own cursor
int WHEREX();                   // window-relative column of the cursor
int WHEREY();                   // window-relative row of the cursor

// --- Character set --------------------------------------------------------------------------------
bool FONT8X8SELECTED();
// On EGA or later loads the 8x8 set (43 rows on EGA, 50 on VGA) or the normal one (25 rows);
// SCREENHEIGHT follows and the window becomes the whole screen. On a lesser display, nothing.
void SELECTFONT8X8(bool on);

// --- Console output -------------------------------------------------------------------------------
// Characters go to the cursor in TEXTATTR, the cursor advancing; at the window's right edge the
// output wraps to the next row; CR goes to the window's first column, LF to the next row (scrolling
// the window up one row from its last row), BS one column left, BEL sounds the bell.
// Every console write first honours a noted Ctrl-Break (see CHECKBREAK).
void CONSOLE_WRITE(std::string_view text);
void CONSOLE_WRITE(long value, int width = 0);  // decimal, right-aligned in `width`
void CONSOLE_WRITELN();                         // CR LF

// --- Keyboard -------------------------------------------------------------------------------------
// The buffer holds 16 keys; what the host has beyond that stays with the host, in order, and
// comes as the buffer empties, so no key is lost.
//
// A paste (the terminal's bracketed paste) is text for the line editor only: while
// SIMPLELINEEDITOR.READSTRING runs, its characters are read as if typed. Everywhere else the whole
// paste reads as the one key word kPasteKey, its first key, and the rest of it is dropped: pasted
// text is never read as commands.
inline constexpr std::uint16_t kPasteKey = 0xFF00;  // an extended key no PC key gives (scan FFh)

// True when a key waits in the kit's buffer; the key stays there. May block up to the next change
// of the wall clock's second while nothing comes.
bool KEYPRESSED();
// Removes the next key and returns its 16-bit key word. A Ctrl-Break reads as 0000h.
std::uint16_t READKEYWORD();
// Waits for a key and returns its character; an extended key returns 0 and the next call its scan
// code. Honours a noted Ctrl-Break first.
char READKEY();

// --- Ctrl-Break -----------------------------------------------------------------------------------
// While CHECKBREAK is true (everywhere but inside the line editor) a Ctrl-Break from the host is
// noted, also one that is still among the host's keys (it came while the program was busy, a
// print, and read none); the next READKEY or console write then empties the key buffer, writes
// "^C" and a line end at the cursor and ends the program with exit code 255. The key word 0000h
// is put in the buffer either way.
bool& CHECKBREAK();

}  // namespace platform
