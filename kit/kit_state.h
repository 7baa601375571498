// The kit's own state: the one instance behind TXCRT, TXDATE and the run-time system. Internal to
// the kit; the program reaches it only through the kit's operations.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/machine.h"
#include "host/row_set.h"
#include "kit/pstring.h"
#include "kit/remembered_lookup.h"

namespace platform::detail {

inline constexpr int kKeyBufferSize = 16;

struct KitState {
    Machine* machine = nullptr;
    int argc = 0;
    const char* const* argv = nullptr;

    // Video memory, row-major; the top `screen_height` rows are on screen.
    Cell video[kMaxScreenRows][kScreenColumns] = {};
    int screen_height = 25;
    bool font8x8 = false;
    DisplayType display = DisplayType::VGA;

    // Current window, screen coordinates (1-based, inclusive).
    int window_x1 = 1, window_y1 = 1, window_x2 = kScreenColumns, window_y2 = 25;
    // Cursor, absolute screen coordinates (1-based).
    int cursor_row = 1, cursor_col = 1;
    CursorShape cursor_shape = CursorShape::Underline;
    std::uint8_t text_attr = kNormalAttr;
    bool dirty = true;                    // the picture changed since it was last presented
    RowSet changed_rows = RowSet::all();  // rows written since then (0 the top one)

    // The kit's key buffer: a fixed ring of key words, each marked when it came from a paste.
    struct BufferedKey {
        std::uint16_t word = 0;
        HostKey::Paste paste = HostKey::Paste::None;
    };
    BufferedKey keys[kKeyBufferSize] = {};
    int key_head = 0;
    int key_count = 0;
    bool paste_as_text = false;  // the line editor runs: a paste is the characters typed
    bool scan_pending = false;   // READKEY returned 0 for an extended key; its scan code is next
    std::uint8_t pending_scan = 0;

    bool check_break = true;
    bool break_noted = false;
    int inoutres = 0;
    // LPT1 was written since the last end of a print job (machine.h), and the job's title.
    bool print_job_open = false;
    PString print_job_title;
    PString final_text;  // written by the machine after it restored the terminal

    // The picture as it stood when a sheet began to go through the console (standard output on
    // the terminal), given back when the sheet is closed: the sheet scrolls through the window,
    // and the picture is whole again afterwards.
    Cell console_sheet_saved[kMaxScreenRows][kScreenColumns] = {};
    int console_sheet_cursor_row = 1, console_sheet_cursor_col = 1;
    // The entry EXISTFILE found last, for the overwrite question and the REWRITE of the same path.
    RememberedLookup existfile_lookup;
};

// The kit's one state (system.cpp), constant-initialised, so no operation pays for a first-use
// check. The kit's operations reach the machine through it too (`machine`), and through nothing
// else.
extern constinit KitState g_kit;
inline KitState& Kit() { return g_kit; }

// The rows on screen: 25 with the normal character set, with the 8x8 set 43 on EGA and 50 on VGA.
inline int ScreenRows(DisplayType display, bool font8x8) {
    return !font8x8 ? 25 : (display == DisplayType::EGA ? 43 : 50);
}

// Notes that rows first_row..last_row (1-based) were written: the picture changed there.
inline void MarkRows(KitState& kit, int first_row, int last_row) {
    kit.changed_rows |= RowSet::span(first_row - 1, std::min(last_row, kMaxScreenRows) - 1);
    kit.dirty = true;
}
inline void MarkRow(KitState& kit, int row) {
    kit.changed_rows.add(row - 1);
    kit.dirty = true;
}

// Resets every field for a fresh run on `machine`.
void ResetKit(Machine& machine, int argc, const char* const argv[]);

// The picture of the whole screen as it stands.
Picture CurrentPicture();

// Hands the picture to the machine if it changed since it was last presented.
void PresentIfDirty();

// Ends the program by the break path at once (whether or not a break was noted).
[[noreturn]] void EndByBreak();

// A noted Ctrl-Break ends the program now: key buffer emptied, final text "^C\r\n", exit code
// 255. Does nothing when no break is noted. (Every console write asks: inline.)
inline void HonourNotedBreak() {
    const KitState& kit = Kit();
    // A Ctrl-Break the host holds for the kit counts as noted: it came while no key was read.
    if (kit.break_noted || (kit.check_break && kit.machine->ctrl_break_waiting())) EndByBreak();
}

// Ends the print job under way, if there is one (machine.h): a failure to hand it on ends the
// program with the run-time error of a printer write (160 or 162).
void EndPrintJob();

}  // namespace platform::detail
