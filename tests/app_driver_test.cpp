// The calendar driver on the virtual machine: whole pages cell by cell (25 rows, the tall layouts
// of VGA and EGA, the M key on CGA), the key table as cases, the bell of the year range, the key
// wait with its clock line, and Ctrl-Break.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/sendcal.h"
#include "app/shell.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "printer/printu.h"
#include "screen/year_page.h"
#include "tests/support/screen_expect.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::VirtualMachine;
using platform::test::ExpectScreen;
using platform::test::ScreenRowText;

// Tuesday 31 December 1991, 23:05:09: today's cell is the last of the year.
constexpr platform::ClockReading kNewYearsEve1991{1991, 12, 31, 23, 5, 9, 87};

// Expected screens of 1991 with today 31 December: c clock line, t year title and " ESC=QUIT ",
// f frames, h weekday headers, w weekends and blanks, y weekdays and the legend lines, r and g
// the marked days, b today. Empty day cells keep the colour of the day written before them.
const std::vector<std::string> kFirstHalf1991Text = {
    " Tuesday 12-31-91  11:05:09 pm     1991                                         ",  // 1
    "                                                                                ",  // 2
    "╒══════ January ═══════╕ ╒══════ February ══════╕ ╒═══════ March ════════╕      ",  // 3
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",  // 4
    "│        1  2  3  4  5 │ │                 1  2 │ │                 1  2 │      ",  // 5
    "│  6  7  8  9 10 11 12 │ │  3  4  5  6  7  8  9 │ │  3  4  5  6  7  8  9 │      ",  // 6
    "│ 13 14 15 16 17 18 19 │ │ 10 11 12 13 14 15 16 │ │ 10 11 12 13 14 15 16 │      ",  // 7
    "│ 20 21 22 23 24 25 26 │ │ 17 18 19 20 21 22 23 │ │ 17 18 19 20 21 22 23 │      ",  // 8
    "│ 27 28 29 30 31       │ │ 24 25 26 27 28       │ │ 24 25 26 27 28 29 30 │      ",  // 9
    "│                      │ │                      │ │ 31                   │      ",  // 10
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",  // 11
    "                                                                                ",  // 12
    "╒═══════ April ════════╕ ╒════════ May ═════════╕ ╒════════ June ════════╕      ",  // 13
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",  // 14
    "│     1  2  3  4  5  6 │ │           1  2  3  4 │ │                    1 │      ",  // 15
    "│  7  8  9 10 11 12 13 │ │  5  6  7  8  9 10 11 │ │  2  3  4  5  6  7  8 │      ",  // 16
    "│ 14 15 16 17 18 19 20 │ │ 12 13 14 15 16 17 18 │ │  9 10 11 12 13 14 15 │      ",  // 17
    "│ 21 22 23 24 25 26 27 │ │ 19 20 21 22 23 24 25 │ │ 16 17 18 19 20 21 22 │      ",  // 18
    "│ 28 29 30             │ │ 26 27 28 29 30 31    │ │ 23 24 25 26 27 28 29 │      ",  // 19
    "│                      │ │                      │ │ 30                   │      ",  // 20
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",  // 21
    "                 PRESS OTHER KEYS TO SHOW OTHER HALF YEAR                       ",  // 22
    " ↑ → =INC YEAR  ↓ ← =DEC YEAR  HOME=THIS YEAR  P=PRINT  F=FILE  M=SCREEN        ",  // 23
    "                                                                                ",  // 24
    " ESC=QUIT                                                                       ",  // 25
};
// One letter per cell, in step with the text rows. In row 5 January's Tuesday, columns 8 to 10, is
// r for the 1st. The colour carries over from month to month: 31 January is y, so the blanks
// before 1 February are y, and 31 May is r, so the blanks before 1 June are r. A marked colour
// wins over the weekend's, as on Sunday 17 March, in g. The clock colour covers 33 columns, the
// length of a Wednesday line, though Tuesday's text needs 31.
const std::vector<std::string> kFirstHalf1991Attrs = {
    "cccccccccccccccccccccccccccccccccwttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 1
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 2
    "ffffffftttttttttffffffffwfffffffttttttttttfffffffwfffffffftttttttfffffffffwwwwww",  // 3
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",  // 4
    "fwwwwwwrrryyyyyyyyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwwwwww",  // 5
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 6
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 7
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfgggyyyyyyyyyyyyyyywwwwfwwwwww",  // 8
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 9
    "fyyyyyyyyyyyyyyyyyyyyywfwfyyyyyyyyyyyyyyyyyyyyywfwfwwwwwwwwwwwwwwwwwwwwwwfwwwwww",  // 10
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",  // 11
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 12
    "fffffffftttttttfffffffffwffffffffftttttffffffffffwfffffffffttttttfffffffffwwwwww",  // 13
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",  // 14
    "fwwwrrryyyyyyyyyyyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfrrrrrrrrrrrrrrrrrrwwwwfwwwwww",  // 15
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 16
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyrrrwwwwfwwwwww",  // 17
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 18
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyyyyrrrrrrwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 19
    "fyyyyyyyyyyyyyyyyyyyyywfwfrrrrrrrrrrrrrrrrrrrrrwfwfwwwwwwwwwwwwwwwwwwwwwwfwwwwww",  // 20
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",  // 21
    "wwwwwwwwwwwwwwwwwyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwwwwwwwwwwwwwwww",  // 22
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwww",  // 23
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 24
    "ttttttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 25
};

