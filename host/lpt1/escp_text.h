// An ESC/P stream as the page a dot-matrix printer would print from it, in plain text, for a
// printer that does not speak ESC/P: the printed characters line by line, the control codes and
// escape sequences taken out.
#pragma once

#include <string>
#include <string_view>

namespace platform::lpt1 {

struct EscpPage {
    std::string text;               // UTF-8 lines, each ended by LF
    bool widest_condensed = false;  // the longest line was printed condensed (ESC SI / SI)
};

// Characters are code page 437 (the printer's PC-8 table). CR returns to the line's start, LF and
// FF end the line. After the last printed line, the empty lines ended by CR LF are lines of the
// page (the year sheet ends with two); from the first bare paper feed on (LF without CR, FF) the
// rest only moves the paper to the next form and is left out. Escape sequences are skipped with their
// parameter bytes: the print modes, ESC S n, ESC - n, ESC W n, ESC 3 n, ESC A n, ESC J n,
// ESC Q n, ESC l n, ESC x n, ESC k n, ESC ! n, ESC C n and ESC C NUL n.
EscpPage RenderEscpAsText(std::string_view stream);

}  // namespace platform::lpt1
