// Getting a session going: command line, configuration file, drop file,
// status bar, the caller's connection and the carrier watch.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "door/command_line.h"
#include "dropfile/getsys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

// Starts the session from the command line's words. On return the session
// record is filled, the status bar drawn and, unless LocalMode is 1, the port
// open and the carrier watch armed, and QLIST.LOG has the call's start. Every
// start-up failure is logged in QLIST.LOG, naming the file to fix, and ends
// the program (throws ProgramEnd), ends the call (throws CallEnd: too old a
// DOS, a driver that does not answer) or goes to the error trap (throws
// DoorError).
void DoorStartup(const DoorArguments& args, const std::vector<std::string>& words);
// The same for a command tail given as one text (words split at blanks).
void DoorStartup(const std::string& command_tail);

// Closes the configuration file that start-up leaves open.
void CloseConfigFile();

// Runs the reader of `format` as start-up does: a drop file it cannot open
// shows "Error reading System File!!" on the local screen and a PCBOARD.SYS
// missing beside USERS.SYS "Error reading PCBOARD.SYS", each with a bell and
// a 4-second wait that a local key ends early, before the error trap (53 at
// the reader's location) or the end of the program.
void ReadDropFileAtStartup(DropFormat format);

// The environment variables a drop-file path may refer to as %NAME%.
inline constexpr std::array<std::string_view, 4> kDropPathVariables = {"PCBDRIVE", "PCBDIR",
                                                                       "PCBNODE", "WCNODEID"};

// The environment references of a drop-file path expanded: those of
// kDropPathVariables, in that order, each at its first occurrence only; an
// unset variable inserts nothing.
std::string ExpandDropPathVariables(const std::string& path);

// Start-up's steps, shared by a call and by the set-up check.

// The configuration file named on the command line: the path as given when
// a file is there under that name, else found without regard to case.
std::string ConfigFilePath();

// Opens and reads the configuration file (ConfigFilePath) into DropFilePath
// (upper case, environment references expanded), BbsSoftware and the sysop's
// names; the file stays open until CloseConfigFile. Returns its lines (up to
// six). Missing or unreadable: DoorError from errno (53, 70, 76...); fewer
// than four lines: DoorError 62.
DropLines ReadConfigFile();

// The drop-file format that start-up takes `path` for, by the end of its
// name; none when it names no format the door reads.
std::optional<DropFormat> DropFormatOf(std::string_view path);

// Runs the reader of `format` on DropFilePath (USERINFO.DAT after the
// DOOR.SYS beside it; GTUSER.BBS with the port and node of the
// configuration's lines 5 and 6). A failure throws DoorError with
// DropFilePath naming the file that failed.
void ReadDropFileOfFormat(DropFormat format, const DropLines& config);

// What is wrong, in words for the sysop, when the configuration file or the
// drop file failed with `error`, or when the drop file's name is none the
// door reads.
std::string ConfigProblem(const DoorError& error);
std::string DropFileProblem(const DoorError& error);
std::string UnknownDropFileProblem(std::string_view drop_path);

}  // namespace gatehouse
