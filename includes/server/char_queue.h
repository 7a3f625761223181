#ifndef CHAR_QUEUE_H
#define CHAR_QUEUE_H

#include <stdint.h>

#include <atomic>

#include "server/server_piece.h"

// Completed characters on their way from the signal handlers (the one
// producer) to the main loop (the one consumer). The handlers interrupt the
// main loop on its own thread, so lock-free atomics are all the two share:
// a push never waits for the main loop, and the main loop may fall behind
// by up to a whole queue of characters and catch up without losing one.

// A power of two, so that the free-running 32-bit counters stay valid
// across their wrap-around.
inline constexpr uint32_t CHAR_QUEUE_SIZE = 1u << 20;
static_assert((CHAR_QUEUE_SIZE & (CHAR_QUEUE_SIZE - 1)) == 0);

typedef struct s_char_queue {
	std::atomic<uint32_t> head; // characters pushed so far, modulo 2^32
	std::atomic<uint32_t> tail; // characters popped so far, modulo 2^32
	std::atomic<char> slots[CHAR_QUEUE_SIZE];
} t_char_queue;

static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<char>::is_always_lock_free);

// Producer side; safe in a signal handler. False when the queue is full:
// the character is then dropped whole.
[[nodiscard]] bool queue_push(t_char_queue *queue, char c) noexcept;

// Consumer side. False when the queue is empty.
[[nodiscard]] bool queue_pop(t_char_queue *queue, char *c) noexcept;

#endif
