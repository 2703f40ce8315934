#include "platform/output_file.h"
#include "platform/in_flight.h"
#include "platform/posix_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace korvex {
namespace {

extern "C" void remove_in_flight_and_die(int signal_number) {
  for_each_in_flight([](const char* path) { ::unlink(path); });
  // The handler was reset to the default: the signal ends the run as it
  // would have, once the handler returns.
  ::raise(signal_number);
}

// The extended attribute that holds a file's access ACL on Linux; other
// systems keep none under this name, and the file keeps its mode alone.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The access ACL of the file at `path` when it is still the file `seen`
// (the name is not followed: a symlink has none): empty where it has none,
// where its file system keeps none, or where the name now holds another
// file; nullopt, with errno, where the system cannot read it.
std::optional<std::string> access_acl_of(const std::string& path, const struct stat& seen) {
  std::string acl(256, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t got = ::lgetxattr(path.c_str(), kAccessAcl, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      struct stat now {};
      if (::lstat(path.c_str(), &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino) return std::string();
      return acl;
    }
    if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOENT) return std::string();
    if (errno != ERANGE) return std::nullopt;
    acl.resize(acl.size() * 8);
  }
  errno = ERANGE;
  return std::nullopt;
}

// The folder that holds `target`.
std::string folder_of(const std::string& target) {
  const auto slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// Whether the folder is append-only or immutable (Linux): nothing made in
// it could be renamed or removed, and a temporary would stay.
bool folder_locked(const std::string& folder) {
#ifdef __linux__
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
  ::close(fd);
  return locked;
#else
  (void)folder;
  return false;
#endif
}

// Flushes the folder's entries (the rename) to the disk. A folder that
// cannot be opened for it (search-only) or a file system that flushes no
// folders is passed; false, with errno, where the flush fails.
bool flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EROFS;
  const int code = errno;
  ::close(fd);
  errno = code;
  return flushed;
}

// The permissions of the owning group's entry of an ACL as the system
// stores it (a version word, then entries of a tag, permissions and an
// id), as group bits of a mode; nullopt when there is none. The mode's own
// group bits are the ACL's mask, which may grant more.
std::optional<mode_t> acl_group_bits(const std::string& acl) {
  constexpr std::uint16_t kGroupObject = 0x04;
  constexpr std::size_t kHeader = 4, kEntry = 8;
  for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(acl[at + k])); };
    const unsigned tag = byte(0) | byte(1) << 8;
    const unsigned permissions = byte(2) | byte(3) << 8;
    if (tag == kGroupObject) return static_cast<mode_t>((permissions & 7) << 3);
  }
  return std::nullopt;
}

// Why the last create or commit failed.
Refusal last_refusal_seen = Refusal::Unknown;

}  // namespace

Refusal refusal_of_error(int code) {
  switch (code) {
    case EACCES:
    case EPERM: return Refusal::Denied;
    case EISDIR: return Refusal::Folder;
    case EROFS: return Refusal::ReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT: return Refusal::NoSpace;
    case EIO: return Refusal::InputOutput;
    case ENOENT: return Refusal::NoFolder;
    case ENOTDIR: return Refusal::NotAFolder;
    case EFBIG: return Refusal::TooLarge;
    default: return Refusal::Unknown;
  }
}

namespace {

Refusal refusal_of(int code) { return refusal_of_error(code); }

mode_t process_umask() {
  static const mode_t mask = [] {
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
  }();
  return mask;
}

}  // namespace

Refusal OutputFile::last_refusal() { return last_refusal_seen; }

std::optional<OutputFile> OutputFile::create(std::string_view path, DirectoryCache* cache) {
  last_refusal_seen = Refusal::Unknown;
  struct stat existing {};
  const auto found = output_path(path, cache, existing);
  if (!found) return std::nullopt;
  const std::string& target = *found;
  const bool exists = existing.st_mode != 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    last_refusal_seen = S_ISDIR(existing.st_mode) ? Refusal::Folder : Refusal::NotPlainFile;
    return std::nullopt;
  }
  if (folder_locked(folder_of(target))) {
    last_refusal_seen = Refusal::FolderLocked;
    return std::nullopt;
  }
  // A file whose ACL cannot be read is not replaced: the new one could
  // not be given the same rights.
  std::string access_acl;
  if (exists && S_ISREG(existing.st_mode)) {
    auto acl = access_acl_of(target, existing);
    if (!acl) {
      last_refusal_seen = errno == EIO ? Refusal::InputOutput : Refusal::AclUnreadable;
      return std::nullopt;
    }
    access_acl = std::move(*acl);
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name(target, attempt);
    const int slot = register_in_flight(temporary);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int code = errno;
      unregister_in_flight(slot);
      if (code == EEXIST) continue;
      last_refusal_seen = refusal_of(code);
      return std::nullopt;
    }
    auto file = File::adopt(fd);
    if (!file) {
      ::unlink(temporary.c_str());
      unregister_in_flight(slot);
      return std::nullopt;
    }
    OutputFile out(std::move(*file), temporary, target, slot);
    out.cache_ = cache;
    if (exists) out.replaced_ = FileId{static_cast<std::uint64_t>(existing.st_dev), static_cast<std::uint64_t>(existing.st_ino)};
    // The new file gets the older one's owner, permission bits and ACL,
    // set once the data are written; never set-user-ID or set-group-ID.
    if (exists && S_ISREG(existing.st_mode)) {
      out.mode_ = existing.st_mode & 07777 & ~(S_ISUID | S_ISGID);
      out.owner_ = Owner{static_cast<unsigned>(existing.st_uid), static_cast<unsigned>(existing.st_gid)};
      out.access_acl_ = access_acl;
    }
    return out;
  }
  return std::nullopt;
}

