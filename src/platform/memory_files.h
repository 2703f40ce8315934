// The in-memory file system of the fuzz build: the same File and
// OutputFile interface as on disk, over a table of byte strings, so that a
// fuzzer runs whole commands thousands of times a second. Every other build
// uses the system's files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex::memory_files {

// Puts a file of these bytes at `path` (replacing one there).
void write(const std::string& path, std::string_view bytes);
// The bytes at `path`, if a file is there.
std::optional<std::string> read(const std::string& path);
// Removes every file.
void clear();

}  // namespace korvex::memory_files
