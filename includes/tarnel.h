#ifndef TARNEL_H
#define TARNEL_H

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "char_queue.h"
#include "libzal.h"
#include "sender_table.h"

// What the server has received. The handlers assemble each sender's bits
// in `senders` and hand every completed character to the main loop through
// `queue`; `text`, every character received so far, belongs to the main
// loop alone.
typedef struct s_message {
	t_sender_table senders;
	t_char_queue queue;
	char *text;
} t_message;

// Defined and used by the server only.
extern t_message message;

inline constexpr int64_t SECOND_NS = 1'000'000'000;

// A character is this many signals, the most significant bit first.
inline constexpr int CHARACTER_BITS = 7;

// The name of the unnamed file that the server holds open for its life
// and whose lock is the turn of its clients (see turn.h).
inline constexpr char TURN_FILE_NAME[] = "tarnel-turn";

// Nanoseconds on the monotonic clock, for intervals that must not jump;
// 64 bits on every target, as a 32-bit long passes 2^31 ns 2.1 s after
// boot.
inline int64_t monotonic_ns(void)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * SECOND_NS + now.tv_nsec;
}

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that nothing the program opens later takes the place of its standard
// input, output or error. open() gives the lowest free descriptor.
inline void open_standard_descriptors(void)
{
	for (int fd = 0; fd <= 2; fd++)
		if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
			(void)open("/dev/null", O_RDWR);
}

#endif
