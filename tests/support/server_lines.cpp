// server_lines: writes on its standard output the lines that the server
// prints for the text on its standard input, every byte of it (NUL and
// high bytes too) received in that order by a server that had received
// nothing before; not the server's first line, its process id. Those who
// check the server's output from outside C++ take its format from here.

#include "oracle.h"

#include <iostream>
#include <iterator>
#include <string>

int main()
{
	std::ios::sync_with_stdio(false);
	const std::string text{std::istreambuf_iterator<char>(std::cin),
	                       std::istreambuf_iterator<char>()};
	std::string kept;
	for (char byte : text) {
		const std::string line = programs::server_line(kept, byte);
		std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
	}
	return std::cout.flush() ? 0 : 1;
}
