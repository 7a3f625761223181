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

// The kernel refuses a call it has not, or that a filter of system calls
// refuses (as container runtimes do for calls they do not know): kill()
// is then the way, with every check still made.
static bool refused_call(int error)
{
	return error == ENOSYS || error == EPERM;
}

t_client_result signal_server(t_server *server, int signum) noexcept
{
	if (server->pid <= 0)
		return result_of(CLIENT_CANNOT_SIGNAL, EINVAL);
	if (server->handle != -1 && !server->by_kill) {
		if (pidfd_send_signal(server->handle, signum, nullptr, 0) == 0)
			return CLIENT_DONE;
		if (!refused_call(errno))
			return because(errno == ESRCH ? CLIENT_ENDED
			                              : CLIENT_CANNOT_SIGNAL);
		server->by_kill = true;
	}
	if (kill(server->pid, signum) == -1)
		return because(errno == ESRCH ? CLIENT_ENDED : CLIENT_CANNOT_SIGNAL);
	return CLIENT_DONE;
}

// Whether the pidfd `handle` shows its process ended: it polls readable.
static bool handle_ended(int handle, int timeout_ms)
{
	struct pollfd ended = {.fd = handle, .events = POLLIN, .revents = 0};

	return poll(&ended, 1, timeout_ms) == 1;
}

bool server_ended(const t_server *server) noexcept
{
	t_process_state state;

	if (server->handle != -1)
		return handle_ended(server->handle, 0);
	if (server->record == -1)
		return server->pid > 0 && kill(server->pid, 0) == -1 && errno == ESRCH;
	t_client_result read = read_process_state(server->record, &state);
	return read.kind == CLIENT_OK ? has_ended(&state) : read.kind == CLIENT_ENDED;
}

static void sleep_until(int64_t at)
{
	struct timespec when = {.tv_sec = static_cast<time_t>(at / SECOND_NS),
	                        .tv_nsec = static_cast<long>(at % SECOND_NS)};

	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR)
		;
}

