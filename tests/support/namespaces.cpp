/*
 * Gives a child its own mount namespace and /proc, probes whether that works here, and lets a
 * thread start children in another process's pid namespace.
 */
#include "namespaces.h"

#include "client/process_state.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace programs {

void mount_own_proc()
{
	if (unshare(CLONE_NEWNS) == -1
	    || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == -1
	    || mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr)
	               == -1)
		_exit(126);
}

std::string own_pid_namespace_refused()
{
	Ended probe = Started({"/bin/true"}, kOwnPidNamespace).finish();
	if (probe.status == 0)
		return "";
	return "no pid namespace with a /proc of its own can be made here (status "
	       + std::to_string(probe.status) + "; it needs root)";
}

InPidNamespaceOf::InPidNamespaceOf(pid_t pid)
{
	own_ = open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC);
	int its = open(proc_entry(pid, "ns/pid").c_str(), O_RDONLY | O_CLOEXEC);
	// setns() with CLONE_NEWPID leaves the caller where it is: only children forked later are in
	// the new namespace, hence own_ to switch back.
	joined_ = own_ != -1 && its != -1 && setns(its, CLONE_NEWPID) == 0;
	if (its != -1)
		close(its);
}

InPidNamespaceOf::~InPidNamespaceOf()
{
	if (joined_)
		setns(own_, CLONE_NEWPID);
	if (own_ != -1)
		close(own_);
}

} // namespace programs
