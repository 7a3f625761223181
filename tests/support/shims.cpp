/*
 * Builds launch settings that preload a library, and reads back files of numbers.
 */
#include "shims.h"

#include <cstdlib>
#include <fstream>

namespace programs {

Launch preloaded(const std::string &library, std::vector<std::string> env)
{
	const char *asan = getenv("ASAN_OPTIONS");
	env.push_back("LD_PRELOAD=" + library);
	// Options already set are kept, with the new one appended after them.
	env.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "")
	              + ":verify_asan_link_order=0");
	return {env};
}

Launch stopping_itself_after(size_t signals, std::vector<std::string> env)
{
	env.push_back("CLIENT_KILLS_STOP_SELF_AFTER=" + std::to_string(signals));
	return preloaded(CLIENT_KILLS_PATH, env);
}

std::vector<long> numbers_in(const std::string &path)
{
	std::ifstream in(path);
	std::vector<long> numbers;
	// Stops at the first thing not a number; an unopened file gives none.
	for (long n; in >> n;)
		numbers.push_back(n);
	return numbers;
}

} // namespace programs