// The months stand in rows 3 to 21, with frames opening in rows 3 and 13 as on the first half; the
// clock line, title and legend are the same on both pages.
const std::vector<std::string> kSecondHalf1991Text = {
    " Tuesday 12-31-91  11:05:09 pm     1991                                         ",  // 1
    "                                                                                ",  // 2
    "╒════════ July ════════╕ ╒═══════ August ═══════╕ ╒═════ September ══════╕      ",  // 3
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",  // 4
    "│     1  2  3  4  5  6 │ │              1  2  3 │ │  1  2  3  4  5  6  7 │      ",  // 5
    "│  7  8  9 10 11 12 13 │ │  4  5  6  7  8  9 10 │ │  8  9 10 11 12 13 14 │      ",  // 6
    "│ 14 15 16 17 18 19 20 │ │ 11 12 13 14 15 16 17 │ │ 15 16 17 18 19 20 21 │      ",  // 7
    "│ 21 22 23 24 25 26 27 │ │ 18 19 20 21 22 23 24 │ │ 22 23 24 25 26 27 28 │      ",  // 8
    "│ 28 29 30 31          │ │ 25 26 27 28 29 30 31 │ │ 29 30                │      ",  // 9
    "│                      │ │                      │ │                      │      ",  // 10
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",  // 11
    "                                                                                ",  // 12
    "╒══════ October ═══════╕ ╒══════ November ══════╕ ╒══════ December ══════╕      ",  // 13
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",  // 14
    "│        1  2  3  4  5 │ │                 1  2 │ │  1  2  3  4  5  6  7 │      ",  // 15
    "│  6  7  8  9 10 11 12 │ │  3  4  5  6  7  8  9 │ │  8  9 10 11 12 13 14 │      ",  // 16
    "│ 13 14 15 16 17 18 19 │ │ 10 11 12 13 14 15 16 │ │ 15 16 17 18 19 20 21 │      ",  // 17
    "│ 20 21 22 23 24 25 26 │ │ 17 18 19 20 21 22 23 │ │ 22 23 24 25 26 27 28 │      ",  // 18
    "│ 27 28 29 30 31       │ │ 24 25 26 27 28 29 30 │ │ 29 30 31             │      ",  // 19
    "│                      │ │                      │ │                      │      ",  // 20
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",  // 21
    "                 PRESS OTHER KEYS TO SHOW OTHER HALF YEAR                       ",  // 22
    " ↑ → =INC YEAR  ↓ ← =DEC YEAR  HOME=THIS YEAR  P=PRINT  F=FILE  M=SCREEN        ",  // 23
    "                                                                                ",  // 24
    " ESC=QUIT                                                                       ",  // 25
};
// Today's colour shows the carry-over: 31 December stands in columns 58 to 60 of row 19, and b
// runs on through the empty day cells to column 72 and through those of row 20. Column 73, between
// the last day cell and the frame, stays w. Saturday 12 October is r, again a marked day on a
// weekend.
const std::vector<std::string> kSecondHalf1991Attrs = {
    "cccccccccccccccccccccccccccccccccwttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 1
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 2
    "fffffffffttttttfffffffffwffffffffttttttttffffffffwfffffftttttttttttfffffffwwwwww",  // 3
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",  // 4
    "fwwwyyyyyyyyyrrryyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfwwwrrryyyyyyyyyyyywwwwfwwwwww",  // 5
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 6
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 7
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 8
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyyyyywfwwwwww",  // 9
    "fyyyyyyyyyyyyyyyyyyyyywfwfwwwwwwwwwwwwwwwwwwwwwwfwfyyyyyyyyyyyyyyyyyyyyywfwwwwww",  // 10
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",  // 11
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 12
    "ffffffftttttttttffffffffwfffffffttttttttttfffffffwfffffffttttttttttfffffffwwwwww",  // 13
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",  // 14
    "fyyyyyyyyyyyyyyyyyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 15
    "fwwwyyyyyyyyyyyyyyyrrrwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 16
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 17
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyrrryyyyyywwwwfwwwwww",  // 18
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyrrryyywwwwfwfwwwyyybbbbbbbbbbbbbbbwfwwwwww",  // 19
    "fyyyyyyyyyyyyyyyyyyyyywfwfwwwwwwwwwwwwwwwwwwwwwwfwfbbbbbbbbbbbbbbbbbbbbbwfwwwwww",  // 20
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",  // 21
    "wwwwwwwwwwwwwwwwwyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwwwwwwwwwwwwwwww",  // 22
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwww",  // 23
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 24
    "ttttttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 25
};

