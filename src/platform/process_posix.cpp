/*
 * Answers questions about the process from argv and its descriptor limit.
 */
#include "platform/process.h"

#include <sys/resource.h>

namespace korvex {

bool can_hold_open_files(std::size_t count) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= count;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  // With argc 0 both ends are argv, which gives an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string_view manual_hint() { return "man korvex"; }

}  // namespace korvex
