#include "server/turn_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

// The sealed size is the layout's: a client's mapping of it is whole, and
// a shrink that would fault the server's handlers is refused to everyone.
// A file that fails on the way keeps no magic, so clients take it for an
// earlier release's.
static t_turn_file *map_layout(int fd)
{
	if (ftruncate(fd, sizeof(t_turn_file)) == -1
	    || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == -1)
		return nullptr;
	void *mapped = mmap(nullptr, sizeof(t_turn_file), PROT_READ | PROT_WRITE,
	                    MAP_SHARED, fd, 0);
	if (mapped == MAP_FAILED)
		return nullptr;
	t_turn_file *file = new (mapped) t_turn_file{};
	file->magic = TURN_MAGIC;
	file->version = TURN_VERSION;
	return file;
}

// The descriptor is never closed: it is what clients find in /proc.
t_turn_file *hold_turn(void)
{
	int fd = memfd_create(TURN_FILE_NAME, MFD_CLOEXEC | MFD_ALLOW_SEALING);

	return fd == -1 ? nullptr : map_layout(fd);
}