// The first entry is screen row 21, and the one ending in |*6 stands for six equal rows, so 25
// entries cover 30 rows: 21 entries down to row 41, one for rows 42 to 47, three for 48 to 50. The
// line about the other half year is missing, as this layout shows all twelve months. The key
// legend stands two rows above the last and ESC=QUIT on the last, as on 25 rows.
const std::vector<std::string> kTallVga1991Rows21To50Text = {
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",     // 21
    "                                                                                ",     // 22
    "╒════════ July ════════╕ ╒═══════ August ═══════╕ ╒═════ September ══════╕      ",     // 23
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",     // 24
    "│     1  2  3  4  5  6 │ │              1  2  3 │ │  1  2  3  4  5  6  7 │      ",     // 25
    "│  7  8  9 10 11 12 13 │ │  4  5  6  7  8  9 10 │ │  8  9 10 11 12 13 14 │      ",     // 26
    "│ 14 15 16 17 18 19 20 │ │ 11 12 13 14 15 16 17 │ │ 15 16 17 18 19 20 21 │      ",     // 27
    "│ 21 22 23 24 25 26 27 │ │ 18 19 20 21 22 23 24 │ │ 22 23 24 25 26 27 28 │      ",     // 28
    "│ 28 29 30 31          │ │ 25 26 27 28 29 30 31 │ │ 29 30                │      ",     // 29
    "│                      │ │                      │ │                      │      ",     // 30
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",     // 31
    "                                                                                ",     // 32
    "╒══════ October ═══════╕ ╒══════ November ══════╕ ╒══════ December ══════╕      ",     // 33
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",     // 34
    "│        1  2  3  4  5 │ │                 1  2 │ │  1  2  3  4  5  6  7 │      ",     // 35
    "│  6  7  8  9 10 11 12 │ │  3  4  5  6  7  8  9 │ │  8  9 10 11 12 13 14 │      ",     // 36
    "│ 13 14 15 16 17 18 19 │ │ 10 11 12 13 14 15 16 │ │ 15 16 17 18 19 20 21 │      ",     // 37
    "│ 20 21 22 23 24 25 26 │ │ 17 18 19 20 21 22 23 │ │ 22 23 24 25 26 27 28 │      ",     // 38
    "│ 27 28 29 30 31       │ │ 24 25 26 27 28 29 30 │ │ 29 30 31             │      ",     // 39
    "│                      │ │                      │ │                      │      ",     // 40
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",     // 41
    "                                                                                |*6",  // 42-47
    " ↑ → =INC YEAR  ↓ ← =DEC YEAR  HOME=THIS YEAR  P=PRINT  F=FILE  M=SCREEN        ",     // 48
    "                                                                                ",     // 49
    " ESC=QUIT                                                                       ",     // 50
};
// The |*6 entry stands at the same place as in the text table, so both lists cover the same rows.
// The blank before 1 July is w here too: it follows 30 June, a Sunday.
const std::vector<std::string> kTallVga1991Rows21To50Attrs = {
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",     // 21
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",     // 22
    "fffffffffttttttfffffffffwffffffffttttttttffffffffwfffffftttttttttttfffffffwwwwww",     // 23
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",     // 24
    "fwwwyyyyyyyyyrrryyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfwwwrrryyyyyyyyyyyywwwwfwwwwww",     // 25
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",     // 26
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",     // 27
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",     // 28
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyyyyywfwwwwww",     // 29
    "fyyyyyyyyyyyyyyyyyyyyywfwfwwwwwwwwwwwwwwwwwwwwwwfwfyyyyyyyyyyyyyyyyyyyyywfwwwwww",     // 30
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",     // 31
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",     // 32
    "ffffffftttttttttffffffffwfffffffttttttttttfffffffwfffffffttttttttttfffffffwwwwww",     // 33
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",     // 34
    "fyyyyyyyyyyyyyyyyyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",     // 35
    "fwwwyyyyyyyyyyyyyyyrrrwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",     // 36
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",     // 37
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyrrryyyyyywwwwfwwwwww",     // 38
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyrrryyywwwwfwfwwwyyybbbbbbbbbbbbbbbwfwwwwww",     // 39
    "fyyyyyyyyyyyyyyyyyyyyywfwfwwwwwwwwwwwwwwwwwwwwwwfwfbbbbbbbbbbbbbbbbbbbbbwfwwwwww",     // 40
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",     // 41
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww|*6",  // 42-47
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwww",     // 48
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",     // 49
    "ttttttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",     // 50
};

// On 43 rows the legend's place, two rows above the last, is row 41, where the frames of October
// to December close. The frames cover columns 1 to 24, 26 to 49 and 51 to 74, so only columns 25
// and 50 of the legend's words remain: a blank, and the P that begins PRINT in P=PRINT.
const std::vector<std::string> kTallEga1991Rows31To43Text = {
    "╘══════════════════════╛ ╘══════════════════════╛ ╘══════════════════════╛      ",  // 31
    "                                                                                ",  // 32
    "╒══════ October ═══════╕ ╒══════ November ══════╕ ╒══════ December ══════╕      ",  // 33
    "│  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │ │  S  M  T  W  T  F  S │      ",  // 34
    "│        1  2  3  4  5 │ │                 1  2 │ │  1  2  3  4  5  6  7 │      ",  // 35
    "│  6  7  8  9 10 11 12 │ │  3  4  5  6  7  8  9 │ │  8  9 10 11 12 13 14 │      ",  // 36
    "│ 13 14 15 16 17 18 19 │ │ 10 11 12 13 14 15 16 │ │ 15 16 17 18 19 20 21 │      ",  // 37
    "│ 20 21 22 23 24 25 26 │ │ 17 18 19 20 21 22 23 │ │ 22 23 24 25 26 27 28 │      ",  // 38
    "│ 27 28 29 30 31       │ │ 24 25 26 27 28 29 30 │ │ 29 30 31             │      ",  // 39
    "│                      │ │                      │ │                      │      ",  // 40
    "╘══════════════════════╛ ╘══════════════════════╛P╘══════════════════════╛      ",  // 41
    "                                                                                ",  // 42
    " ESC=QUIT                                                                       ",  // 43
};
// Columns 25 and 50 of row 41 are y, the legend's colour, where the closing frames in the other
// tables have w between them. That tells a legend cell left standing from an ordinary gap, even at
// column 25, whose text is blank.
const std::vector<std::string> kTallEga1991Rows31To43Attrs = {
    "ffffffffffffffffffffffffwffffffffffffffffffffffffwffffffffffffffffffffffffwwwwww",  // 31
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 32
    "ffffffftttttttttffffffffwfffffffttttttttttfffffffwfffffffttttttttttfffffffwwwwww",  // 33
    "fhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwfhhhhhhhhhhhhhhhhhhhhhhfwwwwww",  // 34
    "fyyyyyyyyyyyyyyyyyywwwwfwfyyyyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 35
    "fwwwyyyyyyyyyyyyyyyrrrwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 36
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwwwwww",  // 37
    "fwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyyyyyyyyyywwwwfwfwwwyyyyyyrrryyyyyywwwwfwwwwww",  // 38
    "fwwwyyyyyyyyyyyyyyyyyywfwfwwwyyyyyyyyyrrryyywwwwfwfwwwyyybbbbbbbbbbbbbbbwfwwwwww",  // 39
    "fyyyyyyyyyyyyyyyyyyyyywfwfwwwwwwwwwwwwwwwwwwwwwwfwfbbbbbbbbbbbbbbbbbbbbbwfwwwwww",  // 40
    "ffffffffffffffffffffffffyffffffffffffffffffffffffyffffffffffffffffffffffffwwwwww",  // 41
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 42
    "ttttttttttwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",  // 43
};

