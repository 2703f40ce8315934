// Files as the tool sees them: paths written the DOS way, raw bytes, and
// every failure visible to the caller.
//
// Paths: a backslash separates directories like a slash; drive letters are
// not interpreted. A path opened for reading that does not exist as spelled
// is matched component by component without regard to ASCII letter case (an
// exact match wins; among several case variants the first in byte order), so
// names written for DOS find their files. A created file replaces a file of
// its name in another letter case under that file's spelling (see
// output_path); a new one gets its name as formed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/characters.h"

namespace korvex {

// Device and inode: two paths designate the same file when these agree.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The path at which an output named `path` is made: its directories
// matched as for reading, and its own name that of the file already there
// under another letter case, so that a DOS name replaces its file instead
// of making a second one beside it. An exact spelling wins; nullopt when
// there is none and two or more case variants leave the choice open.
class DirectoryCache;

// Why the system refused to open or to create a file, as far as a user can
// act on it; Unknown where it gave no such reason (or cannot tell).
enum class Refusal {
  Unknown,
  Denied,
  Folder,
  NotPlainFile,
  ReadOnlyFileSystem,
  NoSpace,
  InputOutput,
  FolderLocked,   // append-only or immutable
  AclUnreadable,  // the file to be replaced
  NoFolder,       // the output's folder does not exist
  NotAFolder,     // a part of the output's path is a file
  TooLarge,       // past the file size limit
};

// `cache`, when given, holds the folder's names for the rest of the run
// (and learns of the outputs the run puts there), so that a folder is
// read once however many outputs go into it.
std::optional<std::string> output_path(std::string_view path, DirectoryCache* cache = nullptr);

// The separator this system writes paths with.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The path at which a look-up tries `name` in the folder `entry` of a
// search path: the two joined by the system's separator, each read on its
// own. On Windows an entry in double
// quotes loses them, and a Shift-JIS name behind an entry that is not ASCII
// (entries come from the environment as UTF-8) is turned to UTF-8, so that
// each part is read by its own rule.
std::string search_path_entry_join(std::string_view entry, std::string_view name);

// What a run has learnt of its folders, so that no folder is read twice
// for the case-insensitive match and a missing folder is noticed once.
// The folders are taken as they were when first looked at.
class DirectoryCache {
 public:
  // The entry of `dir` that equals `name` without regard to ASCII case, the
  // first in byte order, or nullopt.
  std::optional<std::string> case_variant(const std::string& dir, std::string_view name);
  // How many entries of `dir` equal `name` without regard to ASCII case,
  // and the first in byte order.
  struct Variants {
    std::string first;
    unsigned count = 0;
  };
  Variants variants(const std::string& dir, std::string_view name);
  // An output that the run has put in `dir` under `name`.
  void note_created(const std::string& dir, std::string_view name);
  // Whether `path` or a folder above it was found missing.
  bool known_missing(std::string_view path) const;
  void note_missing(const std::string& path) { missing_.insert(path); }
  // The search path in the environment variable `name`, read once a run.
  const std::optional<std::string>& search_path(const std::string& name);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Per folder: each name folded to upper case, with the first entry in
  // byte order that folds to it and how many do.
  using Listing = std::unordered_map<std::string, Variants>;
  Listing& listing(const std::string& dir);
  std::unordered_map<std::string, Listing> listings_;
  std::unordered_set<std::string, Hash, std::equal_to<>> missing_;
  std::unordered_map<std::string, std::optional<std::string>> search_paths_;
};

class File {
 public:
  // An existing regular file, for reading. Directories, devices and pipes
  // are refused like a missing file. `cache`, when given, keeps what the
  // case-insensitive match learns for the next look-ups of the run.
  static std::optional<File> open_read(std::string_view path, DirectoryCache* cache = nullptr);
  // Takes an open descriptor (a HANDLE on Windows) over; nullopt, and the
  // descriptor closed, when it cannot be examined.
  static std::optional<File> adopt(std::intptr_t handle);
  // The file that an output named `path` would replace, if there is one: a
  // symlink there is itself what is replaced.
  static std::optional<FileId> existing_output(std::string_view path, DirectoryCache* cache = nullptr);
  // Why the file that is at `path` (by existing_output's rules) cannot be
  // opened for reading.
  static Refusal read_refusal(std::string_view path, DirectoryCache* cache = nullptr);
  // That file opened for reading, when it is a regular file.
  static std::optional<File> open_existing_output(std::string_view path, DirectoryCache* cache = nullptr);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Fills the buffer as far as the file goes: fewer bytes only at the end of
  // the file, 0 once there. nullopt when the read fails.
  std::optional<std::size_t> read(std::span<std::uint8_t> buffer);
  // The same from `offset`, without moving the file's position (one call
  // where a seek and a read would take two).
  std::optional<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);
  // Writes all bytes; false when the system refuses or stores less.
  bool write(std::span<const std::uint8_t> data);
  // Whether the file system has room for `size` more bytes, so that a full
  // disk can be reported before the bytes are written. true where the file
  // system cannot tell.
  bool has_room(std::uint64_t size) const;
  bool seek(std::uint64_t offset);
  std::optional<std::uint64_t> position() const;
  std::optional<std::uint64_t> size() const;
  // The size when the file was opened, without asking the system again.
  std::uint64_t size_at_open() const { return size_at_open_; }
  FileId id() const { return id_; }
  // The name that error lines give the file: what it was looked up as, or
  // the output's name as given.
  const std::string& label() const { return label_; }
  void set_label(std::string label) { label_ = std::move(label); }
  // Closes the file; false when the system reports that data were lost.
  bool close();
  // Why the last write, or the last has_room, failed (0 where none did).
  int write_error() const { return write_error_; }

 private:
  friend class OutputFile;
  File(std::intptr_t handle, FileId id, std::uint64_t size) : handle_(handle), id_(id), size_at_open_(size) {}
  int fd() const { return static_cast<int>(handle_); }
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
  FileId id_;
  std::uint64_t size_at_open_ = 0;
  std::string label_;
  mutable int write_error_ = 0;
};

// What a system's error code says of a failed create, write or commit.
Refusal refusal_of_error(int code);

// How the bytes of a text file stand for its characters: as they are, or
// as UTF-16 (saved by an editor as "Unicode"), which is read as UTF-8.
enum class TextEncoding { Bytes, Utf16LittleEndian, Utf16BigEndian };

// Reads a file a byte at a time for the text parsers, from a buffer filled
// in large blocks. Starts at the file's current position. A UTF-16 file
// comes out as UTF-8.
class FileReader {
 public:
  explicit FileReader(File& file, TextEncoding encoding = TextEncoding::Bytes);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // The next byte, or -1 at the end of the file. A failed read is reported
  // through failed(), UTF-16 that is not text (a lone surrogate, an odd
  // byte at the end) through invalid_text(); both end the input.
  int get() {
    if (pos_ == len_ && !refill()) return -1;
    return data_[pos_++];
  }
  bool failed() const { return failed_; }
  bool invalid_text() const { return invalid_text_; }
  const File& file() const { return file_; }

 private:
  bool refill();
  File& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  const std::uint8_t* data_ = buffer_.data();
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool failed_ = false;
  bool invalid_text_ = false;
  std::optional<Utf16Decoder> utf16_;
  std::string decoded_;
};

}  // namespace korvex
