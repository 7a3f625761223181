#ifndef CHANNEL_H
#define CHANNEL_H

#include <stdint.h>
#include <time.h>

// The channel from a client to a server: what a character is, and the
// times that both ends keep to. Each time that depends on another is
// derived from it here, and each rule between them is checked here, so
// that a change to one of them that breaks another does not compile.

inline constexpr int64_t SECOND_NS = 1'000'000'000;

// A character is this many signals, the most significant bit first:
// SIGUSR1 for a 1, SIGUSR2 for a 0.
inline constexpr int CHARACTER_BITS = 7;

// The client's pause after every signal.
inline constexpr int64_t PAUSE_NS = 300'000;

// How often the server sweeps for senders that went away in the middle of
// a character, whatever its main loop is doing.
inline constexpr int64_t SWEEP_INTERVAL_NS = 100'000'000;

// Every sender outside the server's pid namespace is sender 0, which
// cannot be looked up: its partial character is dropped once 0 has sent
// nothing for this long.
inline constexpr int64_t SENDER_QUIET_NS = SECOND_NS;

// The server keeps the table's clock at this many of its last sweeps. A
// sweep drops sender 0's character once a mark at least the quiet time old
// had seen its last bit, so there must always be a mark between the quiet
// time and an interval more old, with room for ticks that come late.
inline constexpr int SWEEP_MARKS = 16;
static_assert(SWEEP_MARKS * SWEEP_INTERVAL_NS > SENDER_QUIET_NS + SWEEP_INTERVAL_NS);

// The latest that sender 0's half character is dropped after its last
// bit: the next sweep marks it, and the first sweep the quiet time after
// that mark drops it.
inline constexpr int64_t LATEST_DROP_NS = SENDER_QUIET_NS + 2 * SWEEP_INTERVAL_NS;

// A client that may be sender 0 of its server waits this long before its
// first signal, and after a stall in the middle of a character before it
// sends that character again: past the latest drop of what sender 0 left
// half done, with room for a loaded machine.
inline constexpr int64_t OUTSIDER_WAIT_NS = 1'500'000'000;
static_assert(OUTSIDER_WAIT_NS > LATEST_DROP_NS);

// A gap this long between two signals of one character, counted from the
// earliest moment the server can have taken the first, is a stall: the
// server may drop the half character before the second comes. It is half
// the quiet time, so that only a gap that cannot matter goes unnoticed.
inline constexpr int64_t STALL_NS = SENDER_QUIET_NS / 2;
static_assert(STALL_NS < SENDER_QUIET_NS);

// Nanoseconds on the monotonic clock, for intervals that must not jump;
// 64 bits on every target, as a 32-bit long passes 2^31 ns 2.1 s after
// boot.
inline int64_t monotonic_ns(void)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * SECOND_NS + now.tv_nsec;
}

#endif