// Rows count from 1 and last is included: 1 and 20 give the entries 0 to 19. This holds only for
// tables with one entry per row, not for those with a |*6 entry, and the caller must keep the
// range inside the table.
std::vector<std::string> Rows(const std::vector<std::string>& rows, int first, int last) {
    return {rows.begin() + (first - 1), rows.begin() + last};
}

// The driver on its own, as the shell calls it, with a start year of the test's choosing.
std::function<void()> DriverFromStartYear(std::int16_t start_year) {
    // The year is captured by value, so the returned function stays valid after this call and can
    // be run later.
    return [start_year] {
        kestro::PRINTU_INIT();
        // S is the mode that draws pages and waits for keys; the DriverModes tests below show P,
        // which prints and returns, and an unknown letter, which returns at once.
        kestro::SENDCAL("S", start_year, kestro::kDefaultFile);
    };
}

// Returns the machine, so a test can go on with keys or waits in one expression. The fixed clock
// makes 1991 this year, the one Home and the fallback of the year keys return to.
VirtualMachine& At1991(VirtualMachine& vm) { return vm.set_clock(kNewYearsEve1991); }

// No keys are queued, so the run stops at the first wait for a key and leaves the opening page on
// the screen. The height is asserted before the cells, since a page laid out for another number of
// rows would fail in many cells without telling why.
TEST(DriverPages, FirstHalfOf1991OnTwentyFiveRows) {
    VirtualMachine vm;
    At1991(vm);
    // kScriptEnded says the keys ran out while the driver waited, which is how a run without ESC
    // ends here; a driver that returns gives 0, and Ctrl-Break 255.
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 25);
    ExpectScreen(1, 1, kFirstHalf1991Text, kFirstHalf1991Attrs);
    // The legend's arrows and the empty cells between them, byte for byte.
    const std::uint8_t legend_bytes[] = {0x20, 0x18, 0x00, 0x1A};
    // A blank and a zero byte look alike in the expected text, so the raw bytes are compared: the
    // first cell holds 0x20, the third 0x00.
    for (int col = 1; col <= 4; ++col)
        EXPECT_EQ(platform::ScreenCell(23, col).ch, legend_bytes[col - 1]) << col;
    EXPECT_EQ(platform::ScreenCell(23, 17).ch, 0x19);
    EXPECT_EQ(platform::ScreenCell(23, 18).ch, 0x00);
    EXPECT_EQ(platform::ScreenCell(23, 19).ch, 0x1B);
    EXPECT_EQ(vm.last_picture().cursor, platform::CursorShape::Hidden);
}

// All 25 rows are compared, texts and colours, so anything of the first page left standing shows
// up, such as the 31 of March in row 10 or the 30 of June in row 20.
TEST(DriverPages, SpaceDrawsTheSecondHalfOverTheFirst) {
    VirtualMachine vm;
    At1991(vm).keys({VirtualMachine::kSpace});
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ExpectScreen(1, 1, kSecondHalf1991Text, kSecondHalf1991Attrs);
}

