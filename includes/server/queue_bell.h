#ifndef QUEUE_BELL_H
#define QUEUE_BELL_H

#include "server/server_piece.h"

// How the main loop of a waiting server (--wait) sleeps until a character
// is complete. The signal handlers ring the bell after each character they
// queue, and the main loop, once it has printed every character queued,
// waits for the bell. The bell is a counter the kernel keeps (an eventfd):
// a ring raises it and a wait sleeps only while it is 0, then takes it
// back to 0. So a character queued after the loop's last look at the queue
// has rung before the wait, or rings during it, and the wait returns: the
// loop never sleeps with a character queued, however a handler falls
// between the look and the sleep. No signal is ever blocked for it: the
// handlers run when they are due, also while the main loop prints.
//
// A bell of -1 is none: ringing it does nothing and waiting for it returns
// at once, so that a main loop without one spins.

// A new bell, or -1 with errno set.
[[nodiscard]] int bell_open(void);

// Called from the signal handlers: one system call, errno kept.
void bell_ring(int bell) noexcept;

// Returns once the bell has rung since the last wait returned: at once if
// it has already. A signal handled meanwhile does not end the wait, as the
// handlers restart it (SA_RESTART); one that does all the same costs only
// another look at the queue.
void bell_wait(int bell) noexcept;

#endif
