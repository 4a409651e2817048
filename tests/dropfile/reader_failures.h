// The failures of a text drop file's reader: a board's file with one line
// spoiled, or no file at all, and the error the reader ends the door with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "door/errors.h"
#include "dropfile/session.h"
#include "support/text_lines.h"

namespace gatehouse::testing {

struct ReaderFailure {
  int line;           // the spoiled line; 0: no file at all
  const char* value;  // what that line holds instead
  int code;           // the error the reader ends with
};

// For each case: `file` (in the current directory) is the board's `lines`
// with the case's line replaced, or is missing; a fresh session reads it as
// `dos_path` through `reader`, which must end with the case's code at
// `location`, the reader's number in the error log.
inline void ExpectReaderFailures(void (*reader)(), const std::string& file,
                                 const std::string& dos_path, const std::vector<std::string>& lines,
                                 int location, std::initializer_list<ReaderFailure> cases) {
  for (const ReaderFailure& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line " << c.line << " of '" << c.value << "'");
    std::filesystem::remove(file);
    if (c.line > 0) {
      std::vector<std::string> spoiled = lines;
      spoiled[static_cast<std::size_t>(c.line - 1)] = c.value;
      std::ofstream(file, std::ios::binary) << Joined(spoiled, "\r\n");
    }
    ResetSession();
    Session().DropFilePath = dos_path;
    try {
      reader();
      ADD_FAILURE() << "the reader took the file";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.location, location);
    }
  }
}

}  // namespace gatehouse::testing
