// What the escape sequences a terminal sends for its keys mean as PC key words: a table of this
// terminal's sequences built once from its terminfo entry, and the common ECMA-48 forms (CSI and
// SS3, with modifier parameters) that any terminal of the VT family sends whichever cursor-key
// mode it is in. Pure, so the whole mapping is tested without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::terminal {

// A terminal description's string capability by name (tigetstr), nullptr when it has none.
using CapabilityLookup = const char* (*)(const char* name);

// The key sequences of one terminal, each with its key word; word 0 is a key the PC keyboard
// lacks (F11, F12, ...), consumed and dropped.
class KeySequenceTable {
public:
    enum class Match : std::uint8_t {
        None,            // no sequence starts with these bytes
        Prefix,          // the start of at least one sequence
        Exact,           // one whole sequence, and the start of no longer one
        ExactAndPrefix,  // one whole sequence, and the start of a longer one too
    };

    // Adds a sequence (the first word given for the same bytes stays). Empty sequences are
    // ignored.
    void add(std::string_view bytes, std::uint16_t word);
    // The keys AddTerminfoKeys adds, put in when the table is first looked up (a start that
    // reads no key sequence before its first page, or none at all, does without them).
    // `capability` must answer until then.
    void add_terminfo_keys_when_used(CapabilityLookup capability);

    // How `bytes` stand to the table; `word` receives the word of an exact match.
    Match match(std::string_view bytes, std::uint16_t& word) const;

private:
    void insert(std::string_view bytes, std::uint16_t word) const;
    void fill(CapabilityLookup capability) const;  // the deferred terminfo keys

    // Filled in by the first look-up, which is why they may change under const: the table
    // means the same before and after.
    mutable std::vector<std::pair<std::string, std::uint16_t>> entries_;  // sorted by bytes
    mutable CapabilityLookup deferred_ = nullptr;
};

// Adds the terminal's key capabilities that start with ESC to `table`: the cursor and editing
// keys (kcuu1, kcud1, kcub1, kcuf1, khome, kend, kpp, knp, kich1, kdch1), F1 to F10 (kf1..kf10;
// kf11 and beyond as keys to drop), Shift-Tab (kcbt), the keypad (kent, ka1, ka3, kb2, kc1, kc3),
// the shifted cursor keys as the plain ones (kri, kind, kLFT, kRIT, kHOM, kEND) and the Ctrl
// cursor keys (kLFT5, kRIT5, kHOM5, kEND5, kPRV5, kNXT5).
void AddTerminfoKeys(KeySequenceTable& table, CapabilityLookup capability);

// The key word of a complete control sequence ESC [ `parameters` `final`, as the VT family sends
// its keys: A B C D H F (with an optional "1;modifier"), the "n~" keys (Home, Ins, Del, End, PgUp,
// PgDn, F1-F10) and Z (Shift-Tab). A Shift modifier gives the plain cursor key, Ctrl the PC's Ctrl
// key where it has one. 0 for anything else (F11 and beyond, other modifiers, mouse, focus and
// reports, private parameters), which is dropped.
std::uint16_t CsiKeyWord(std::string_view parameters, char final);

// The key word of a complete ESC O `parameters` `final` (SS3): the cursor keys, Home, End, F1-F4
// in application mode, the keypad's Enter and characters in application keypad mode. 0 otherwise.
std::uint16_t Ss3KeyWord(std::string_view parameters, char final);

// The bracketed paste markers: CSI 200 ~ opens a paste, CSI 201 ~ closes it.
inline constexpr std::string_view kPasteStartParameters = "200";
inline constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace platform::terminal
