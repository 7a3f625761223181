#include "client/server_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "channel.h"
#include "client/pidfd.h"
#include "client/process_state.h"

// A wait longer than this watches the server while it lasts, in steps no
// longer than this: one that ends is noticed within a second whatever the
// client waits for.
static constexpr int64_t kWatchedStepNs = 100'000'000;

t_client_result signal_server(const t_server_link *link, int signum) noexcept
{
	if (link->pid <= 0)
		return result_of(CLIENT_CANNOT_SIGNAL, EINVAL);
	int sent = link->handle != -1 ? pidfd_send_signal(link->handle, signum, nullptr, 0)
	                              : kill(link->pid, signum);
	if (sent == -1)
		return because(errno == ESRCH ? CLIENT_ENDED : CLIENT_CANNOT_SIGNAL);
	return CLIENT_DONE;
}

// Whether the pidfd `handle` shows its process ended: it polls readable.
static bool handle_ended(int handle, int timeout_ms)
{
	struct pollfd ended = {.fd = handle, .events = POLLIN, .revents = 0};

	return poll(&ended, 1, timeout_ms) == 1;
}

bool server_ended(const t_server_link *link) noexcept
{
	t_process_state state;

	if (link->handle != -1)
		return handle_ended(link->handle, 0);
	if (link->record == -1)
		return signal_server(link, 0).kind == CLIENT_ENDED;
	t_client_result read = read_process_state(link->record, &state);
	return read.kind == CLIENT_OK ? has_ended(&state) : read.kind == CLIENT_ENDED;
}

static void sleep_until(int64_t at)
{
	struct timespec when = {.tv_sec = static_cast<time_t>(at / SECOND_NS),
	                        .tv_nsec = static_cast<long>(at % SECOND_NS)};

	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr)
	       == EINTR)
		;
}

// Sleeps until `at`; a long sleep looks at the server in steps, and ends
// early with CLIENT_ENDED once it has ended. A process handle wakes the
// wait at the server's end itself; the last step is slept to the
// microsecond.
static t_client_result nap_until(const t_server_link *link, int64_t at)
{
	for (int64_t now; (now = monotonic_ns()) < at - kWatchedStepNs;) {
		int step_ms = static_cast<int>((at - kWatchedStepNs - now) / 1'000'000 + 1);
		if (link->handle == -1)
			sleep_until(now + kWatchedStepNs);
		if (link->handle != -1 ? handle_ended(link->handle, step_ms) : server_ended(link))
			return SERVER_GONE;
	}
	sleep_until(at);
	return CLIENT_DONE;
}

// Closes *fd where it is open, and marks it closed.
static void let_go(int *fd)
{
	if (*fd != -1)
		close(*fd);
	*fd = -1;
}

static t_client_result unwatch(t_server_link *link, t_client_result result)
{
	let_go(&link->record);
	return result;
}

static t_client_result closed(t_server_link *link, t_client_result result)
{
	let_go(&link->handle);
	return unwatch(link, result);
}

int64_t look_step_ns(const t_process_state *state) noexcept
{
	if ((state->pending & USER_SIGNALS) == 0)
		return 0;
	return is_stopped(state) ? LOOK_STOPPED_NS : LOOK_RUNNING_NS;
}

// One look at the record. *step is 0 once neither user signal is pending
// there, else how long to sleep before the next look; a signal still
// pending was not taken before the look. A record that can no longer be
// read ends the sending as a failed signal would.
static t_client_result look(t_server_link *link, int64_t *step)
{
	t_process_state state;
	int64_t before = monotonic_ns();

	*step = 0;
	if (link->record == -1)
		return CLIENT_DONE;
	t_client_result read = read_process_state(link->record, &state);
	if (read.kind == CLIENT_UNWATCHED)
		return result_of(CLIENT_CANNOT_SIGNAL, read.error);
	if (read.kind != CLIENT_OK)
		return read;
	if (has_ended(&state))
		return SERVER_GONE;
	*step = look_step_ns(&state);
	if (*step != 0)
		link->taken_after = before;
	return CLIENT_DONE;
}

