#include "server_link.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "process_state.h"
#include "tarnel.h"


// A server drops the partial character of sender 0 at its first sweep (one
// each 100 ms) that comes a second after another sweep had seen the last
// bit: at most 1.2 s after it on a server that gets a processor. The wait
// before the first signal of a client that may be sender 0 leaves room
// beyond that for a loaded machine.
static constexpr int64_t kOutsiderWaitNs = 1'500'000'000;

static void sleep_until(int64_t at)
{
	struct timespec when = {static_cast<time_t>(at / SECOND_NS),
	                       static_cast<long>(at % SECOND_NS)};

	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr)
	       == EINTR)
		;
}

int signal_server(int pid, int signum) noexcept
{
	if (pid <= 0) {
		errno = EINVAL;
		return -1;
	}
	return kill(pid, signum);
}

static t_link_result unwatch(t_server_link *link, t_link_result result)
{
	int saved = errno;

	if (link->record != -1)
		close(link->record);
	link->record = -1;
	errno = saved;
	return result;
}

static t_link_result lost(void)
{
	return errno == ESRCH ? LINK_ENDED : LINK_CANNOT_SIGNAL;
}

int64_t look_step_ns(const t_process_state *state) noexcept
{
	if ((state->pending & USER_SIGNALS) == 0)
		return 0;
	return is_stopped(state) ? LOOK_STOPPED_NS : LOOK_RUNNING_NS;
}

// One look at the record. *step is 0 once neither user signal is pending
// there, else how long to sleep before the next look.
static t_link_result look(const t_server_link *link, int64_t *step)
{
	t_process_state state;

	*step = 0;
	if (link->record == -1)
		return LINK_OK;
	if (!read_process_state(link->record, &state))
		return lost();
	if (has_ended(&state))
		return LINK_ENDED;
	*step = look_step_ns(&state);
	return LINK_OK;
}

// Sleeps to shortly before the deadline and, where `looks`, looks at the
// record there, so that on an idle machine the look costs the pace
// nothing, then spins the rest. A look takes longer than a bare wake, so
// each learns its own lead, and only a wake that found the way clear
// teaches it: a wait for a slow server says nothing of how late the kernel
// wakes this client. The leads are capped well below the pause, so the
// client sleeps, and learns, before nearly every signal.
static t_link_result wait_to_signal(t_server_link *link, bool looks)
{
	t_wake_lead *lead = looks ? &link->looking : &link->waking;
	int64_t wake = lead_wake_ns(lead, link->next_signal);
	bool sleeps = wake > monotonic_ns();
	int64_t step = 0;

	if (sleeps)
		sleep_until(wake);
	t_link_result seen = looks ? look(link, &step) : LINK_OK;
	if (sleeps && seen == LINK_OK && step == 0)
		lead_learn_wake(lead, link->next_signal, monotonic_ns());
	while (seen == LINK_OK && step != 0) {
		sleep_until(monotonic_ns() + step);
		seen = look(link, &step);
	}
	if (seen != LINK_OK)
		return seen;
	while (monotonic_ns() < link->next_signal)
		;
	return LINK_OK;
}

t_link_result link_open(t_server_link *link, int pid)
{
	*link = {pid, -1, 0, 0, lead_start(), lead_start(), kOutsiderWaitNs};
	if (signal_server(pid, 0) == -1)
		return LINK_CANNOT_SIGNAL;
	if (!proc_is_own())
		return unwatch(link, LINK_UNWATCHED);
	link->record = open(proc_entry(pid, "status").c_str(), O_RDONLY | O_CLOEXEC);
	t_process_state state;
	if (link->record == -1 || !read_process_state(link->record, &state))
		return unwatch(link, LINK_UNWATCHED);
	if (has_ended(&state))
		return unwatch(link, LINK_ENDED);
	if ((state.caught & USER_SIGNALS) != USER_SIGNALS)
		return unwatch(link, LINK_NOT_A_SERVER);
	if (in_own_pid_namespace(pid))
		link->first_wait_ns = 0;
	return LINK_OK;
}

void link_begin(t_server_link *link)
{
	link->next_signal = monotonic_ns() + link->first_wait_ns;
}

t_link_result link_send(t_server_link *link, int signum)
{
	bool looks = link->last_signal != SIGUSR1 || signum != SIGUSR2;
	t_link_result ready = wait_to_signal(link, looks);

	if (ready != LINK_OK)
		return ready;
	if (signal_server(link->pid, signum) == -1)
		return lost();
	link->next_signal = monotonic_ns() + PAUSE_NS;
	link->last_signal = signum;
	return LINK_OK;
}

t_link_result link_close(t_server_link *link)
{
	return unwatch(link, wait_to_signal(link, true));
}