// Three runs, each on a machine of its own since a run plays its script to the end: M alone, M
// then Space, and M twice, once as a small and once as a capital letter.
TEST(DriverPages, TheMKeyOnVgaShowsTheWholeYearOnFiftyRowsAndBack) {
    VirtualMachine vm(platform::DisplayType::VGA);
    At1991(vm).keys({VirtualMachine::key_of('m')});
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 50);
    // Down to row 20 the tall page equals the first half page; July's frames open in row 23, where
    // the half page has its legend.
    ExpectScreen(1, 1, Rows(kFirstHalf1991Text, 1, 20), Rows(kFirstHalf1991Attrs, 1, 20));
    ExpectScreen(21, 1, kTallVga1991Rows21To50Text, kTallVga1991Rows21To50Attrs);

    // Any key that is no command redraws the whole year; M again brings back the half pages.
    VirtualMachine again(platform::DisplayType::VGA);
    // Space turns the page on 25 rows, but here there is no other half to turn to, so the lower
    // rows must come out the same, colours included.
    At1991(again).keys({VirtualMachine::key_of('m'), VirtualMachine::kSpace});
    ASSERT_EQ(RunProgram(again, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ExpectScreen(21, 1, kTallVga1991Rows21To50Text, kTallVga1991Rows21To50Attrs);

    VirtualMachine back(platform::DisplayType::VGA);
    At1991(back).keys({VirtualMachine::key_of('m'), VirtualMachine::key_of('M')});
    ASSERT_EQ(RunProgram(back, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 25);
    // The clearing took the colour of the last day written, today's: the blanks differ, not the page.
    ExpectScreen(1, 1, kFirstHalf1991Text);
}

// The whole year needs rows 3 to 41, which 43 rows hold only by giving up the legend's row. The
// comparison starts at row 31, with the closing frames of July to September, and runs to the last
// row.
TEST(DriverPages, TheMKeyOnEgaPutsTheLowestFramesOverTheLegend) {
    VirtualMachine vm(platform::DisplayType::EGA);
    At1991(vm).keys({VirtualMachine::key_of('M')});
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 43);
    ExpectScreen(31, 1, kTallEga1991Rows31To43Text, kTallEga1991Rows31To43Attrs);
}

// The second half is on the screen when M comes, so finding January to June afterwards shows that
// the page was drawn anew, though the height stays at 25 rows.
TEST(DriverPages, TheMKeyOnCgaClearsAndRedrawsTheSameFirstHalf) {
    VirtualMachine vm(platform::DisplayType::CGA);
    At1991(vm).keys({VirtualMachine::kSpace, VirtualMachine::key_of('m')});  // from the second half
    ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
    ASSERT_EQ(platform::SCREENHEIGHT(), 25);
    // Cleared in the colour of the last day written (today's), so only the text is the first page's.
    ExpectScreen(1, 1, kFirstHalf1991Text);
}

// What a page shows: the year title and which months stand where.
enum class Shown { FirstHalf, SecondHalf, WholeYear };

// Six cells, the year with a blank on either side, so the titles the tests expect carry both
// blanks.
std::string YearTitle() { return ScreenRowText(1, kestro::kTitleColumn, kestro::kTitleColumn + 5); }

// Reads the month names in the frames' top lines instead of comparing whole pages, so it does not
// depend on the year. A top left frame without January counts as the second half, whatever else
// stands there; the tests check the title separately.
Shown PageShown() {
    const bool january_on_top = ScreenRowText(3, 1, 24).find("January") != std::string::npos;
    if (!january_on_top) return Shown::SecondHalf;
    // Row 23 holds July's frame on the tall layouts and the legend on 25 rows; 43 is the lower of
    // the two tall heights, EGA's, so the condition also admits VGA's 50.
    const bool july_below = platform::SCREENHEIGHT() >= 43 &&
                            ScreenRowText(23, 1, 24).find("July") != std::string::npos;
    return july_below ? Shown::WholeYear : Shown::FirstHalf;
}

// The tests compare these names and not the enum values, so that a failure prints words.
const char* Name(Shown s) {
    return s == Shown::FirstHalf    ? "first half"
           : s == Shown::SecondHalf ? "second half"
                                    : "whole year";
}

// Each case starts the driver in a year of its own while the clock stays on 31 December 1991. A
// title of 1991 after a start in 1995 or 2099 therefore shows the return to today's year.
TEST(DriverKeys, KeyTable) {
    using V = VirtualMachine;
    const auto ch = [](char c) { return V::key_of(c); };
    // One run per case: the year handed to the driver, the keys typed, and what must stand on the
    // screen once they are used up. For 1995 with Up, Up and Home the year goes to 1996, to 1997
    // and then to 1991.
    const struct {
        std::int16_t start_year;
        // Keys are words as the BIOS delivers them, the scan code in the high byte and the
        // character in the low one: 0x4F31 is scan code 0x4F with the character 1 (0x31).
        std::vector<std::uint16_t> keys;
        const char* title;
        Shown shown;
        // A count of -1 leaves the bells unchecked, as in the cases that run a print or file job.
        int beeps;
    } cases[] = {
        {1991, {V::kUp}, " 1992 ", Shown::FirstHalf, 0},
        {1991, {V::kRight}, " 1992 ", Shown::FirstHalf, 0},
        {1991, {V::kDown}, " 1990 ", Shown::FirstHalf, 0},
        {1991, {V::kLeft}, " 1990 ", Shown::FirstHalf, 0},
        {1999, {V::kRight}, " 2000 ", Shown::FirstHalf, 0},
        {1995, {V::kUp, V::kUp, V::kHome}, " 1991 ", Shown::FirstHalf, 0},
        {1995, {V::kSpace, V::kHome}, " 1991 ", Shown::FirstHalf, 0},
        // One step past either end lands on today's year, with the bell.
        {2099, {V::kUp}, " 1991 ", Shown::FirstHalf, 1},
        {2099, {V::kRight}, " 1991 ", Shown::FirstHalf, 1},
        {1901, {V::kDown}, " 1991 ", Shown::FirstHalf, 1},
        {1901, {V::kLeft}, " 1991 ", Shown::FirstHalf, 1},
        {2098, {V::kUp}, " 2099 ", Shown::FirstHalf, 0},
        {1900, {}, " 1991 ", Shown::FirstHalf, 1},  // passed in out of range
        // Every other key turns the page, extended keys and keypad digits too.
        {1991, {V::kSpace}, " 1991 ", Shown::SecondHalf, 0},
        {1991, {V::kEnter}, " 1991 ", Shown::SecondHalf, 0},
        {1991, {V::kPgDn}, " 1991 ", Shown::SecondHalf, 0},
        {1991, {V::kF1}, " 1991 ", Shown::SecondHalf, 0},
        {1991, {V::kIns}, " 1991 ", Shown::SecondHalf, 0},
        {1991, {0x4F31}, " 1991 ", Shown::SecondHalf, 0},  // keypad 1 with NumLock on
        {1991, {ch('x')}, " 1991 ", Shown::SecondHalf, 0},
        {1991, {V::kSpace, V::kSpace}, " 1991 ", Shown::FirstHalf, 0},
        // A year key on the second half shows the first half of the new year.
        {1991, {V::kSpace, V::kUp}, " 1992 ", Shown::FirstHalf, 0},
        {1991, {V::kSpace, V::kLeft}, " 1990 ", Shown::FirstHalf, 0},
        {1991, {V::kSpace, ch('m')}, " 1991 ", Shown::WholeYear, 0},
        {1991, {ch('m')}, " 1991 ", Shown::WholeYear, 0},
        {1991, {ch('m'), ch('m')}, " 1991 ", Shown::FirstHalf, 0},
        {1991, {ch('M'), V::kUp}, " 1992 ", Shown::WholeYear, 0},
        // The jobs turn the page afterwards (their own output is tested with them).
        {1991, {ch('p')}, " 1991 ", Shown::SecondHalf, -1},
        {1991, {V::kSpace, ch('P')}, " 1991 ", Shown::FirstHalf, -1},
        {1991, {ch('f'), V::kEnter}, " 1991 ", Shown::SecondHalf, -1},
        {1991, {V::kSpace, ch('F'), V::kEnter}, " 1991 ", Shown::FirstHalf, -1},
    };
    for (const auto& c : cases) {
        // VGA, since the M cases expect the whole year; a fresh machine keeps the bell count, the
        // keys and the screen height of one case out of the next.
        VirtualMachine vm(platform::DisplayType::VGA);
        At1991(vm);
        for (const std::uint16_t key : c.keys) vm.keys({key});
        SCOPED_TRACE(testing::Message() << "start " << c.start_year << ", case ending " << c.title
                                        << " " << Name(c.shown));
        // An assertion that fails here leaves the whole test, so the cases after it do not run;
        // the expectations below let the loop go on.
        ASSERT_EQ(RunProgram(vm, DriverFromStartYear(c.start_year)), VirtualMachine::kScriptEnded);
        EXPECT_EQ(YearTitle(), c.title);
        EXPECT_STREQ(Name(PageShown()), Name(c.shown));
        if (c.beeps >= 0) {
            EXPECT_EQ(vm.beeps(), c.beeps);
        }
        // With keys still queued, the page on the screen would belong to an earlier point of the
        // script.
        EXPECT_EQ(vm.keys_left(), 0u);
    }
}

// Looks at what the jobs leave behind, which the key table does not: P sends bytes to the printer,
// F creates a file and sends the printer nothing.
TEST(DriverKeys, PrintAndFileKeysRunTheirJobs) {
    VirtualMachine printing;
    At1991(printing).keys({VirtualMachine::key_of('p')});
    ASSERT_EQ(RunProgram(printing, DriverFromStartYear(1991)), VirtualMachine::kScriptEnded);
    EXPECT_FALSE(printing.printer_bytes().empty());

    VirtualMachine filing;
    // Enter alone answers the file prompt, so the file appears without any name being typed.
    At1991(filing).keys({VirtualMachine::key_of('f'), VirtualMachine::kEnter});
    ASSERT_EQ(RunProgram(filing, DriverFromStartYear(1991)), VirtualMachine::kScriptEnded);
    EXPECT_TRUE(std::filesystem::exists(filing.file_path("RUVAVADU.TXT")));
    EXPECT_TRUE(filing.printer_bytes().empty());
}

// ESC makes the driver return, so the exit code is 0 and not kScriptEnded. The second pass puts a
// Space in front, to leave from the second half as well.
TEST(DriverKeys, EscReturnsFromEitherPageAfterOneClockLine) {
    for (const bool from_second_half : {false, true}) {
        VirtualMachine vm;
        At1991(vm);
        if (from_second_half) vm.keys({VirtualMachine::kSpace});
        vm.keys({VirtualMachine::kEsc});
        EXPECT_EQ(RunProgram(vm, DriverFromStartYear(1991)), 0);
        EXPECT_EQ(vm.keys_left(), 0u);
        // The key was already waiting, yet the clock line was written first.
        ExpectScreen(1, 1, {" Tuesday 12-31-91  11:05:09 pm "}, {std::string(31, 'c')});
    }
}

// The clock starts at 11:05:09 pm; three seconds pass in the wait for a key, with no key typed,
// and the line must read 11:05:12. The year title beside it is compared too, so the ticking has to
// leave it alone.
TEST(DriverKeys, TheClockLineTicksWhileTheDriverWaits) {
    VirtualMachine vm;
    At1991(vm).wait_seconds(3);
    ASSERT_EQ(RunProgram(vm, DriverFromStartYear(1991)), VirtualMachine::kScriptEnded);
    ExpectScreen(1, 1, {" Tuesday 12-31-91  11:05:12 pm     1991 "});
}

// The clock starts two seconds before midnight: five seconds on it is 12:00:03 am on 1 January
// 1992, and the second after Up makes it 12:00:04. Home still goes to 1991, so the year it returns
// to stays fixed for the run while the clock line follows the new date.
TEST(DriverKeys, HomeShowsTheYearTheDriverStartedInAfterMidnight) {
    VirtualMachine vm;
    vm.set_clock({1991, 12, 31, 23, 59, 58, 0})
        .wait_seconds(5)
        .keys({VirtualMachine::kUp})
        .wait_seconds(1);
    vm.keys({VirtualMachine::kHome});
    ASSERT_EQ(RunProgram(vm, DriverFromStartYear(1991)), VirtualMachine::kScriptEnded);
    EXPECT_EQ(YearTitle(), " 1991 ");
    EXPECT_EQ(ScreenRowText(1, 1, 33), " Wednesday 01-01-92  12:00:04 am ");
}

// Ctrl-Break is first taken as a key without meaning, which sends the driver on to the other half;
// the first text it writes there ends the program. What remains as final text is ^C and a line
// end, with exit code 255.
TEST(DriverKeys, CtrlBreakTurnsThePageAndEndsAtItsFirstConsoleOutput) {
    VirtualMachine vm;
    At1991(vm).ctrl_break().keys({VirtualMachine::kEsc});
    // The whole program runs here and not the driver alone, since the test also looks for the
    // closing screen, whose text would stand in row 25.
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 255);
    EXPECT_EQ(vm.final_text(), "^C\r\n");
    // Ended inside the driver: no closing screen, and the second half was never drawn.
    EXPECT_EQ(ScreenRowText(3, 1, 24), "╒══════ January ═══════╕");
    EXPECT_EQ(ScreenRowText(25, 17, 64).find("Thanks"), std::string::npos);
}

