#include "tests/support/prompt_guard.h"

#include <string_view>

namespace prompt_guard {

namespace {

constexpr std::string_view kPrompt = " Enter Path/File Name: ";
constexpr std::uint16_t kTypedX = 0x2D58;  // "X" on a US keyboard

// What the line editor does with a key word: end the edit, type a character, or edit.
bool EndsTheEdit(std::uint16_t word) {
    const auto ch = static_cast<std::uint8_t>(word & 0xFF);
    return word == 0 || ch == 0x1B || ch == 0x0D;
}

bool TypesACharacter(std::uint16_t word) {
    const auto ch = static_cast<std::uint8_t>(word & 0xFF);
    if (ch == 0x00 || ch == 0x08 || ch == 0x7F || (ch >= 0x1C && ch <= 0x1F)) return false;
    return !(ch == 0xE0 && (word >> 8) != 0);  // E0h with a scan code is a grey cursor key
}

}  // namespace

bool PathPromptShown(const platform::Picture& picture) {
    if (picture.cells == nullptr || picture.rows < 2) return false;
    const platform::Cell* row = picture.cells + (picture.rows - 2) * platform::kScreenColumns;
    for (std::size_t i = 0; i < kPrompt.size(); ++i)
        if (row[i].ch != static_cast<unsigned char>(kPrompt[i])) return false;
    return true;
}

std::uint16_t GuardedKey(std::uint16_t word, bool first_key, bool offered_path_has_separator) {
    const auto ch = static_cast<std::uint8_t>(word & 0xFF);
    if (ch == '/' || ch == '\\') return kTypedX;
    if (first_key && offered_path_has_separator && !EndsTheEdit(word) && !TypesACharacter(word))
        return kTypedX;
    return word;
}

}  // namespace prompt_guard
