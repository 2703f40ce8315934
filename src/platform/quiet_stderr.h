// Keeps a library's own remarks off the error stream: while a QuietStderr
// lives, descriptor 2 points to /dev/null. The tool itself never writes
// there, so nothing of its own is lost.
#pragma once

namespace korvex {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace korvex