// Keys in a burst far longer than the kit's 16-key buffer all count, in order: from 1991, 1000
// steps up go 108 to 2099, one past it back to 1991 (the bell), and so round: 1000 = 9 x 109 + 19.
TEST(DriverKeys, AThousandYearKeysAtOnceAllCount) {
    VirtualMachine vm;
    At1991(vm);
    for (int i = 0; i < 1000; ++i) vm.keys({VirtualMachine::kUp});
    ASSERT_EQ(RunProgram(vm, DriverFromStartYear(1991)), VirtualMachine::kScriptEnded);
    // The 19 steps left after the last return to 1991 lead to 2010; a single lost key would show
    // 2009.
    EXPECT_EQ(YearTitle(), " 2010 ");
    EXPECT_EQ(vm.beeps(), 9);
}

// A paste on the calendar is one key without meaning: the page turns once, and the P, F, M and
// ESC it holds do nothing.
TEST(DriverKeys, APasteIsOneKeyWithoutMeaning) {
    // The single letters would each run a command if typed; the fourth paste holds three of them
    // and an ESC (0x1b), and the last is longer than the kit's key buffer.
    const char* pastes[] = {"p", "f", "m", "fpm\x1b",
                            "a path pasted at the wrong time, longer than sixteen keys"};
    for (const char* text : pastes) {
        VirtualMachine vm;
        At1991(vm).paste(text);
        SCOPED_TRACE(text);
        // An ESC taken out of the paste would make the driver return with 0 here.
        ASSERT_EQ(RunProgram(vm, DriverFromStartYear(1991)), VirtualMachine::kScriptEnded);
        // The second half means one turn of the page; a second turn would be back at the first
        // half.
        EXPECT_STREQ(Name(PageShown()), Name(Shown::SecondHalf));
        EXPECT_EQ(YearTitle(), " 1991 ");
        EXPECT_TRUE(vm.printer_bytes().empty());
        EXPECT_FALSE(std::filesystem::exists(vm.file_path("RUVAVADU.TXT")));
        EXPECT_EQ(ScreenRowText(24, 1, 23), std::string(23, ' ')) << "no path prompt";
    }
}

