// Helpers for whole runs of the output jobs on the virtual machine: the message row read back
// from video memory, and the key words of the jobs' scripts.
#pragma once

#include <cstdint>
#include <string>

#include "virtual_machine/virtual_machine.h"

namespace output_runs {

// The key words of the jobs' scripts: Enter and ESC, and a character typed on the keyboard.
inline constexpr std::uint16_t kEnter = platform::VirtualMachine::kEnter;
inline constexpr std::uint16_t kEsc = platform::VirtualMachine::kEsc;
inline std::uint16_t Key(char c) { return platform::VirtualMachine::key_of(c); }

// The characters of `count` cells of `row` from column `col` (raw code page 437 bytes).
std::string CellText(int row, int col = 1, int count = 80);
// True when every cell of `row` from `col` to 80 has attribute `attr`.
bool AllAttrs(int row, int col, int count, std::uint8_t attr);
// The row as the message row leaves it after clearing: 80 cells of character 0 in attribute 7.
bool RowCleared(int row);
// A snapshot of a whole row (characters and attributes) to compare before and after.
std::string RowSnapshot(int row);

}  // namespace output_runs