// Sleeps to shortly before the deadline and, where `looks`, looks at the
// record there, so that on an idle machine the look costs the pace
// nothing, then spins the rest. A look takes longer than a bare wake, so
// each learns its own lead, and only a wake that found the way clear
// teaches it: a wait for a slow server says nothing of how late the kernel
// wakes this client. The leads are capped well below the pause, so the
// client sleeps, and learns, before nearly every signal.
static t_client_result wait_to_signal(t_server_link *link, bool looks)
{
	t_wake_lead *lead = looks ? &link->looking : &link->waking;
	int64_t wake = lead_wake_ns(lead, link->next_signal);
	bool sleeps = wake > monotonic_ns();
	int64_t step = 0;
	t_client_result seen = sleeps ? nap_until(link, wake) : CLIENT_DONE;

	if (seen.kind == CLIENT_OK && looks)
		seen = look(link, &step);
	if (sleeps && seen.kind == CLIENT_OK && step == 0)
		lead_learn_wake(lead, link->next_signal, monotonic_ns());
	while (seen.kind == CLIENT_OK && step != 0) {
		seen = nap_until(link, monotonic_ns() + step);
		if (seen.kind == CLIENT_OK)
			seen = look(link, &step);
	}
	if (seen.kind != CLIENT_OK)
		return seen;
	while (monotonic_ns() < link->next_signal)
		;
	return CLIENT_DONE;
}

// Where the kernel has process handles, the record is found through the
// handle, and believed only once the handle shows the process still there
// after it was opened: the record is then that process's, not another's
// that took its pid.
t_client_result link_open(t_server_link *link, int pid)
{
	*link = t_server_link{.pid = pid};
	// Without process handles, or for a thread's id, kill() as before.
	if (pid > 0 && (link->handle = pidfd_open(pid, 0)) == -1 && errno != ENOSYS
	    && errno != EINVAL)
		return because(CLIENT_CANNOT_SIGNAL);
	t_client_result found = signal_server(link, 0);
	if (found.kind != CLIENT_OK)
		return closed(link, result_of(CLIENT_CANNOT_SIGNAL, found.error));
	if (link->handle != -1)
		found = proc_pid_of(link->handle, &link->proc_pid);
	else if ((found = proc_is_own()).kind == CLIENT_OK)
		link->proc_pid = pid;
	if (found.kind != CLIENT_OK)
		return found.kind == CLIENT_ENDED ? closed(link, found) : found;
	link->record = open(proc_entry(link->proc_pid, "status").c_str(),
	                    O_RDONLY | O_CLOEXEC);
	if (link->record == -1)
		return because(CLIENT_UNWATCHED);
	t_process_state state;
	t_client_result read = read_process_state(link->record, &state);
	if (read.kind != CLIENT_OK)
		return unwatch(link, result_of(CLIENT_UNWATCHED, read.error));
	if (has_ended(&state) || server_ended(link))
		return closed(link, SERVER_GONE);
	if ((state.caught & USER_SIGNALS) != USER_SIGNALS)
		return closed(link, result_of(CLIENT_NOT_A_SERVER, 0));
	link->outsider = !in_own_pid_namespace(link->proc_pid);
	return CLIENT_DONE;
}

void link_begin(t_server_link *link)
{
	link->next_signal = monotonic_ns() + (link->outsider ? OUTSIDER_WAIT_NS : 0);
}

static t_client_result signal_now(t_server_link *link, int signum)
{
	link->taken_after = monotonic_ns();
	t_client_result sent = signal_server(link, signum);
	if (sent.kind != CLIENT_OK)
		return sent;
	link->next_signal = monotonic_ns() + PAUSE_NS;
	link->last_signal = signum;
	return CLIENT_DONE;
}

// After a stall the server may have dropped the half character, or may
// still hold it: once it has taken every signal the client waits until it
// has surely dropped it, and the character starts again.
static t_client_result wait_out_stall(t_server_link *link)
{
	t_client_result taken = wait_to_signal(link, true);

	if (taken.kind != CLIENT_OK)
		return taken;
	link->next_signal = monotonic_ns() + OUTSIDER_WAIT_NS;
	return CLIENT_DONE;
}

// Sends the character's signals from `next` on, up to `signum`, the one
// asked for; a stall sends the character again from its first.
t_client_result link_send(t_server_link *link, int signum)
{
	int upto = link->in_character;

	link->character[upto] = signum;
	for (int next = link->in_character; next <= upto;) {
		int sending = link->character[next];
		bool looks = link->last_signal != SIGUSR1 || sending != SIGUSR2;
		t_client_result ready = wait_to_signal(link, looks);
		if (ready.kind != CLIENT_OK)
			return ready;
		if (next > 0 && link->outsider
		    && monotonic_ns() - link->taken_after >= STALL_NS) {
			if ((ready = wait_out_stall(link)).kind != CLIENT_OK)
				return ready;
			next = 0;
			continue;
		}
		if ((ready = signal_now(link, sending)).kind != CLIENT_OK)
			return ready;
		next++;
	}
	link->in_character = (upto + 1) % CHARACTER_BITS;
	return CLIENT_DONE;
}

t_client_result link_close(t_server_link *link)
{
	return closed(link, wait_to_signal(link, true));
}
