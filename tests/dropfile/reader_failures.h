// The failures of a text drop file's reader: a board's file with one line
// spoiled, or no file at all, and the error the reader ends the door with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "door/startup.h"
#include "dropfile/getsys.h"
#include "dropfile/session.h"
#include "support/text_lines.h"

namespace gatehouse::testing {

struct ReaderFailure {
  // The spoiled line, whose text becomes `value`; 0: no file at all; -1: an
  // empty file; -(n + 1): the file cut off after n lines (LF ends), `value`
  // then holding what follows the last of them.
  int line;
  const char* value;
  int code;  // the error the reader ends with
};

// For each case: `file` (in the current directory) is the board's `lines`
// spoiled as the case says, or is missing; a fresh session reads it as
// `dos_path` with the reader of `format` as start-up runs it, which must end with the case's
// code at `location`, the reader's number in the error log, and leave the
// file as it was.
inline void ExpectReaderFailures(DropFormat format, const std::string& file,
                                 const std::string& dos_path, const std::vector<std::string>& lines,
                                 int location, std::initializer_list<ReaderFailure> cases) {
  for (const ReaderFailure& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line " << c.line << " of '" << c.value << "'");
    std::filesystem::remove(file);
    std::string content;
    if (c.line > 0) {
      std::vector<std::string> spoiled = lines;
      spoiled[static_cast<std::size_t>(c.line - 1)] = c.value;
      content = Joined(spoiled, "\r\n");
    } else if (c.line < 0) {
      const std::vector<std::string> cut(lines.begin(), lines.begin() + (-c.line - 1));
      content = Joined(cut, "\n") + c.value;
    }
    if (c.line != 0) std::ofstream(file, std::ios::binary) << content;
    ResetSession();
    Session().DropFilePath = dos_path;
    try {
      ReadDropFileAtStartup(format);
      ADD_FAILURE() << "the reader took the file";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.location, location);
    }
    if (c.line != 0) {
      std::ifstream in(file, std::ios::binary);
      const std::string after((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      EXPECT_EQ(after, content) << "the board's file was changed";
    }
  }
}

}  // namespace gatehouse::testing
