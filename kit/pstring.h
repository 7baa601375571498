// PString: the program's string type, a length-prefixed text of at most 255 characters held by
// value (no heap), as every string of the run state and of the kit is. Text that would grow past
// 255 characters is cut there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

class PString {
public:
    static constexpr std::size_t kCapacity = 255;

    constexpr PString() = default;
    PString(std::string_view text) { assign(text); }  // NOLINT: implicit, like a Pascal string
    PString(const char* text) { assign(text); }       // NOLINT

    void assign(std::string_view text) {
        len_ = static_cast<std::uint8_t>(std::min(text.size(), kCapacity));
        std::memcpy(data_, text.data(), len_);
    }

    PString& operator+=(std::string_view text) {
        const std::size_t n = std::min(text.size(), kCapacity - len_);
        std::memcpy(data_ + len_, text.data(), n);
        len_ = static_cast<std::uint8_t>(len_ + n);
        return *this;
    }
    PString& operator+=(char c) { return *this += std::string_view(&c, 1); }

    friend PString operator+(PString a, std::string_view b) { return a += b; }

    std::string_view view() const { return {data_, len_}; }
    operator std::string_view() const { return view(); }  // NOLINT
    std::size_t length() const { return len_; }
    bool empty() const { return len_ == 0; }
    char operator[](std::size_t i) const { return data_[i]; }  // 0-based
    char& operator[](std::size_t i) { return data_[i]; }

    // Shortens the text to n characters (n greater than the length changes nothing).
    void truncate(std::size_t n) {
        len_ = static_cast<std::uint8_t>(std::min<std::size_t>(n, len_));
    }

    friend bool operator==(const PString& a, std::string_view b) { return a.view() == b; }

private:
    std::uint8_t len_ = 0;
    char data_[kCapacity] = {};
};

}  // namespace platform
