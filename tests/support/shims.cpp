#include "shims.h"

#include <cstdlib>
#include <fstream>

namespace programs {

Launch preloaded(const std::string &library, std::vector<std::string> env)
{
	const char *asan = getenv("ASAN_OPTIONS");
	env.push_back("LD_PRELOAD=" + library);
	env.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "")
	              + ":verify_asan_link_order=0");
	return {env};
}

std::vector<long> numbers_in(const std::string &path)
{
	std::ifstream in(path);
	std::vector<long> numbers;
	for (long n; in >> n;)
		numbers.push_back(n);
	return numbers;
}

} // namespace programs
