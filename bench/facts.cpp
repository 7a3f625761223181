// What the benchmark's scripts take from the build, a fact a line as
// "NAME VALUE": what a character of the channel is and the client's pause
// after each of its signals, from channel.h, so that the floor they
// measure against is the one the programs were built with.

#include <stdio.h>

#include "channel.h"

int main()
{
	printf("CHARACTER_BITS %d\n", CHARACTER_BITS);
	printf("PAUSE_NS %lld\n", static_cast<long long>(PAUSE_NS));
	return 0;
}
