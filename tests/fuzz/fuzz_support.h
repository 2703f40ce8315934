// Shared by the fuzz harnesses: a private scratch directory that the run
// works in, and files written into it from the fuzz input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#ifdef KORVEX_MEMORY_FILES
#include "platform/memory_files.h"
#endif

namespace korvex::fuzz {

#ifdef KORVEX_MEMORY_FILES
// The fuzz build keeps its files in memory: names are keys, and the
// scratch directory is no directory at all.
inline std::filesystem::path scratch_dir() { return {}; }
inline void write_file(const std::string& name, std::string_view bytes) { memory_files::write(name, bytes); }
inline void clear_scratch() { memory_files::clear(); }
#else
void remove_scratch();

// Creates the scratch directory once and makes it the current directory,
// so every file the tool writes lands there.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "korvex-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    std::filesystem::current_path(templ);
    std::atexit(remove_scratch);
    return std::filesystem::path(templ);
  }();
  return dir;
}

inline void remove_scratch() {
  std::error_code ec;
  const auto dir = std::filesystem::current_path(ec);
  if (dir.filename().string().rfind("korvex-fuzz-", 0) != 0) return;
  std::filesystem::current_path(dir.parent_path(), ec);
  std::filesystem::remove_all(dir, ec);
}

inline void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(scratch_dir() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Empties the scratch directory between inputs.
inline void clear_scratch() {
  for (const auto& entry : std::filesystem::directory_iterator(scratch_dir())) {
    std::filesystem::remove_all(entry.path());
  }
}
#endif

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace korvex::fuzz
