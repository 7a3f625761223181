#ifndef TARNEL_H
#define TARNEL_H

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "channel.h"
#include "libzal.h"
#include "server/char_queue.h"
#include "server/sender_table.h"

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