void OutputFile::discard() {
  if (temporary_.empty()) return;
  file_.close();
  ::unlink(temporary_.c_str());
  forget_temporary();
}

namespace {

// Gives the new file the older one's owner and group where the process
// may, and returns the permission bits it may then safely take: without the
// older group only the group bits a new file gets. `group_kept` says
// whether the new file has the older group.
mode_t take_owner(int fd, uid_t user, gid_t group, mode_t mode, bool& group_kept) {
  struct stat now {};
  bool same_user = false, same_group = false;
  if (::fstat(fd, &now) == 0) {
    same_user = now.st_uid == user;
    same_group = now.st_gid == group;
  }
  if (!same_user || !same_group) {
    if (::fchown(fd, user, group) == 0) {
      same_group = true;
    } else if (!same_group && ::fchown(fd, static_cast<uid_t>(-1), group) == 0) {
      same_group = true;
    }
  }
  group_kept = same_group;
  if (!same_group) mode = (mode & ~S_IRWXG) | (0666 & ~process_umask() & S_IRWXG);
  return mode;
}

}  // namespace

bool OutputFile::commit(std::optional<File>* keep) {
  const auto fail = [&] {
    last_refusal_seen = refusal_of(errno);
    discard();
    return false;
  };
  // A replaced file's rights go to the new one exactly: its mode whatever
  // the umask, and its access ACL or, where it had none, none (the
  // temporary may have inherited the folder's default ACL). A new file
  // keeps what any new file in the folder gets.
  if (mode_) {
    mode_t wanted = static_cast<mode_t>(*mode_);
    bool group_kept = true;
    if (owner_) wanted = take_owner(file_.fd(), owner_->user, owner_->group, wanted, group_kept);
    // The ACL's entries name the older group's rights: under another group
    // they would grant them to it.
    if (!group_kept) access_acl_.clear();
    // Where the ACL cannot be set (a file system without them), the owning
    // group's entry gives the group bits: the mode's are the ACL's mask,
    // which grants what its named entries have.
    if (const auto group_bits = access_acl_.empty() ? std::nullopt : acl_group_bits(access_acl_)) {
      wanted = (wanted & ~S_IRWXG) | *group_bits;
    }
    if (access_acl_.empty() && ::fremovexattr(file_.fd(), kAccessAcl) != 0 && errno != ENODATA &&
        errno != ENOTSUP && errno != EOPNOTSUPP) {
      return fail();
    }
    if (::fchmod(file_.fd(), wanted) != 0) return fail();
    // Setting the ACL makes the mode's group bits its mask again.
    if (!access_acl_.empty() && ::fsetxattr(file_.fd(), kAccessAcl, access_acl_.data(), access_acl_.size(), 0) != 0 &&
        errno != ENOTSUP && errno != EOPNOTSUPP) {
      return fail();
    }
  }
  // The data reach the disk before the name does: a power cut after the
  // rename finds the new bytes, not an empty file, on file systems that do
  // not order the two (FAT, exFAT, XFS, ext4 without auto_da_alloc).
  if (::fsync(file_.fd()) != 0) return fail();
  // A second descriptor keeps the file, and so its inode number, alive
  // after the close: no file another run puts there later can share it.
  std::optional<File> held;
  if (keep != nullptr) {
    const int copy = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 3);
    if (copy >= 0) held = File(copy, file_.id(), 0);
  }
  if (!file_.close() || ::rename(temporary_.c_str(), target_.c_str()) != 0) return fail();
  forget_temporary();
  // And the rename reaches it before the run goes on. Where this flush
  // fails, the new file is in place but may not survive a power cut: the
  // run fails with the reason.
  if (!flush_folder(folder_of(target_))) {
    last_refusal_seen = refusal_of(errno);
    return false;
  }
  if (keep != nullptr) *keep = std::move(held);
  if (cache_ != nullptr) {
    const auto slash = target_.rfind('/');
    cache_->note_created(slash == std::string::npos ? "" : target_.substr(0, slash + 1),
                         slash == std::string::npos ? target_ : target_.substr(slash + 1));
  }
  return true;
}

void remove_partial_outputs_on_signals() {
  // A file grown past the size limit (ulimit -f) is a failed write like a
  // full disk: the write reports EFBIG, and the run ends with its error line.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_in_flight_and_die;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

bool ensure_standard_descriptors() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) ::close(null);
  }
  return stdout_closed;
}

}  // namespace korvex
