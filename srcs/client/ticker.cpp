/*
 * A periodic timer bounds a blocking file lock. From start to stop the calling thread keeps
 * SIGALRM blocked except around the lock call, so a tick ends that wait with EINTR. Start, waits
 * and stop belong on one thread, as the mask and the timer's target are that thread's.
 */
#include "client/ticker.h"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include "channel.h"

// Older C libraries, glibc 2.36 among them, do not name the field.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

static void tick(int)
{
}

static sigset_t just_alarm(void)
{
	sigset_t alarm;

	sigemptyset(&alarm);
	sigaddset(&alarm, SIGALRM);
	return alarm;
}

// The timer signals this thread, not the process: a process with other
// threads (a test's) must not have another take the tick.
bool ticker_start(t_ticker *ticker, int64_t interval_ns)
{
	const sigset_t alarm = just_alarm();
	struct sigevent to_thread = {};
	to_thread.sigev_notify = SIGEV_THREAD_ID;
	to_thread.sigev_signo = SIGALRM;
	to_thread.sigev_notify_thread_id = gettid();
	if (timer_create(CLOCK_MONOTONIC, &to_thread, &ticker->timer) == -1)
		return false;
	struct sigaction action = {};
	// The flags stay without SA_RESTART, which would have the kernel resume the lock wait after a
	// tick.
	action.sa_handler = tick;
	sigaction(SIGALRM, &action, &ticker->saved_action);
	pthread_sigmask(SIG_BLOCK, &alarm, &ticker->saved_mask);
	const timespec every = {.tv_sec = static_cast<time_t>(interval_ns / SECOND_NS),
	                        .tv_nsec = static_cast<long>(interval_ns % SECOND_NS)};
	const itimerspec ticks = {.it_interval = every, .it_value = every};
	if (timer_settime(ticker->timer, 0, &ticks, nullptr) == 0)
		return true;
	int error = errno;
	ticker_stop(ticker);
	errno = error;
	return false;
}

int ticked_lock(int fd, struct flock *lock)
{
	const sigset_t alarm = just_alarm();

	pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
	// A tick delivered just before this call interrupts nothing; the timer repeats, so the next
	// one does.
	int locked = fcntl(fd, F_OFD_SETLKW, lock);
	int error = errno;
	pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
	errno = error;
	return locked;
}

void ticker_stop(t_ticker *ticker)
{
	const sigset_t alarm = just_alarm();
	const timespec now = {};

	timer_delete(ticker->timer);
	// Takes a tick still pending before the saved action is back: the default one would end the
	// process once SIGALRM is unblocked.
	while (sigtimedwait(&alarm, nullptr, &now) == SIGALRM)
		;
	sigaction(SIGALRM, &ticker->saved_action, nullptr);
	pthread_sigmask(SIG_SETMASK, &ticker->saved_mask, nullptr);
}
