// A file holding given bytes, opened for reading, for unit tests of code
// that reads files.
#pragma once

#include <string>

#include "platform/file.h"
#include "support/sandbox.h"

namespace korvex::test {

class ByteFile {
 public:
  explicit ByteFile(const std::string& bytes) {
    box_.write("f", bytes);
    file_.emplace(*File::open_read((box_.path() / "f").string()));
  }
  File& file() { return *file_; }

 private:
  Sandbox box_;
  std::optional<File> file_;
};

}  // namespace korvex::test
