// The one way this program includes terminfo (libtinfo's <term.h>); include it only through
// this header. The program reads the terminal's description and expands its strings, and draws
// and reads keys itself: nothing of curses is used.
//
// <term.h> names every terminfo capability as a macro (columns, lines, bell, tab, newline ...):
// a file that includes this header cannot use those words as names of its own. The macros read
// the loaded description in place, which is how the start reads the capabilities it needs
// (ReadTerminalStrings); a look-up by name (tigetstr) serves the names known only at run time.
// The absent marker is the one fact about the values that terminfo leaves to its callers.
#pragma once

#include <cstring>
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

// A capability that is not one of terminfo's own but one the loaded description names itself
// (an extended one, as BE and BD): its value, nullptr when the description has none of that
// name. Read from the description as <term.h> lays it out, without libtinfo's look-up by name.
inline const char* TerminfoExtendedString(const char* name) {
    if (cur_term == nullptr) return nullptr;
    const TERMTYPE& type = *reinterpret_cast<const TERMTYPE*>(cur_term);
    // The extended strings are the last of Strings; their names follow those of the extended
    // booleans and numbers.
    const int first = type.num_Strings - type.ext_Strings;
    const char* const* names = type.ext_Names + type.ext_Booleans + type.ext_Numbers;
    for (int i = 0; i < type.ext_Strings; ++i) {
        if (std::strcmp(names[i], name) == 0) {
            const char* value = type.Strings[first + i];
            return TerminfoAbsent(value) ? nullptr : value;
        }
    }
    return nullptr;
}

}  // namespace platform::terminal
