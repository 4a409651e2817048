// A scratch directory for tests of code that opens names relative to the
// current directory (drop files, the configuration file, GHOUSE.ERR).
#pragma once

#include <filesystem>
#include <string>

namespace gatehouse::testing {

// A fresh directory under /tmp that is the current directory while the
// object lives. On destruction the previous current directory comes back and
// the scratch directory goes with everything in it. Fixtures derive from it
// beside DoorTest, so it exists from before SetUp until after TearDown.
class ScratchDir {
 protected:
  // The directory is named after `prefix` (as "/tmp/<prefix>-XXXXXX"); a
  // directory that cannot be made or entered fails the test (throws).
  explicit ScratchDir(const std::string& prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes `content` to `name`, byte for byte, replacing what was there.
  static void Write(const std::string& name, const std::string& content);
  // The bytes of `name`; "" when it cannot be read.
  static std::string Read(const std::string& name);

  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

}  // namespace gatehouse::testing
