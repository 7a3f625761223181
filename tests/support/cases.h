#ifndef CASES_H
#define CASES_H

// Tables of cases of a parameterised test, each case named by its own
// `name`: in GoogleTest's names, and in what it prints of a case, which
// CTest's names show too.

#include <ostream>
#include <string>

namespace programs {

// Names each case of a parameterised test by the case's own `name`.
inline constexpr auto by_name = [](const auto &info) {
	return std::string(info.param.name);
};

} // namespace programs

// Defines the PrintTo that GoogleTest finds beside the type `Case`, which
// prints a case by its `name`; written where the type is.
#define PRINT_BY_NAME(Case)                                                              \
	void PrintTo(const Case &c, std::ostream *os)                                    \
	{                                                                                \
		*os << c.name;                                                           \
	}

#endif
