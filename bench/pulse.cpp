// A load of the channel benchmark: spins for SPIN_US, then sleeps for
// SLEEP_US, COUNT times over.
//
//   pulse SPIN_US SLEEP_US COUNT [CPU]
//
// With a CPU it holds itself to that processor and runs as a SCHED_FIFO
// process first, so that each spin takes the processor from every ordinary
// process held there: the burst of real-time work that a client's wakes
// must survive. With a SPIN_US of 0 it is the bare loop of sleeps that the
// client's own cost is weighed against: it sleeps as the client does, with
// a timer slack of 1 ns.

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <time.h>

#include "channel.h"

namespace {

void spin(int64_t ns) noexcept
{
	for (int64_t end = monotonic_ns() + ns; monotonic_ns() < end;)
		;
}

void nap(int64_t ns) noexcept
{
	timespec length = {static_cast<time_t>(ns / SECOND_NS),
	                   static_cast<long>(ns % SECOND_NS)};

	clock_nanosleep(CLOCK_MONOTONIC, 0, &length, nullptr);
}

bool take_processor(int cpu) noexcept
{
	cpu_set_t one;
	sched_param fifo = {sched_get_priority_min(SCHED_FIFO)};

	CPU_ZERO(&one);
	CPU_SET(cpu, &one);
	return sched_setaffinity(0, sizeof one, &one) == 0
	       && sched_setscheduler(0, SCHED_FIFO, &fifo) == 0;
}

} // namespace

int main(int ac, char **av)
{
	if (ac != 4 && ac != 5) {
		fprintf(stderr, "usage: pulse SPIN_US SLEEP_US COUNT [CPU]\n");
		return 2;
	}
	long spin_ns = atol(av[1]) * 1000;
	long sleep_ns = atol(av[2]) * 1000;
	long count = atol(av[3]);
	if (ac == 5 && !take_processor(atoi(av[4]))) {
		perror("pulse: cannot take the processor");
		return 1;
	}
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
	for (long i = 0; i < count; i++) {
		spin(spin_ns);
		nap(sleep_ns);
	}
	return 0;
}
