#include "platform/terminal/terminal_keys.h"

#include "platform/cp437.h"
#include "platform/scan_codes.h"
#include "platform/terminal/curses_api.h"

namespace platform::terminal {
namespace {

constexpr std::uint32_t kEsc = 0x1B;
constexpr std::uint16_t kBackspaceWord = 0x0E08;
constexpr std::uint16_t kEnterWord = 0x1C0D;

std::uint16_t Extended(std::uint8_t scan) { return static_cast<std::uint16_t>(scan << 8); }

// A final byte of a control sequence (Esc [ parameters ... final).
bool IsSequenceFinal(std::uint32_t c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

std::uint16_t KeyWordOfFunctionKey(int code, const ExtendedKeyCodes& extended) {
    switch (code) {
        case KEY_UP:
        case KEY_SR: return Extended(0x48);
        case KEY_DOWN:
        case KEY_SF: return Extended(0x50);
        case KEY_LEFT:
        case KEY_SLEFT: return Extended(0x4B);
        case KEY_RIGHT:
        case KEY_SRIGHT: return Extended(0x4D);
        case KEY_HOME:
        case KEY_SHOME:
        case KEY_A1: return Extended(0x47);
        case KEY_END:
        case KEY_SEND:
        case KEY_C1: return Extended(0x4F);
        case KEY_PPAGE:
        case KEY_A3: return Extended(0x49);
        case KEY_NPAGE:
        case KEY_C3: return Extended(0x51);
        case KEY_IC: return Extended(0x52);
        case KEY_DC: return Extended(0x53);
        case KEY_BTAB: return Extended(0x0F);  // Shift-Tab
        case KEY_BACKSPACE: return kBackspaceWord;
        case KEY_ENTER: return kEnterWord;
        default: break;
    }
    if (code >= KEY_F(1) && code <= KEY_F(10))
        return Extended(static_cast<std::uint8_t>(0x3B + code - KEY_F(1)));
    if (code < 0) return 0;
    if (code == extended.ctrl_left) return Extended(0x73);
    if (code == extended.ctrl_right) return Extended(0x74);
    if (code == extended.ctrl_home) return Extended(0x77);
    if (code == extended.ctrl_end) return Extended(0x75);
    if (code == extended.ctrl_page_up) return Extended(0x84);
    if (code == extended.ctrl_page_down) return Extended(0x76);
    return 0;
}

std::optional<HostKey> HostKeyOfCharacter(char32_t ch) {
    if (ch == 0x03) return HostKey{0, true};  // Ctrl-C is Ctrl-Break
    if (ch == 0x08 || ch == 0x7F) return HostKey{kBackspaceWord, false};
    if (ch < 0x80) {
        const std::uint16_t word = KeyWordOfChar(static_cast<unsigned char>(ch));
        if (word == 0) return std::nullopt;
        return HostKey{word, false};
    }
    // Beyond ASCII: the code page 437 byte of that glyph, with scan code 0.
    std::uint8_t code = 0;
    if (Cp437OfUnicode(ch, code)) return HostKey{code, false};
    return std::nullopt;
}

std::uint16_t AltKeyWordOf(char32_t ch) {
    // Alt with a letter gives the letter key's scan code and character 0.
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
        return Extended(
            static_cast<std::uint8_t>(KeyWordOfChar(static_cast<unsigned char>(ch)) >> 8));
    }
    if (ch >= '1' && ch <= '9') return Extended(static_cast<std::uint8_t>(0x78 + (ch - '1')));
    if (ch == '0') return Extended(0x81);
    if (ch == '-') return Extended(0x82);
    if (ch == '=') return Extended(0x83);
    return 0;
}

std::size_t DecodeBurst(const TerminalEvent* events, std::size_t count,
                        const ExtendedKeyCodes& extended, HostKey* out, std::size_t capacity) {
    std::size_t produced = 0;
    auto emit = [&](const HostKey& key) {
        if (produced < capacity) out[produced++] = key;
    };
    std::size_t i = 0;
    while (i < count) {
        const TerminalEvent& event = events[i++];
        if (event.function_key) {
            if (const std::uint16_t word = KeyWordOfFunctionKey(static_cast<int>(event.value),
                                                                extended)) {
                emit(HostKey{word, false});
            }
            continue;
        }
        if (event.value != kEsc) {
            if (const auto key = HostKeyOfCharacter(event.value)) emit(*key);
            continue;
        }
        // Esc: alone at the end of the burst it is the Esc key.
        if (i == count) {
            emit(HostKey{0x011B, false});
            continue;
        }
        // Esc with more input at once: an Alt chord or a sequence ncurses did not know.
        const TerminalEvent& next = events[i++];
        if (next.function_key) continue;  // Alt with a function key: no PC key word
        if (next.value == '[') {
            // Control sequence: parameter and intermediate bytes up to the final byte.
            while (i < count && !events[i].function_key && !IsSequenceFinal(events[i].value) &&
                   events[i].value >= 0x20) {
                ++i;
            }
            if (i < count && !events[i].function_key && IsSequenceFinal(events[i].value)) ++i;
            continue;
        }
        if (next.value == 'O') {
            // SS3 sequence: one more byte names the key.
            if (i < count && !events[i].function_key && IsSequenceFinal(events[i].value)) ++i;
            continue;
        }
        if (const std::uint16_t word = AltKeyWordOf(next.value)) emit(HostKey{word, false});
    }
    return produced;
}

}  // namespace platform::terminal
