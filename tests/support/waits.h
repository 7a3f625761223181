#ifndef WAITS_H
#define WAITS_H

// Waits for a condition, never for a fixed time: a loaded machine may run
// what a test waits for many times slower.

#include <chrono>
#include <functional>

namespace support {

// Generous: a loaded machine may run the programs many times slower.
inline constexpr std::chrono::seconds kLimit{90};

// Whether `met` comes to hold within the limit; it is asked every few
// milliseconds.
bool eventually(const std::function<bool()> &met, std::chrono::seconds limit = kLimit);

} // namespace support

#endif
