/*
 * Polls a condition against a steady-clock deadline, asking at least once even when the limit is
 * zero.
 */
#include "waits.h"

#include <thread>

namespace support {

bool eventually(const std::function<bool()> &met, std::chrono::seconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (!met()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

} // namespace support