// Ctrl-Break typed while the sheet goes to the printer is noted then, though no key is read
// during a print: the sheet goes out whole, and the first console output after it (the first
// panel of the other half) ends the program, so July is never drawn.
TEST(DriverKeys, CtrlBreakDuringAPrintEndsAtTheNextConsoleOutput) {
    // The break comes after 100 bytes, well inside a sheet of more than 2000, so the byte count
    // below shows that printing went on after it. ESC is queued behind P, so a driver that missed
    // the break would return with 0 instead of 255.
    VirtualMachine vm;
    At1991(vm).ctrl_break_after_printer_bytes(100).keys(
        {VirtualMachine::key_of('p'), VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, kestro::KESTRO1), 255);
    EXPECT_EQ(vm.final_text(), "^C\r\n");
    EXPECT_GT(vm.printer_bytes().size(), 2000u) << "the sheet was cut short";
    EXPECT_EQ(ScreenRowText(3, 1, 24), "╒══════ January ═══════╕");
}

// One key serves twice: P fails on the printer's status, the bell rings, and ESC dismisses the
// message without being used up. The driver then turns the page, as after the jobs in the key
// table, reads the same ESC as its next command and returns, which leaves no key in the queue.
TEST(DriverKeys, TheKeyThatDismissesAPrinterErrorIsTheNextCommand) {
    VirtualMachine vm;
    At1991(vm).set_printer_status(0x28).keys({VirtualMachine::key_of('p'), VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, DriverFromStartYear(1991)),
              0);  // ESC, read after the second half was drawn
    EXPECT_EQ(vm.keys_left(), 0u);
    EXPECT_EQ(vm.beeps(), 1);
    EXPECT_EQ(ScreenRowText(3, 1, 24), "╒════════ July ════════╕");
    EXPECT_TRUE(vm.printer_bytes().empty());
}

