// Child processes: the list sort and the sysop's shell.
#pragma once

#include <functional>
#include <string>

namespace gatehouse {

// Runs `command` through /bin/sh -c in the current directory with standard
// input, output and error on /dev/null, and waits for it. Returns the exit
// status, or -1 when it could not be started or did not exit normally.
// `while_waiting`, when given, runs a few times a second during the wait (to
// keep a call watched); when it throws, the command is left to finish on its
// own and the exception goes on.
int RunQuietCommand(const std::string& command,
                    const std::function<void()>& while_waiting = nullptr);

// Runs $SHELL (when it is an absolute path, else /bin/sh) interactively on
// the process's own terminal and waits for it, with no descriptor of the
// door's but the standard three. Returns its exit status, or -1 when it
// could not be started or did not exit normally.
int RunInteractiveShell();

// The same on the terminal of `in_fd` (the shell's standard input) and
// `out_fd` (its standard output and error); the descriptors stay the
// caller's.
int RunInteractiveShell(int in_fd, int out_fd);

}  // namespace gatehouse
