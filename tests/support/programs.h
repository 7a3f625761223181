#ifndef PROGRAMS_H
#define PROGRAMS_H

// Everything a test of the real server and client uses, in one include:
// starting them, reading what they write, the bytes they should write, the
// senders and the load a test puts beside them, pid namespaces, the
// libraries preloaded into the client, a system call made to fail, and
// tables of named cases.

#include "cases.h"
#include "launch.h"
#include "load.h"
#include "namespaces.h"
#include "oracle.h"
#include "proc.h"
#include "seccomp.h"
#include "senders.h"
#include "server.h"
#include "server_test.h"
#include "shims.h"

#endif