// An I/O error left pending (the printer unit's unchecked writes leave theirs so) is reported by
// the next checked write: the first console output of the page.
void DriverWithAPendingIoError() {
    kestro::PRINTU_INIT();
    // Set after the printer unit's start and right before the driver, so that the driver's own
    // output is what meets it.
    platform::INOUTRES() = 160;
    kestro::SENDCAL("S", 1991, kestro::kDefaultFile);
}

// The exit code is the number of the pending error. ESC stays in the queue, which shows that the
// program ended before the driver read a key.
TEST(DriverKeys, APendingIoErrorEndsTheProgramAtTheFirstConsoleOutput) {
    VirtualMachine vm;
    At1991(vm).keys({VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, DriverWithAPendingIoError), 160);
    // rfind limited to position 0 tests only how the text begins, so the address that follows is
    // left open.
    EXPECT_EQ(vm.final_text().rfind("Runtime error 160 at ", 0), 0u) << vm.final_text();
    EXPECT_EQ(vm.keys_left(), 1u);
}

// A system date outside 1901-2099 (a clock set wrong; DOS dates reach 2107): the nearest year in
// range stands for this year, at the start, for Home and for the fallback of the year keys, and
// its pages are those of that year itself.
TEST(DriverTime, ADateOutsideTheRangeShowsTheNearestYearInRange) {
    // Dates just outside the range and further off, on both sides: 1897 and 1900 lead to 1901,
    // 2100 and 2107 to 2099.
    const struct {
        platform::ClockReading today;
        std::int16_t nearest;
    } cases[] = {
        {{1897, 1, 2, 10, 0, 0, 0}, 1901},
        {{1900, 12, 31, 23, 0, 0, 0}, 1901},
        {{2100, 3, 1, 10, 0, 0, 0}, 2099},
        {{2107, 12, 31, 23, 59, 0, 0}, 2099},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "today in " << c.today.year);
        const std::string title = " " + std::to_string(c.nearest) + " ";

        // What the year itself shows, with a clock inside the range.
        VirtualMachine reference;
        // The day is another one than in the run compared with it, so today's cell and the clock
        // line may differ. That is why only texts are compared, and only from row 2 on; the title
        // in row 1 has its own check.
        reference.set_clock({c.nearest, 6, 15, 12, 0, 0, 0});
        ASSERT_EQ(RunProgram(reference, DriverFromStartYear(c.nearest)),
                  VirtualMachine::kScriptEnded);
        std::vector<std::string> pages;
        // Copied before the next machine runs: the screen helpers name no machine, so they read
        // whatever screen is current.
        for (int row = 2; row <= 25; ++row) pages.push_back(ScreenRowText(row));

        VirtualMachine vm;
        vm.set_clock(c.today);
        ASSERT_EQ(RunProgram(vm, kestro::KESTRO1), VirtualMachine::kScriptEnded);
        EXPECT_EQ(YearTitle(), title);
        EXPECT_EQ(vm.beeps(), 1);  // today's year, passed in, is out of range
        ExpectScreen(2, 1, pages);

        // Home, and one step past the end of the range, both come back to that year.
        VirtualMachine keys;
        // For 1901 the Down key itself steps past the end and falls back to 1901, where Home
        // stays; for 2099 it goes to 2098 and Home returns to 2099.
        keys.set_clock(c.today).keys({VirtualMachine::kDown, VirtualMachine::kHome});
        ASSERT_EQ(RunProgram(keys, kestro::KESTRO1), VirtualMachine::kScriptEnded);
        EXPECT_EQ(YearTitle(), title);
        VirtualMachine past;
        past.set_clock(c.today).keys(
            {c.nearest == 2099 ? VirtualMachine::kUp : VirtualMachine::kDown});
        ASSERT_EQ(RunProgram(past, kestro::KESTRO1), VirtualMachine::kScriptEnded);
        EXPECT_EQ(YearTitle(), title);
        // One bell for the year passed in, one for the step past the end.
        EXPECT_EQ(past.beeps(), 2);
    }
}

void DriverInUnknownMode() { kestro::SENDCAL("X", 1991, kestro::kDefaultFile); }
void DriverInPrintMode() {
    kestro::PRINTU_INIT();
    kestro::SENDCAL("P", 1991, kestro::kDefaultFile);
}

// ESC is queued only to be found again: one key left shows that print mode does not read the
// keyboard. Rows 1 and 3 would hold the clock line with the title and the top lines of the frames,
// so blanks there mean that no page was drawn.
TEST(DriverModes, PrintModeRunsTheJobOnceAndDrawsNothing) {
    VirtualMachine vm;
    At1991(vm).keys({VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, DriverInPrintMode), 0);
    EXPECT_FALSE(vm.printer_bytes().empty());
    EXPECT_EQ(vm.keys_left(), 1u);  // no key was read
    EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
    EXPECT_EQ(ScreenRowText(3), std::string(80, ' '));
}

// Exit code 0 alone would also come from a driver that drew its page and left it by ESC, so the
// test checks as well that the key is still queued, that no bell rang and that all 25 rows are
// blank.
TEST(DriverModes, AnUnknownModeReturnsAtOnce) {
    VirtualMachine vm;
    At1991(vm).keys({VirtualMachine::kEsc});
    EXPECT_EQ(RunProgram(vm, DriverInUnknownMode), 0);
    EXPECT_EQ(vm.keys_left(), 1u);
    EXPECT_EQ(vm.beeps(), 0);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRowText(row), std::string(80, ' ')) << row;
}

}  // namespace
