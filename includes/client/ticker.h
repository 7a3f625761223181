#ifndef TICKER_H
#define TICKER_H

#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <time.h>

// A timer that cuts this thread's wait for a lock short at a steady pace,
// so that a client blocked in the kernel, which nothing else would wake,
// can look around between ticks and block again. The ticks come to this
// thread alone as SIGALRM, whose handler does nothing and lets no call be
// restarted; the signal stays blocked but in ticked_lock(), so that no
// other call of the thread is cut short.

typedef struct s_ticker {
	timer_t timer;
	struct sigaction saved_action; // SIGALRM's before the ticker
	sigset_t saved_mask;           // the thread's mask before the ticker
} t_ticker;

// Ticks every `interval_ns` until ticker_stop(). False, with errno set,
// where it cannot: then nothing was changed.
[[nodiscard]] bool ticker_start(t_ticker *ticker, int64_t interval_ns);

// F_OFD_SETLKW on `fd` with `lock`, cut short by the next tick: 0 once the
// lock is had (or let go), -1 with errno EINTR at a tick, or with why not.
[[nodiscard]] int ticked_lock(int fd, struct flock *lock);

// Stops the ticks, drops one that is still pending, and gives the thread
// back its mask and SIGALRM its action.
void ticker_stop(t_ticker *ticker);

#endif
