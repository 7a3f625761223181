/*
 * Drives the server from a test with repeatable input, and puts it in states that another client
 * could cause. send_bits() sends one signal per bit over a link it opens and closes itself;
 * StalledSender calls it twice in a child process, with two pipes marking the pause between. The
 * rest takes the server's turn, or reads its turn file through a mapping made anew for each query.
 */
#include "senders.h"

#include "client/server_link.h"
#include "client/take_turn.h"
#include "waits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace programs {

namespace {

// The step of a linear congruential generator; its high bits are the
// random ones.
unsigned next_random(unsigned &state)
{
	state = state * 1103515245u + 12345u;
	return state >> 16;
}

} // namespace

std::string printable_text(size_t length, unsigned seed)
{
	std::string text;
	// The 95 printable ASCII characters run from space (32) to '~' (126): a draw of 94 gives '~',
	// and 95 wraps round to a space.
	for (size_t i = 0; i < length; i++)
		text += static_cast<char>(' ' + next_random(seed) % 95);
	return text;
}

std::vector<int> random_bits(size_t count, unsigned seed)
{
	std::vector<int> bits;
	for (size_t i = 0; i < count; i++)
		bits.push_back(next_random(seed) & 1);
	return bits;
}

bool send_bits(pid_t server, const std::vector<int> &bits)
{
	t_server_link link;
	if (link_open(&link, server).kind != CLIENT_OK)
		return false;
	for (size_t i = 0; i < bits.size(); i++)
		if (link_send(&link, static_cast<int>(i % CHARACTER_BITS),
		              bits[i] ? SIGUSR1 : SIGUSR2)
		            .kind
		    != CLIENT_OK)
			return false;
	return link_close(&link).kind == CLIENT_OK;
}

StalledSender::StalledSender(pid_t server, const std::vector<int> &first,
                             const std::vector<int> &rest)
{
	int ready[2], go[2];
	if (pipe(ready) == -1 || pipe(go) == -1)
		return;
	child_.emplace([&] {
		char got;
		close(ready[0]);
		close(go[1]);
		if (send_bits(server, first))
			(void)!write(ready[1], "x", 1);
		close(ready[1]);
		return read(go[0], &got, 1) == 1 && send_bits(server, rest) ? 0 : 1;
	});
	// With the parent's copy of this write end closed, a child that fails to send ends the read
	// below with 0 bytes instead of leaving it blocked.
	close(ready[1]);
	close(go[0]);
	go_ = go[1];
	char got;
	stalled_ = child_->pid() > 0 && read(ready[0], &got, 1) == 1;
	close(ready[0]);
}

StalledSender::~StalledSender()
{
	child_.reset();
	if (go_ != -1)
		close(go_);
}

bool StalledSender::finish()
{
	return child_ && write(go_, "x", 1) == 1 && child_->wait(support::kLimit) == 0;
}

HeldTurn::HeldTurn(pid_t server)
{
	const t_server of{.pid = server, .proc_pid = server};
	if (take_turn(&of, false, &turn_, [](int) {}).kind != CLIENT_OK)
		release();
}

void HeldTurn::release()
{
	// The destructor comes here too, so a turn released by hand is passed to let_turn_go() a
	// second time.
	let_turn_go(&turn_);
}

TurnFileView::TurnFileView(pid_t server)
{
	std::string path;
	if (turn_path(server, &path).kind != CLIENT_OK)
		return;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	struct stat file;
	if (fd != -1 && fstat(fd, &file) == 0
	    && file.st_size >= static_cast<off_t>(sizeof(t_turn_file))) {
		// Mapped only when the file holds the whole layout, since touching a page past its end
		// raises SIGBUS. The mapping outlasts the descriptor closed below.
		void *mapped = mmap(nullptr, sizeof(t_turn_file), PROT_READ, MAP_SHARED,
		                    fd, 0);
		if (mapped != MAP_FAILED)
			file_ = static_cast<const t_turn_file *>(mapped);
	}
	if (fd != -1)
		close(fd);
}

TurnFileView::~TurnFileView()
{
	if (file_ != nullptr)
		munmap(const_cast<t_turn_file *>(file_), sizeof(t_turn_file));
}

uint32_t tickets_drawn(pid_t server)
{
	TurnFileView view(server);
	return view.file() != nullptr ? view.file()->next_ticket.load() : 0;
}

bool swept_after(pid_t server, int64_t at_ns)
{
	TurnFileView view(server);
	return view.file() != nullptr && view.file()->last_sweep_ns.load() >= at_ns;
}

} // namespace programs
