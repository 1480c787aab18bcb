// The processes of a simulator world, as the process table (/proc) shows them.
//
// A process belongs to the world of a launcher when its parent chain leads to
// the launcher (it was started by it, or was orphaned and handed back to it as
// the child subreaper), or when its environment holds CORTALIX_ROOT=<world>
// (started in the world by somebody else, or left behind by an earlier run).
// The launcher itself and the processes above it are never part of the list.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The parent pid of a process; -1 when it does not exist (or cannot be read).
pid_t WorldParentOf(pid_t pid);

// Whether the process exists and has not ended: a zombie has ended, a process
// whose main thread has ended while another thread runs has not.
bool WorldProcessAlive(pid_t pid);

// Whether the environment of the process holds CORTALIX_ROOT=<root> exactly.
// False when the environment cannot be read.
bool WorldEnvironmentHasRoot(pid_t pid, const std::string &root);

// The living processes of the world of `root` for the launcher `self`
// (see above), without zombies and without processes this user may not signal.
std::vector<pid_t> WorldListProcesses(const std::string &root, pid_t self);
