#include "oracle.h"

#include "channel.h"

#include <signal.h>

namespace programs {

namespace {

std::string base_two(int code)
{
	if (code < 0)
		return std::string(1, '-').append(base_two(-code));
	if (code < 2)
		return std::string(1, static_cast<char>('0' + code));
	return base_two(code / 2) + static_cast<char>('0' + code % 2);
}

} // namespace

std::vector<int> bits_of(char c)
{
	std::vector<int> bits;
	for (int k = CHARACTER_BITS - 1; k >= 0; k--)
		bits.push_back((c >> k) & 1);
	return bits;
}

std::vector<int> bits_of(const std::string &text)
{
	std::vector<int> bits;
	for (char c : text)
		for (int bit : bits_of(c))
			bits.push_back(bit);
	return bits;
}

std::vector<long> signals_for(const std::string &text)
{
	std::vector<long> signals;
	for (int bit : bits_of(text))
		signals.push_back(bit ? SIGUSR1 : SIGUSR2);
	return signals;
}

std::string server_line(std::string &kept, char byte)
{
	char c = static_cast<char>(byte & 0x7f);
	if (c != '\0')
		kept += c;
	return base_two(c) + " " + c + " " + kept + "\n";
}

std::string server_lines(std::string before, const std::string &text)
{
	std::string lines;
	for (char byte : text)
		lines += server_line(before, byte);
	return lines;
}

std::string client_echo(const std::string &text)
{
	std::string echo;
	// The client takes each byte as signed, whatever the platform's char.
	for (signed char c : text) {
		echo += c;
		echo.append(" ").append(std::to_string(c)).append(" ");
		echo += base_two(c) + "\n";
		for (int bit : bits_of(c))
			echo += static_cast<char>('0' + bit);
	}
	return echo;
}

// The text before is read off the last line, for each length it may have;
// a cheap look at where the last line would start rules out most lengths.
bool ends_with_lines_for(std::string_view out, const std::string &text)
{
	if (text.empty() || !out.ends_with(text + "\n"))
		return false;
	std::string last = server_lines("", text.substr(text.size() - 1));
	std::string last_head = last.substr(0, last.size() - 2);
	size_t fixed = last_head.size() + text.size() + 1;
	for (size_t j = 0; j + fixed <= out.size(); j++) {
		size_t start = out.size() - fixed - j;
		if ((start != 0 && out[start - 1] != '\n')
		    || out.substr(start, last_head.size()) != last_head)
			continue;
		std::string before(out.substr(start + last_head.size(), j));
		if (out.ends_with(server_lines(before, text)))
			return true;
	}
	return false;
}

} // namespace programs
