#ifndef LOAD_H
#define LOAD_H

// Load on the machine, as a test puts it there: few processors, busy
// processes beside the programs, a program stopped again and again.

#include "forked_child.h"

#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace programs {

// The first two of the processors this test may use (one if it has one).
cpu_set_t two_cpus();

// Processes that spin on `cpus` for as long as this lives.
class BusyProcesses {
public:
	BusyProcesses(int count, const cpu_set_t &cpus);

private:
	std::vector<std::unique_ptr<support::ForkedChild>> spinning_;
};

// Stops `pid` for `stopped` in every `period`, as a user's Ctrl-Z and
// `fg` would, for as long as this lives; it is left running.
class StopAndGo {
public:
	StopAndGo(pid_t pid, std::chrono::milliseconds stopped,
	          std::chrono::milliseconds period);
	~StopAndGo();
	StopAndGo(const StopAndGo &) = delete;
	StopAndGo &operator=(const StopAndGo &) = delete;

private:
	std::mutex lock_;
	std::condition_variable ended_;
	bool end_ = false;
	std::thread thread_;
};

} // namespace programs

#endif
