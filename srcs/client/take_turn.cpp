#include "client/take_turn.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "channel.h"
#include "client/process_state.h"
#include "client/server_link.h"
#include "client/ticker.h"

// What became of a ticket, kept in its slot with the ticket itself, so
// that a slot's next ticket is not taken for its last.
enum e_ticket_state : uint32_t {
	TICKET_WAITING = 1,
	TICKET_HOLDING = 2,
	TICKET_PASSED = 3
};

// Tickets count modulo 2^30 in their slots and bytes; no queue is that long.
static constexpr uint32_t kTicketMask = (1u << 30) - 1;
static constexpr off_t kDoor = 0;

static uint32_t claim_of(uint32_t ticket, e_ticket_state state)
{
	return (ticket & kTicketMask) << 2 | state;
}

static off_t byte_of(uint32_t ticket)
{
	return 1 + static_cast<off_t>(ticket & kTicketMask);
}

// A client's wait for the turn of its server.
typedef struct s_turn_wait {
	const t_server *server;
	void (*waiting)(int server_pid);
	int64_t notice_at;
	bool told;
	int fd;            // the turn file, open
	t_turn_file *file; // its layout, mapped; nullptr for an empty file
	uint32_t ticket;   // the one drawn last
} t_turn_wait;

static t_turn_slot *slot_of(const t_turn_wait *wait, uint32_t ticket)
{
	return &wait->file->slots[ticket % TURN_SLOTS];
}

static bool is(const t_turn_wait *wait, uint32_t ticket, e_ticket_state state)
{
	return slot_of(wait, ticket)->claim.load() == claim_of(ticket, state);
}

// Turns the ticket's state from TICKET_WAITING to `state`, unless it is
// no longer waiting.
static bool settle_ticket(t_turn_wait *wait, uint32_t ticket, e_ticket_state state)
{
	uint32_t waiting = claim_of(ticket, TICKET_WAITING);

	return slot_of(wait, ticket)
	        ->claim.compare_exchange_strong(waiting, claim_of(ticket, state));
}

// What every pause of a wait does: CLIENT_ENDED once the server has
// ended; the notice, once, when it is due.
static t_client_result look_around(t_turn_wait *wait)
{
	if (server_ended(wait->server))
		return SERVER_GONE;
	if (!wait->told && monotonic_ns() >= wait->notice_at) {
		wait->waiting(wait->server->pid);
		wait->told = true;
	}
	return CLIENT_DONE;
}

static struct flock byte_lock(short type, off_t at)
{
	struct flock lock = {};

	lock.l_type = type;
	lock.l_whence = SEEK_SET;
	lock.l_start = at;
	lock.l_len = 1;
	return lock;
}

static int lock_now(int fd, short type, off_t at)
{
	struct flock lock = byte_lock(type, at);

	return fcntl(fd, F_OFD_SETLK, &lock);
}

// Takes the lock `type` on byte `at` if it comes before the next tick,
// *had then; looks around at the tick.
static t_client_result lock_by_tick(t_turn_wait *wait, short type, off_t at, bool *had)
{
	struct flock lock = byte_lock(type, at);

	*had = ticked_lock(wait->fd, &lock) == 0;
	if (*had)
		return CLIENT_DONE;
	if (errno != EINTR)
		return because(CLIENT_NO_TURN);
	return look_around(wait);
}

// Draws a ticket and locks its byte behind the door.
static t_client_result draw(t_turn_wait *wait)
{
	bool open = false;
	for (t_client_result seen; !open;)
		if ((seen = lock_by_tick(wait, F_WRLCK, kDoor, &open)).kind != CLIENT_OK)
			return seen;
	wait->ticket = wait->file->next_ticket.fetch_add(1);
	slot_of(wait, wait->ticket)->claim.store(claim_of(wait->ticket, TICKET_WAITING));
	t_client_result drawn = lock_now(wait->fd, F_WRLCK, byte_of(wait->ticket)) == 0
	                                ? CLIENT_DONE
	                                : because(CLIENT_NO_TURN);
	(void)lock_now(wait->fd, F_UNLCK, kDoor);
	return drawn;
}

// Waits until the ticket `before` is out of the way: done or gone, so its
// byte is let go, or passed over. *passed once this client's own ticket
// has been passed over meanwhile.
static t_client_result wait_behind(t_turn_wait *wait, uint32_t before, bool *passed)
{
	std::atomic<uint32_t> &its_beat = slot_of(wait, before)->beat;
	uint32_t beat = its_beat.load();
	int still = 0;

	while (!is(wait, before, TICKET_PASSED)) {
		bool free = false;
		t_client_result seen = lock_by_tick(wait, F_RDLCK, byte_of(before),
		                                    &free);
		if (seen.kind != CLIENT_OK || free) {
			(void)lock_now(wait->fd, F_UNLCK, byte_of(before));
			return seen;
		}
		slot_of(wait, wait->ticket)->beat.fetch_add(1);
		if ((*passed = is(wait, wait->ticket, TICKET_PASSED)))
			return CLIENT_DONE;
		uint32_t now = its_beat.load();
		still = now == beat ? still + 1 : 0;
		beat = now;
		if (still >= TURN_STALE_BEATS)
			(void)settle_ticket(wait, before, TICKET_PASSED);
	}
	return CLIENT_DONE;
}

// Waits behind every ticket drawn before this client's that has not had
// the turn yet, then takes it; *passed when this client was passed over
// first.
static t_client_result walk(t_turn_wait *wait, bool *passed)
{
	for (uint32_t before = wait->ticket - 1;
	     static_cast<int32_t>(before - wait->file->head.load()) >= 0; before--) {
		t_client_result out = wait_behind(wait, before, passed);
		if (out.kind != CLIENT_OK || *passed)
			return out;
	}
	// A slot that a ticket far behind has taken over says nothing.
	*passed = !settle_ticket(wait, wait->ticket, TICKET_HOLDING)
	          && is(wait, wait->ticket, TICKET_PASSED);
	if (!*passed)
		wait->file->head.store(wait->ticket);
	return CLIENT_DONE;
}

