/*
 * Opens, names, reads and writes files on POSIX systems for paths given in DOS form, coping with
 * names whose letter case differs from the disk's. Reading tries the path as spelled and, when
 * that is not found, resolves it component by component; an output path is refused when its last
 * component matches several entries by case alone. A DirectoryCache keeps a folder's listing after
 * its first use, so files created later must be reported through note_created. An open File takes
 * its identity and size from fstat on the descriptor.
 */
#include "platform/file.h"
#include "platform/characters.h"
#include "platform/posix_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace korvex {
namespace {

std::string native_path(std::string_view dos_path) { return with_separators(dos_path, '/'); }

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Only ASCII letters fold, whatever the locale: "Readme.txt" becomes "README.TXT", while other
// bytes must match exactly.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = fold(c);
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// An empty `dir` means the current folder and must gain no slash: join("", "a") is "a", where "/a"
// would name the root.
std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// Calls `visit` with the name of each entry of `dir`, in the folder's order.
template <typename Visit>
void for_each_entry(const std::string& dir, Visit visit) {
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  // A folder that cannot be opened looks the same to callers as an empty one.
  if (handle == nullptr) return;
  while (const dirent* entry = ::readdir(handle)) visit(std::string_view(entry->d_name));
  ::closedir(handle);
}

std::vector<std::string> sorted_listing(const std::string& dir) {
  std::vector<std::string> names;
  for_each_entry(dir, [&](std::string_view name) { names.emplace_back(name); });
  // Byte order makes the choice among variants independent of readdir's order: "README" comes
  // before "Readme".
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> first_variant(const std::vector<std::string>& sorted, std::string_view name) {
  for (const auto& entry : sorted) {
    if (equal_ignoring_case(entry, name)) return entry;
  }
  return std::nullopt;
}

// The path on disk for `path`, matching each component that is not found as
// spelled without regard to case; nullopt when some component has no match.
std::optional<std::string> resolve_existing(const std::string& path, DirectoryCache* cache) {
  if (path.empty()) return std::nullopt;
  std::string current = path.front() == '/' ? "/" : "";
  std::size_t start = 0;
  while (start <= path.size()) {
    // For the last component find gives npos, which min turns into the path's length. With "a/b",
    // `end` is 1 and then 3; `start` becomes 4, past the size of 3, and the loop ends.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::string spelled = join(current, component);
    // The exact spelling wins over any variant, and the folder is listed only when that spelling
    // is absent.
    if (component == "." || component == ".." || exists(spelled)) {
      current = spelled;
      continue;
    }
    const auto variant =
        cache != nullptr ? cache->case_variant(current, component) : first_variant(sorted_listing(current), component);
    if (!variant) {
      // Notes the path only up to the first component without a match, not the whole path asked
      // for.
      if (cache != nullptr) cache->note_missing(spelled);
      return std::nullopt;
    }
    current = join(current, *variant);
  }
  return current;
}

// Opens a regular file for reading; -1 with errno set otherwise. Opened
// non-blocking, so that a FIFO cannot stall the open; for a regular file
// the flag changes nothing.
int open_regular(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after the close, which may change errno. Being neither ENOENT nor ENOTDIR, it keeps
    // open_read from searching for a case variant of something that is there but is not a plain
    // file.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

FileId id_of(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

// The entry and the name are each read on their own and joined with '/':
// a folder's last byte never pairs with a separator the join puts there,
// whatever either is written in.
std::string search_path_entry_join(std::string_view entry, std::string_view name) {
  return native_path(entry) + "/" + native_path(name);
}

// Chooses the name an output goes to; nullopt means that the name is ambiguous, not that it is
// absent. `found` describes what stands at the target now, or is all zero when nothing does:
// OutputFile::create reads st_mode == 0 as a new file.
std::optional<std::string> output_path(std::string_view dos_path, DirectoryCache* cache, struct stat& found) {
  found = {};
  const std::string path = native_path(dos_path);
  const auto slash = path.rfind('/');
  // `dir` keeps its trailing slash, so that dir + name is right in each case: "out/a.txt" splits
  // into "out/" and "a.txt", and a bare "a.txt" into "" and "a.txt".
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash != std::string::npos && slash != 0 && !exists(path.substr(0, slash))) {
    // Without a match `dir` stays as spelled, and opening the target reports the failure. No cache
    // is passed, so a folder absent now is not noted as missing.
    if (const auto resolved = resolve_existing(path.substr(0, slash), nullptr)) dir = *resolved + "/";
  }
  const auto looked_at = [&](std::string target) {
    // lstat describes a symlink itself, which is what a commit replaces, not the file it points
    // to.
    if (::lstat(target.c_str(), &found) != 0) found = {};
    return target;
  };
  if (name.empty() || name == "." || name == "..") return looked_at(dir + name);
  if (::lstat((dir + name).c_str(), &found) == 0) return dir + name;
  found = {};
  if (cache != nullptr) {
    const auto variants = cache->variants(dir, name);
    // With "A.TXT" and "a.txt" in the folder, "A.txt" could mean either, so neither is picked.
    if (variants.count > 1) return std::nullopt;
    if (variants.count == 0) return dir + name;
    return looked_at(dir + variants.first);
  }
  std::optional<std::string> variant;
  for (const auto& entry : sorted_listing(dir)) {
    if (!equal_ignoring_case(entry, name)) continue;
    // A second match makes the name ambiguous, as a count above 1 does with the cache.
    if (variant) return std::nullopt;
    variant = entry;
  }
  if (!variant) return dir + name;
  return looked_at(dir + *variant);
}

std::optional<std::string> output_path(std::string_view dos_path, DirectoryCache* cache) {
  struct stat found {};
  return output_path(dos_path, cache, found);
}

// Reads the folder on first use and answers from memory afterwards, even when the folder could not
// be opened and the listing is empty. The key is the folder's string as given, so callers must
// spell a folder the same way to share a listing.
DirectoryCache::Listing& DirectoryCache::listing(const std::string& dir) {
  auto it = listings_.find(dir);
  if (it == listings_.end()) {
    Listing listing;
    for_each_entry(dir, [&](std::string_view entry) {
      Variants& variants = listing[folded(entry)];
      // Keeps the smallest name in byte order, the one first_variant would pick. Entries "b.txt"
      // and "B.TXT" share the key "B.TXT", with count 2 and first "B.TXT".
      if (variants.count++ == 0 || entry < variants.first) variants.first = entry;
    });
    it = listings_.emplace(dir, std::move(listing)).first;
  }
  return it->second;
}

// Returns one name even when several match: reading settles for the first, where output_path
// refuses.
std::optional<std::string> DirectoryCache::case_variant(const std::string& dir, std::string_view name) {
  const Listing& names = listing(dir);
  const auto found = names.find(folded(name));
  if (found == names.end()) return std::nullopt;
  return found->second.first;
}

DirectoryCache::Variants DirectoryCache::variants(const std::string& dir, std::string_view name) {
  const Listing& names = listing(dir);
  const auto found = names.find(folded(name));
  return found == names.end() ? Variants{} : found->second;
}

void DirectoryCache::note_created(const std::string& dir, std::string_view name) {
  const auto it = listings_.find(dir);
  // A folder not listed yet needs no update: its first listing will find the new file.
  if (it == listings_.end()) return;
  Variants& variants = it->second[folded(name)];
  // A nonzero count stays as it is, because output_path directs an output onto a single existing
  // variant, and replacing that adds no entry.
  if (variants.count == 0) variants = Variants{std::string(name), 1};
}

std::optional<File> File::open_read(std::string_view dos_path, DirectoryCache* cache) {
  const std::string path = native_path(dos_path);
  if (path.empty() || (cache != nullptr && cache->known_missing(path))) return std::nullopt;
  struct stat st {};
  int fd = open_regular(path, st);
  // Only a missing name or folder leads to the case search; a file that exists but may not be
  // opened is not swapped for a variant.
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    const auto found = resolve_existing(path, cache);
    if (found && *found != path) fd = open_regular(*found, st);
  }
  if (fd < 0) return std::nullopt;
  File file(fd, id_of(st), static_cast<std::uint64_t>(st.st_size));
  file.set_label(std::string(dos_path));
  return file;
}

// Takes over the handle even on failure, when it is closed here: the caller must not close it
// again. The kind of file is not checked.
std::optional<File> File::adopt(std::intptr_t handle) {
  const int fd = static_cast<int>(handle);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, id_of(st), static_cast<std::uint64_t>(st.st_size));
}

std::optional<FileId> File::existing_output(std::string_view path, DirectoryCache* cache) {
  const auto target = output_path(path, cache);
  struct stat st {};
  if (!target || ::lstat(target->c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

Refusal File::read_refusal(std::string_view path, DirectoryCache* cache) {
  const auto target = output_path(path, cache);
  struct stat st {};
  if (!target || ::stat(target->c_str(), &st) != 0) return errno == EACCES ? Refusal::Denied : Refusal::Unknown;
  if (S_ISDIR(st.st_mode)) return Refusal::Folder;
  if (!S_ISREG(st.st_mode)) return Refusal::NotPlainFile;
  const int fd = ::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // The file can be opened now, so this attempt gives no reason for the earlier failure.
  if (fd >= 0) {
    ::close(fd);
    return Refusal::Unknown;
  }
  return errno == EACCES || errno == EPERM ? Refusal::Denied : Refusal::Unknown;
}

std::optional<File> File::open_existing_output(std::string_view path, DirectoryCache* cache) {
  const auto target = output_path(path, cache);
  if (!target) return std::nullopt;
  // O_NOFOLLOW makes a symlink under this name fail to open, and O_NONBLOCK keeps a FIFO from
  // stalling the call before its type is checked.
  const int fd = ::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto file = adopt(fd);
  struct stat st {};
  // `file` must be tested first: where adopt failed, `fd` is already closed and fstat must not use
  // it.
  if (!file || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return file;
}

namespace {

// Fills `buffer` as far as the file goes, `read_some(at, n)` reading at most
// n bytes to buffer[at]: fewer bytes only at the end, nullopt on a failure.
template <typename ReadSome>
std::optional<std::size_t> read_fully(std::span<std::uint8_t> buffer, ReadSome read_some) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = read_some(done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure are in the buffer, but their count is lost to the caller.
      return std::nullopt;
    }
    // A short read alone does not end the loop: for a 10-byte buffer, reads of 6 and then 0 bytes
    // return 6.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::optional<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  return read_fully(buffer, [&](std::size_t at, std::size_t n) { return ::read(fd(), buffer.data() + at, n); });
}

// pread leaves the file's position alone, so this can be mixed with read without a seek back.
std::optional<std::size_t> File::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  return read_fully(buffer, [&](std::size_t at, std::size_t n) {
    return ::pread(fd(), buffer.data() + at, n, static_cast<off_t>(offset + at));
  });
}

bool File::write(std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      write_error_ = errno;
      return false;
    }
    // Zero bytes written counts as a full disk; retrying could loop forever.
    if (n == 0) {
      write_error_ = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::has_room(std::uint64_t size) const {
  if (size == 0) return true;
  struct statvfs fs {};
  // Where the free space cannot be learned the answer is yes, and the write itself reports a full
  // disk.
  if (::fstatvfs(fd(), &fs) != 0 || fs.f_frsize == 0) return true;
  // The blocks kept for the superuser count when the run is the superuser.
  static const bool superuser = ::geteuid() == 0;
  const std::uint64_t free_blocks = superuser ? fs.f_bfree : fs.f_bavail;
  // The size is rounded up to whole blocks: with 4096-byte blocks, 4097 bytes need (4097 + 4095) /
  // 4096 = 2.
  const bool room = free_blocks > 0 && free_blocks >= (size + fs.f_frsize - 1) / fs.f_frsize;
  if (!room) write_error_ = ENOSPC;
  return room;
}

bool File::seek(std::uint64_t offset) {
  return ::lseek(fd(), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

std::optional<std::uint64_t> File::position() const {
  const off_t at = ::lseek(fd(), 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> File::size() const {
  struct stat st {};
  if (::fstat(fd(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::close() {
  if (handle_ < 0) return true;
  // The handle is cleared before the close, so a later call returns true without closing a number
  // that may by then belong to another file. OutputFile::commit relies on this when it fails after
  // closing.
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  return ::close(fd) == 0;
}

}  // namespace korvex
