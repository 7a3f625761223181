#ifndef ORACLE_H
#define ORACLE_H

// The bytes that the programs should write, worked out apart from them:
// what the server prints for what it receives, what the client echoes and
// the signals it sends. Nothing here runs a program.

#include <string>
#include <string_view>
#include <vector>

namespace programs {

// The CHARACTER_BITS bits (each 1 or 0) by which the channel sends `c`, the
// most significant first.
std::vector<int> bits_of(char c);
// Those of every character of `text`, one character after another.
std::vector<int> bits_of(const std::string &text);

// The signals the client sends for `text`: SIGUSR1 for each 1 bit, SIGUSR2
// for each 0.
std::vector<long> signals_for(const std::string &text);

// The line the server prints when `byte` arrives after `kept`, the text it
// keeps; `kept` becomes what it keeps afterwards.
std::string server_line(std::string &kept, char byte);

// The lines the server prints for `text` when it has received `before`.
std::string server_lines(std::string before, const std::string &text);

// What the client writes on its standard output while it sends `text`.
std::string client_echo(const std::string &text);

// Whether `out` ends with the lines for `text`, whatever the server had
// received before it.
bool ends_with_lines_for(std::string_view out, const std::string &text);

} // namespace programs

#endif
