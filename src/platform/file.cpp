/*
 * Opens, reads and writes files through POSIX descriptors, with backslashes in paths first turned
 * to slashes. A path for reading is matched on disk in full, an output path in its directories
 * alone, and what was opened is examined through its descriptor rather than by name. A File owns
 * its descriptor from then on, and -1 marks one that owns nothing. FileReader takes its blocks
 * from File::read and keeps a failure for good.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace korvex {
namespace {

std::string native_path(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Folds ASCII letters alone, so bytes from 0x80 up must agree exactly and the locale has no say.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` that equals `name` without regard to case, first in
// byte order, or nullopt.
std::optional<std::string> find_case_variant(const std::string& dir, std::string_view name) {
  // An empty dir stands for the current directory, as in join, which then adds no prefix.
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (handle == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(handle)) {
    if (equal_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(handle);
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

// The path on disk for `path`, matching each component that is not found as
// spelled without regard to case; nullopt when some component has no match.
std::optional<std::string> resolve_existing(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (exists(path)) return path;
  std::string current = path.front() == '/' ? "/" : "";
  std::size_t start = 0;
  // Walks the components, keeping in current the part already matched. With DATA/Sub on disk,
  // data/sub first becomes DATA and then DATA/Sub. After the last component end is the path's
  // size, so start passes it and the loop stops; doubled slashes give empty components, which are
  // skipped.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::string spelled = join(current, component);
    if (component == "." || component == ".." || exists(spelled)) {
      current = spelled;
      continue;
    }
    const auto variant = find_case_variant(current, component);
    if (!variant) return std::nullopt;
    current = join(current, *variant);
  }
  return current;
}

FileId id_of(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

// The last name is kept as spelled: with OUT on disk, out\a.txt gives OUT/a.txt. A name without a
// directory, or directly under the root, has no directory to match.
std::string output_path(std::string_view dos_path) {
  const std::string path = native_path(dos_path);
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return path;
  const auto dir = resolve_existing(path.substr(0, slash));
  if (!dir) return path;
  return *dir + path.substr(slash);
}

std::optional<File> File::open_read(std::string_view path) {
  const auto found = resolve_existing(native_path(path));
  if (!found) return std::nullopt;
  // Non-blocking, so that a FIFO named as an input cannot stall the open;
  // anything but a regular file is then refused.
  const int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Non-blocking mode was wanted for the open alone; later reads use the descriptor in ordinary
  // blocking mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, id_of(st));
}

std::optional<File> File::adopt(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, id_of(st));
}

std::optional<FileId> File::existing_output(std::string_view path) {
  struct stat st {};
  if (::lstat(output_path(path).c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

std::optional<File> File::open_existing_output(std::string_view path) {
  const int fd = ::open(output_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto file = adopt(fd);
  struct stat st {};
  // When adopt fails it has already closed fd, and testing file first keeps fstat off it.
  // Otherwise the File owns fd, and a refusal here closes it through the destructor.
  if (!file || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return file;
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), id_(other.id_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    id_ = other.id_;
  }
  return *this;
}

File::~File() { close(); }

std::optional<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  // A single read may return less than asked, so the loop goes on until zero marks the end. An
  // error midway gives nullopt, and the position has by then moved past the bytes already read.
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool File::write(std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Data is still left here, so a zero count is taken as failure; going on could loop forever.
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::seek(std::uint64_t offset) {
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

std::optional<std::uint64_t> File::position() const {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::close() {
  if (fd_ < 0) return true;
  // Cleared before the call, so that the destructor cannot close the same number again after a
  // failure, when it may already belong to another file.
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0;
}

bool FileReader::refill() {
  if (failed_) return false;
  const auto n = file_.read(buffer_);
  if (!n) failed_ = true;
  pos_ = 0;
  len_ = n.value_or(0);
  return len_ > 0;
}

}  // namespace korvex
