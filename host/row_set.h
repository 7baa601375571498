// A set of screen rows, one bit each: which rows of a picture were written since the last one
// (Picture::changed_rows), so that a machine compares only those. Rows count from 0, the top one;
// rows 0..63 can be held, more than any screen of the kit has (kMaxScreenRows). A row outside
// them is never in a set, and adding one does nothing.
#pragma once

#include <cstdint>

namespace platform {

class RowSet {
public:
    static constexpr int kCapacity = 64;

    constexpr RowSet() = default;
    // Every row.
    static constexpr RowSet all() { return RowSet(~std::uint64_t{0}); }
    // Rows first..last (inclusive); empty when last < first.
    static constexpr RowSet span(int first, int last) {
        if (first < 0) first = 0;
        if (last >= kCapacity) last = kCapacity - 1;
        if (last < first) return RowSet();
        // The bits first..last: all from first on, less those beyond last.
        return RowSet((~std::uint64_t{0} << first) & (~std::uint64_t{0} >> (kCapacity - 1 - last)));
    }

    constexpr bool has(int row) const { return holds(row) && (bits_ & bit(row)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void add(int row) {
        if (holds(row)) bits_ |= bit(row);
    }
    constexpr void remove(int row) {
        if (holds(row)) bits_ &= ~bit(row);
    }
    constexpr RowSet& operator|=(RowSet other) {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr RowSet operator|(RowSet a, RowSet b) { return a |= b; }
    constexpr RowSet& operator&=(RowSet other) {
        bits_ &= other.bits_;
        return *this;
    }
    friend constexpr RowSet operator&(RowSet a, RowSet b) { return a &= b; }
    friend constexpr bool operator==(RowSet, RowSet) = default;

private:
    explicit constexpr RowSet(std::uint64_t bits) : bits_(bits) {}
    static constexpr bool holds(int row) { return row >= 0 && row < kCapacity; }
    static constexpr std::uint64_t bit(int row) { return std::uint64_t{1} << row; }

    std::uint64_t bits_ = 0;
};

}  // namespace platform
