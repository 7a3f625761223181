#ifndef NAMESPACES_H
#define NAMESPACES_H

// Programs started in a pid namespace of their own, as a container's first
// process is, and processes started in the namespace of another.

#include "launch.h"

#include <sys/types.h>

#include <string>

namespace programs {

// Run in a child: a mount namespace of its own, with a /proc of the child's
// pid namespace over /proc; a child that cannot have one ends with 126.
void mount_own_proc();

// How a server is started as pid 1 of a pid namespace of its own, with a
// /proc of that namespace, as a container's first process is.
inline const Launch kOwnPidNamespace = {.setup = mount_own_proc,
                                        .own_pid_namespace = true};

// Why a program cannot be started as kOwnPidNamespace says here, or an
// empty text when it can.
std::string own_pid_namespace_refused();

// While this lives, the processes this thread starts are in the pid
// namespace of `pid`, and see this process's /proc. The thread must start
// no thread meanwhile: the kernel refuses one.
class InPidNamespaceOf {
public:
	explicit InPidNamespaceOf(pid_t pid);
	~InPidNamespaceOf();
	InPidNamespaceOf(const InPidNamespaceOf &) = delete;
	InPidNamespaceOf &operator=(const InPidNamespaceOf &) = delete;

	[[nodiscard]] bool joined() const { return joined_; }

private:
	int own_ = -1;
	bool joined_ = false;
};

} // namespace programs

#endif
