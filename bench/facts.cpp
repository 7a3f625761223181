// What the benchmark's scripts take from the build, a fact a line as
// "NAME VALUE": what a character of the channel is and the client's pause
// after each of its signals, from channel.h, so that the floor they
// measure against is the one the programs were built with; and where the
// build put server_lines, which prints the lines the server prints for a
// text, so that the server's output is judged by the tests' own account of
// it.

#include <stdio.h>

#include "channel.h"

int main()
{
	printf("CHARACTER_BITS %d\n", CHARACTER_BITS);
	printf("PAUSE_NS %lld\n", static_cast<long long>(PAUSE_NS));
	printf("server_lines %s\n", SERVER_LINES_PATH);
	return 0;
}
