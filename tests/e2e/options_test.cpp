// The options that both programs answer, --help and --version: on standard
// output, with status 0, and nothing else done.

#include "programs.h"

#include "zal_version.h"

#include <filesystem>

using namespace programs;

namespace {

std::string name_of(const char *path)
{
	return std::filesystem::path(path).filename().string();
}

// The lines of the two options, which end every help.
const std::string kOptions = "  --help     print this help and exit\n"
			     "  --version  print the version and exit\n";

const std::string kVersion = " (tarnel) " + std::to_string(ZAL_VERSION_MAJOR) + "."
                             + std::to_string(ZAL_VERSION_MINOR) + "."
                             + std::to_string(ZAL_VERSION_PATCH) + "\n";

struct Answer {
	const char *name;
	std::vector<std::string> argv;
	std::string out;
};

PRINT_BY_NAME(Answer);

class Answers : public ::testing::TestWithParam<Answer> {};

TEST_P(Answers, OnStandardOutputWithStatusZero)
{
	Ended run = Started(GetParam().argv).finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.out, GetParam().out);
	EXPECT_EQ(run.err, "");
}

const std::string kServerHelp =
	"usage: " + name_of(SERVER_PATH)
	+ " [--wait]\n"
	  "Prints its process id, then a line for every character sent to it as"
	  " signals.\n"
	  "  --wait     sleep until a character is complete, instead of keeping a"
	  " processor busy\n"
	+ kOptions;

// The client's help begins with its usage line, whatever its name.
const std::string kClientHelp =
	kUsage
	+ "Sends the message to the server of that process id as SIGUSR1 and SIGUSR2 "
	  "signals,\nand echoes each character, its code and its bits.\n"
	+ kOptions;

// The server answers whichever comes first, whatever else it is given; the
// client, in the place of the pid.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, Answers,
	::testing::Values(
		Answer{"ServerHelp", {SERVER_PATH, "--help"}, kServerHelp},
		Answer{"ServerVersion", {SERVER_PATH, "--version"},
	               name_of(SERVER_PATH) + kVersion},
		Answer{"ServerHelpAfterOthers",
	               {SERVER_PATH, "--wait", "x", "--help", "--version"}, kServerHelp},
		Answer{"ServerVersionFirst", {SERVER_PATH, "--version", "--help"},
	               name_of(SERVER_PATH) + kVersion},
		Answer{"ClientHelp", {CLIENT_PATH, "--help"}, kClientHelp},
		Answer{"ClientVersion", {CLIENT_PATH, "--version"},
	               name_of(CLIENT_PATH) + kVersion},
		Answer{"ClientHelpBeforeMore", {CLIENT_PATH, "--help", "x", "y"},
	               kClientHelp}),
	by_name);
// clang-format on

} // namespace