// Queues for the turn, again from the end each time this client is
// passed over.
static t_client_result queue_up(t_turn_wait *wait)
{
	for (;;) {
		bool passed = false;
		t_client_result taken = draw(wait);
		if (taken.kind == CLIENT_OK)
			taken = walk(wait, &passed);
		if (taken.kind != CLIENT_OK || !passed)
			return taken;
		(void)lock_now(wait->fd, F_UNLCK, byte_of(wait->ticket));
	}
}

static t_client_result queued(t_turn_wait *wait)
{
	t_ticker ticker;

	if (!ticker_start(&ticker, TURN_BEAT_NS))
		return because(CLIENT_NO_TURN);
	t_client_result taken = queue_up(wait);
	ticker_stop(&ticker);
	return taken;
}

static bool try_flock(int fd)
{
	int locked;

	while ((locked = flock(fd, LOCK_EX | LOCK_NB)) == -1 && errno == EINTR)
		;
	return locked == 0;
}

// The flock of the turn as an earlier release's client takes it, tried
// again until it is free.
static t_client_result flock_when_free(t_turn_wait *wait)
{
	while (!try_flock(wait->fd)) {
		if (errno != EWOULDBLOCK)
			return because(CLIENT_NO_TURN);
		t_client_result seen = look_around(wait);
		if (seen.kind != CLIENT_OK)
			return seen;
		struct timespec retry = {
			.tv_sec = 0,
			.tv_nsec = static_cast<long>(wait->told ? TURN_LATER_RETRY_NS
		                                                : TURN_RETRY_NS)};
		nanosleep(&retry, nullptr);
	}
	return CLIENT_DONE;
}

// The folder may be listed where its links may not be read (a client in a
// user namespace of its own): that is no receiver without a turn file.
t_client_result turn_path(int proc_pid, std::string *path)
{
	const std::string dir = proc_entry(proc_pid, "fd/");
	const std::string turn_file = turn_file_link();
	DIR *fds = opendir(dir.c_str());
	int unreadable = 0;

	*path = proc_entry(proc_pid, "fd");
	if (fds == nullptr)
		return because(CLIENT_NO_TURN);
	for (dirent *entry; (entry = readdir(fds)) != nullptr;) {
		char target[64];
		ssize_t got = readlink((dir + entry->d_name).c_str(), target,
		                       sizeof target);
		if (got == -1 && errno != ENOENT && errno != EINVAL)
			unreadable = errno;
		if (got > 0
		    && std::string_view(target, static_cast<size_t>(got)) == turn_file) {
			*path = dir + entry->d_name;
			closedir(fds);
			return CLIENT_DONE;
		}
	}
	closedir(fds);
	if (unreadable != 0)
		return result_of(CLIENT_NO_TURN, unreadable);
	*path = proc_entry(proc_pid, "environ");
	return result_of(CLIENT_NOT_OURS, 0);
}

// The server's word and queue in its turn file, or none: an earlier
// release's server keeps the file empty.
static t_turn_file *layout_in(int fd)
{
	struct stat file;

	if (fstat(fd, &file) == -1
	    || file.st_size < static_cast<off_t>(sizeof(t_turn_file)))
		return nullptr;
	void *mapped = mmap(nullptr, sizeof(t_turn_file), PROT_READ | PROT_WRITE,
	                    MAP_SHARED, fd, 0);
	if (mapped == MAP_FAILED)
		return nullptr;
	t_turn_file *layout = static_cast<t_turn_file *>(mapped);
	if (layout->magic == TURN_MAGIC && layout->version == TURN_VERSION)
		return layout;
	munmap(mapped, sizeof(t_turn_file));
	return nullptr;
}

// The file is the server's if the server is still there after it was
// opened.
t_client_result take_turn(const t_server *server, bool any_receiver, t_turn *turn,
                          void (*waiting)(int server_pid))
{
	*turn = t_turn{};
	if (server->proc_pid <= 0)
		return result_of(CLIENT_NO_TURN, EREMOTE);
	t_client_result found = turn_path(server->proc_pid, &turn->file);
	bool ours = found.kind == CLIENT_OK;
	if (!ours && !(found.kind == CLIENT_NOT_OURS && any_receiver))
		return found;
	int fd = open(turn->file.c_str(), (ours ? O_RDWR : O_RDONLY) | O_CLOEXEC);
	if (fd == -1)
		return because(CLIENT_NO_TURN);
	t_turn_wait wait = {.server = server,
	                    .waiting = waiting,
	                    .notice_at = monotonic_ns() + TURN_NOTICE_NS,
	                    .told = false,
	                    .fd = fd,
	                    .file = ours ? layout_in(fd) : nullptr,
	                    .ticket = 0};
	turn->fd = fd;
	turn->word = wait.file;
	t_client_result taken = server_ended(server)   ? SERVER_GONE
	                        : wait.file != nullptr ? queued(&wait)
	                                               : CLIENT_DONE;
	if (taken.kind == CLIENT_OK)
		taken = flock_when_free(&wait);
	if (taken.kind != CLIENT_OK)
		let_turn_go(turn);
	return taken;
}

void let_turn_go(t_turn *turn)
{
	if (turn->word != nullptr)
		munmap(turn->word, sizeof(t_turn_file));
	if (turn->fd != -1)
		close(turn->fd);
	std::string file = turn->file;
	*turn = t_turn{.file = file};
}
