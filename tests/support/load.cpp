/*
 * Puts load on the machine for a test: it picks at most two allowed processors, forks children
 * that spin on given ones, and runs a thread that stops and continues a process until its owner
 * goes.
 */
#include "load.h"

#include <signal.h>

namespace programs {

cpu_set_t two_cpus()
{
	cpu_set_t allowed, chosen;
	CPU_ZERO(&chosen);
	sched_getaffinity(0, sizeof allowed, &allowed);
	for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; cpu++)
		if (CPU_ISSET(cpu, &allowed)) {
			CPU_SET(cpu, &chosen);
			taken++;
		}
	return chosen;
}

BusyProcesses::BusyProcesses(int count, const cpu_set_t &cpus)
{
	for (int i = 0; i < count; i++)
		spinning_.push_back(
			std::make_unique<support::ForkedChild>([&cpus]() -> int {
				sched_setaffinity(0, sizeof cpus, &cpus);
				for (;;)
					;
			}));
}

StopAndGo::StopAndGo(pid_t pid, std::chrono::milliseconds stopped,
                     std::chrono::milliseconds period)
{
	thread_ = std::thread([this, pid, stopped, period] {
		std::unique_lock<std::mutex> hold(lock_);
		// SIGCONT goes out before each new look at end_, so the process is left running however
		// the loop ends.
		while (!end_) {
			kill(pid, SIGSTOP);
			ended_.wait_for(hold, stopped);
			kill(pid, SIGCONT);
			ended_.wait_for(hold, period - stopped, [this] { return end_; });
		}
	});
}

StopAndGo::~StopAndGo()
{
	{
		std::lock_guard<std::mutex> hold(lock_);
		end_ = true;
	}
	ended_.notify_all();
	thread_.join();
}

} // namespace programs