// Sleeps until `at`; a long sleep looks at the server in steps, and ends
// early with CLIENT_ENDED once it has ended. A process handle wakes the
// wait at the server's end itself; the last step is slept to the
// microsecond.
static t_client_result nap_until(const t_server *server, int64_t at)
{
	for (int64_t now; (now = monotonic_ns()) < at - kWatchedStepNs;) {
		int step_ms = static_cast<int>((at - kWatchedStepNs - now) / 1'000'000
		                               + 1);
		if (server->handle == -1)
			sleep_until(now + kWatchedStepNs);
		if (server->handle != -1 ? handle_ended(server->handle, step_ms)
		                         : server_ended(server))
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

static t_client_result unwatch(t_server *server, t_client_result result)
{
	let_go(&server->record);
	return result;
}

static t_client_result closed(t_server *server, t_client_result result)
{
	let_go(&server->handle);
	return unwatch(server, result);
}

int64_t look_step_ns(const t_process_state *state, bool handlers) noexcept
{
	uint64_t busy = state->pending | (handlers ? state->blocked : 0);

	if ((busy & USER_SIGNALS) == 0)
		return 0;
	return is_stopped(state) ? LOOK_STOPPED_NS : LOOK_RUNNING_NS;
}

// Where the link's server keeps its word, and the link can see whether its
// handlers are done, the word paces a client that it names 0.
static bool by_word(const t_server_link *link)
{
	return link->hand.word != nullptr;
}

// One look at the record. *step is 0 once the server has taken every user
// signal, with the word handled it too, else how long to sleep before the
// next look; a signal still pending was not taken before the look. A
// process that no longer catches both signals (it has executed another
// program) is signalled no more.
static t_client_result look(t_server_link *link, int64_t *step)
{
	t_process_state state;
	int64_t before = monotonic_ns();

	*step = 0;
	if (link->server.record == -1)
		return CLIENT_DONE;
	t_client_result read = as_step(STEP_LOOK,
	                               read_process_state(link->server.record, &state));
	if (read.kind != CLIENT_OK)
		return read;
	if (has_ended(&state))
		return SERVER_GONE;
	if (!catches_both(&state))
		return result_of(CLIENT_NOT_A_SERVER, 0);
	*step = look_step_ns(&state, by_word(link));
	if (*step != 0)
		link->pace.taken_after = before;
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
	t_wake_lead *lead = looks ? &link->pace.looking : &link->pace.waking;
	int64_t wake = lead_wake_ns(lead, link->pace.next_signal);
	bool sleeps = wake > monotonic_ns();
	int64_t step = 0;
	t_client_result seen = sleeps ? nap_until(&link->server, wake) : CLIENT_DONE;

	if (seen.kind == CLIENT_OK && looks)
		seen = look(link, &step);
	if (sleeps && seen.kind == CLIENT_OK && step == 0)
		lead_learn_wake(lead, link->pace.next_signal, monotonic_ns());
	while (seen.kind == CLIENT_OK && step != 0) {
		seen = nap_until(&link->server, monotonic_ns() + step);
		if (seen.kind == CLIENT_OK)
			seen = look(link, &step);
	}
	if (seen.kind != CLIENT_OK)
		return seen;
	while (monotonic_ns() < link->pace.next_signal)
		;
	return CLIENT_DONE;
}

// Waits until the server has taken every signal and holds nothing of
// sender 0: what a sender before left half done has been dropped, and what
// this client sent has been completed or dropped. The drop comes at a
// sweep, however late the server gets to it.
static t_client_result settle(t_server_link *link)
{
	for (;;) {
		int64_t step;
		t_client_result seen = look(link, &step);
		if (seen.kind != CLIENT_OK)
			return seen;
		if (step == 0 && link->hand.word->held_bits.load() == 0)
			return CLIENT_DONE;
		seen = nap_until(&link->server,
		                 monotonic_ns() + (step != 0 ? step : LOOK_HELD_NS));
		if (seen.kind != CLIENT_OK)
			return seen;
	}
}

// Whether the server, which has taken every signal, holds just what it was
// sent of the character in hand, and has completed what was sent before.
static bool word_agrees(const t_in_hand *hand)
{
	return hand->word->held_bits.load()
	               == static_cast<uint32_t>(hand->sent % CHARACTER_BITS)
	       && hand->word->completed.load() == hand->completed;
}

// Without the word: a gap this long in the middle of a character may have
// let the server drop its first bits.
static bool stalled(const t_server_link *link)
{
	return link->server.outsider && link->hand.sent % CHARACTER_BITS != 0
	       && monotonic_ns() - link->pace.taken_after >= STALL_NS;
}

// Waits until the server is ready for the signal `next` (0: none, the
// end). *lost when it may have lost some of the character in hand.
static t_client_result ready_for(t_server_link *link, int next, bool *lost)
{
	bool looks = by_word(link) || link->pace.last_signal != SIGUSR1
	             || next != SIGUSR2;
	t_client_result ready = wait_to_signal(link, looks);

	if (ready.kind == CLIENT_OK)
		*lost = by_word(link) ? !word_agrees(&link->hand) : stalled(link);
	return ready;
}

// Without the word, once the server has taken every signal the client
// waits until it has surely dropped the half character, and sends it again.
static t_client_result wait_out_stall(t_server_link *link)
{
	t_client_result taken = wait_to_signal(link, true);

	if (taken.kind != CLIENT_OK)
		return taken;
	link->pace.next_signal = monotonic_ns() + OUTSIDER_WAIT_NS;
	link->hand.sent = 0;
	return CLIENT_DONE;
}

// Once the server holds nothing of sender 0, the character in hand is
// sent again unless the server completed it: only its late last bit can
// have done so, and a count that grew otherwise is another sender's.
static t_client_result lost_again(t_server_link *link)
{
	if (!by_word(link))
		return wait_out_stall(link);
	t_client_result settled = settle(link);
	if (settled.kind != CLIENT_OK)
		return settled;
	t_in_hand *hand = &link->hand;
	uint32_t completed = hand->word->completed.load();
	bool done = hand->sent == CHARACTER_BITS && completed != hand->completed - 1;
	hand->completed = completed;
	if (!done)
		hand->sent = 0;
	return CLIENT_DONE;
}

static t_client_result signal_now(t_server_link *link, int signum)
{
	link->pace.taken_after = monotonic_ns();
	t_client_result sent = signal_server(&link->server, signum);
	if (sent.kind != CLIENT_OK)
		return sent;
	link->pace.next_signal = monotonic_ns() + PAUSE_NS;
	link->pace.last_signal = signum;
	return CLIENT_DONE;
}

// Sends the next signal of the character in hand.
static t_client_result send_in_hand(t_server_link *link)
{
	t_in_hand *hand = &link->hand;
	t_client_result sent = signal_now(link, hand->signals[hand->sent]);

	if (sent.kind == CLIENT_OK && ++hand->sent == CHARACTER_BITS)
		hand->completed++;
	return sent;
}

// Waits until the server is ready for `next` (0: none) after all that the
// caller gave, sending again first what it lost of the character in hand.
static t_client_result catch_up(t_server_link *link, int next)
{
	for (;;) {
		bool given_all = link->hand.sent == link->hand.given;
		bool lost = false;
		t_client_result ready = ready_for(
			link, given_all ? next : link->hand.signals[link->hand.sent],
			&lost);
		if (ready.kind == CLIENT_OK && lost)
			ready = lost_again(link);
		else if (ready.kind == CLIENT_OK && given_all)
			return CLIENT_DONE;
		else if (ready.kind == CLIENT_OK)
			ready = send_in_hand(link);
		if (ready.kind != CLIENT_OK)
			return ready;
	}
}

// Where the kernel has process handles, the record is found through the
// handle, and believed only once the handle shows the process still there
// after it was opened: the record is then that process's, not another's
// that took its pid.
t_client_result link_open(t_server_link *link, int pid)
{
	*link = t_server_link{.server = {.pid = pid}};
	t_server *server = &link->server;
	// Without process handles, or for a thread's id, kill() as before.
	if (pid > 0 && (server->handle = pidfd_open(pid, 0)) == -1 && !refused_call(errno)
	    && errno != EINVAL)
		return because(CLIENT_CANNOT_SIGNAL);
	t_client_result found = as_step(STEP_PROBE, signal_server(server, 0));
	if (found.kind != CLIENT_OK)
		return closed(server, found);
	if (server->handle != -1) {
		server->watched = handle_info(server->handle);
		found = proc_pid_of(server->handle, &server->proc_pid);
	} else {
		server->watched = OWN_STATUS;
		found = proc_is_own();
		server->proc_pid = found.kind == CLIENT_OK ? pid : 0;
	}
	if (found.kind != CLIENT_OK)
		return found.kind == CLIENT_ENDED ? closed(server, found) : found;
	server->watched = proc_entry(server->proc_pid, "status");
	server->record = open(server->watched.c_str(), O_RDONLY | O_CLOEXEC);
	if (server->record == -1)
		return because(CLIENT_UNWATCHED);
	t_process_state state;
	t_client_result read = as_step(STEP_FIRST_READ,
	                               read_process_state(server->record, &state));
	if (read.kind != CLIENT_OK)
		return unwatch(server, read);
	if (has_ended(&state) || server_ended(server))
		return closed(server, SERVER_GONE);
	if (!catches_both(&state))
		return closed(server, result_of(CLIENT_NOT_A_SERVER, 0));
	server->outsider = !in_own_pid_namespace(server->proc_pid);
	return CLIENT_DONE;
}

t_client_result link_begin(t_server_link *link, const t_turn_file *word)
{
	link->pace.next_signal = monotonic_ns();
	if (!link->server.outsider)
		return CLIENT_DONE;
	if (word == nullptr || link->server.record == -1) {
		link->pace.next_signal += OUTSIDER_WAIT_NS;
		return CLIENT_DONE;
	}
	link->hand.word = word;
	t_client_result settled = settle(link);
	link->hand.completed = word->completed.load();
	return settled;
}

t_client_result link_send(t_server_link *link, int index, int signum)
{
	t_client_result ready = catch_up(link, signum);

	if (ready.kind != CLIENT_OK)
		return ready;
	if (index == 0)
		link->hand.given = link->hand.sent = 0;
	link->hand.signals[index] = signum;
	link->hand.given = index + 1;
	return send_in_hand(link);
}

t_client_result link_close(t_server_link *link)
{
	return closed(&link->server, catch_up(link, 0));
}
