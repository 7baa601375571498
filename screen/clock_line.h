// The clock line on row 1: weekday, date and time, rewritten while the screen waits for a key.
#pragma once

namespace kestro {

void RefreshClockLine();

}  // namespace kestro
