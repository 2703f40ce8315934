// Files as the tool sees them: paths written the DOS way, raw bytes, and
// every failure visible to the caller.
//
// Paths: a backslash separates directories like a slash; drive letters are
// not interpreted. A path opened for reading that does not exist as spelled
// is matched component by component without regard to ASCII letter case (an
// exact match wins; among several case variants the first in byte order), so
// names written for DOS find their files. Created files get their names as
// formed; only the directories above them are matched that way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvex {

// Device and inode: two paths designate the same file when these agree.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The path at which an output named `path` is made: its directories
// matched as for reading, its own name as formed.
std::string output_path(std::string_view path);

class File {
 public:
  // An existing regular file, for reading. Directories, devices and pipes
  // are refused like a missing file.
  static std::optional<File> open_read(std::string_view path);
  // Takes an open descriptor over; nullopt (and the descriptor closed)
  // when it cannot be examined.
  static std::optional<File> adopt(int fd);
  // The file that an output named `path` would replace, if there is one: a
  // symlink there is itself what is replaced.
  static std::optional<FileId> existing_output(std::string_view path);
  // That file opened for reading, when it is a regular file.
  static std::optional<File> open_existing_output(std::string_view path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Fills the buffer as far as the file goes: fewer bytes only at the end of
  // the file, 0 once there. nullopt when the read fails.
  std::optional<std::size_t> read(std::span<std::uint8_t> buffer);
  // Writes all bytes; false when the system refuses or stores less.
  bool write(std::span<const std::uint8_t> data);
  bool seek(std::uint64_t offset);
  std::optional<std::uint64_t> position() const;
  std::optional<std::uint64_t> size() const;
  FileId id() const { return id_; }
  // Closes the file; false when the system reports that data were lost.
  bool close();

 private:
  File(int fd, FileId id) : fd_(fd), id_(id) {}
  int fd_ = -1;
  FileId id_;
};

// Reads a file a byte at a time for the text parsers, from a buffer filled
// in large blocks. Starts at the file's current position.
class FileReader {
 public:
  explicit FileReader(File& file) : file_(file) {}
  // The next byte, or -1 at the end of the file. A failed read is reported
  // through failed() and ends the input.
  int get() {
    if (pos_ == len_ && !refill()) return -1;
    return buffer_[pos_++];
  }
  bool failed() const { return failed_; }

 private:
  bool refill();
  File& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool failed_ = false;
};

}  // namespace korvex
