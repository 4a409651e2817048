// Child processes: the list sort and the sysop's shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gatehouse {

// Runs `command` through /bin/sh -c in the current directory with standard
// input, output and error on /dev/null, and waits for it. Returns the exit
// status, or -1 when it could not be started or did not exit normally.
// `while_waiting`, when given, runs a few times a second during the wait (to
// keep a call watched); when it throws, the command is left to finish on its
// own and the exception goes on.
int RunQuietCommand(const std::string& command,
                    const std::function<void()>& while_waiting = nullptr);

// Runs the program at `argv[0]` (a path, never looked up on PATH and never
// through a shell) with the arguments `argv`, in the current directory, with
// standard input and output on /dev/null, and waits for it. Its standard
// error is kept (its first 1000 bytes) in `*errors` when that is given, else
// goes to /dev/null. Returns the exit status, or -1 when it did not exit
// normally; when it could not be started at all, -1 with `*start_errno` (when
// given) set to the reason. `while_waiting` watches the wait as for
// RunQuietCommand.
int RunQuietProgram(const std::vector<std::string>& argv, std::string* errors = nullptr,
                    int* start_errno = nullptr,
                    const std::function<void()>& while_waiting = nullptr);

// The absolute path of the running program's own executable; "" when the
// system does not say.
std::string OwnExecutablePath();

// Where a program named `name` would be found: the executable file of that
// name in `own_folder` (the door's own folder; none when ""), else the first
// one in an absolute folder of PATH (empty and relative entries, which would
// name the door's working folder, are passed over); "" when there is none.
// `beside_self` (when given) tells whether it was the first.
std::string FindCompanionProgram(const std::string& name, const std::string& own_folder,
                                 bool* beside_self = nullptr);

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
