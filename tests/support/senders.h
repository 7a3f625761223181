#ifndef SENDERS_H
#define SENDERS_H

// What the tests send to a server besides the client: texts and bits from
// a fixed seed, bits sent from this process as the client sends them, a
// sender that stalls partway through a character, and a turn held as
// another client would hold it.

#include "client/take_turn.h"
#include "forked_child.h"

#include <stdint.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace programs {

// Printable characters from a fixed seed: the same text on every run, and
// different texts for different seeds.
std::string printable_text(size_t length, unsigned seed);
// Bits (each 1 or 0) from a fixed seed, alike.
std::vector<int> random_bits(size_t count, unsigned seed);

// Sends `bits` (each 1 or 0) from this process as the client sends them,
// each once the one before has been taken; whether all were.
bool send_bits(pid_t server, const std::vector<int> &bits);

// A child process that sends `first` to the server and stalls, partway
// through a character, until finish() lets it send `rest` and end.
class StalledSender {
public:
	StalledSender(pid_t server, const std::vector<int> &first,
	              const std::vector<int> &rest);
	~StalledSender();
	StalledSender(const StalledSender &) = delete;
	StalledSender &operator=(const StalledSender &) = delete;

	// Whether the server has taken the first bits.
	[[nodiscard]] bool stalled() const { return stalled_; }
	// Whether it sent the rest and ended well.
	bool finish();

private:
	std::optional<support::ForkedChild> child_;
	int go_ = -1; // written to when it may go on
	bool stalled_ = false;
};

// The turn of `server`, taken and held as another client would hold it,
// until released or destroyed.
class HeldTurn {
public:
	explicit HeldTurn(pid_t server);
	~HeldTurn() { release(); }
	HeldTurn(const HeldTurn &) = delete;
	HeldTurn &operator=(const HeldTurn &) = delete;

	[[nodiscard]] bool held() const { return turn_.fd != -1; }
	void release();

private:
	t_turn turn_;
};

// The turn file of `server`, mapped while this lives, to read what the
// server and its clients show there.
class TurnFileView {
public:
	explicit TurnFileView(pid_t server);
	~TurnFileView();
	TurnFileView(const TurnFileView &) = delete;
	TurnFileView &operator=(const TurnFileView &) = delete;

	// Its layout; nullptr where it cannot be read whole.
	[[nodiscard]] const t_turn_file *file() const { return file_; }

private:
	const t_turn_file *file_ = nullptr;
};

// How many tickets the clients of `server` have drawn for its turn; 0
// where its turn file cannot be read.
uint32_t tickets_drawn(pid_t server);
// Whether `server` has swept for departed senders at `at_ns` on the
// monotonic clock or later.
bool swept_after(pid_t server, int64_t at_ns);

} // namespace programs

#endif
