// The one way this program includes terminfo (libtinfo's <term.h>); include it only through
// this header. The program reads the terminal's description and expands its strings, and draws
// and reads keys itself: nothing of curses is used.
//
// <term.h> names every terminfo capability as a macro (columns, lines, bell, tab, newline ...):
// a file that includes this header cannot use those words as names of its own. The absent
// marker is the one fact about the values that terminfo leaves to its callers.
#pragma once

#include <term.h>  // IWYU pragma: export

namespace platform::terminal {

// What setupterm returns when the description was read (curses.h's OK, which is not included).
inline constexpr int kTerminfoOk = 0;

// A string capability as tigetstr gives it: nullptr when the terminal lacks it, or the marker
// (char*)-1 when the name is no string capability at all.
inline bool TerminfoAbsent(const char* value) {
    return value == nullptr || value == reinterpret_cast<const char*>(-1);
}

// The terminfo string capability `name`, nullptr when the terminal lacks it.
inline const char* TerminfoString(const char* name) {
    const char* value = tigetstr(name);
    return TerminfoAbsent(value) ? nullptr : value;
}

}  // namespace platform::terminal
