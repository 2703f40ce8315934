#include "platform/output_file.h"
#include "platform/in_flight.h"
#include "platform/posix_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <utility>

namespace korvex {
namespace {

extern "C" void remove_in_flight_and_die(int signal_number) {
  for_each_in_flight([](const char* path) { ::unlink(path); });
  // The handler was reset to the default: the signal ends the run as it
  // would have, once the handler returns.
  ::raise(signal_number);
}

mode_t process_umask() {
  static const mode_t mask = [] {
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
  }();
  return mask;
}

}  // namespace

std::optional<OutputFile> OutputFile::create(std::string_view path, DirectoryCache* cache) {
  struct stat existing {};
  const auto found = output_path(path, cache, existing);
  if (!found) return std::nullopt;
  const std::string& target = *found;
  const bool exists = existing.st_mode != 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) return std::nullopt;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name(target, attempt);
    const int slot = register_in_flight(temporary);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      unregister_in_flight(slot);
      if (errno == EEXIST) continue;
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
    // The new file gets the older one's owner and permission bits, set once
    // the data are written: a write clears the set-user-ID and set-group-ID
    // bits.
    if (exists && S_ISREG(existing.st_mode)) {
      if ((existing.st_mode & 07777) != (0666 & ~process_umask())) out.mode_ = existing.st_mode & 07777;
      out.owner_ = Owner{static_cast<unsigned>(existing.st_uid), static_cast<unsigned>(existing.st_gid)};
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
// older owner no set-user-ID, without the older group no set-group-ID and
// only the group bits a new file gets.
mode_t take_owner(int fd, uid_t user, gid_t group, mode_t mode) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return mode & ~(S_ISUID | S_ISGID);
  bool same_user = now.st_uid == user;
  bool same_group = now.st_gid == group;
  if (!same_user || !same_group) {
    if (::fchown(fd, user, group) == 0) {
      same_user = same_group = true;
    } else if (!same_group && ::fchown(fd, static_cast<uid_t>(-1), group) == 0) {
      same_group = true;
    }
  }
  if (!same_user) mode &= ~S_ISUID;
  if (!same_group) mode = (mode & ~(S_ISGID | S_IRWXG)) | (0666 & ~process_umask() & S_IRWXG);
  return mode;
}

}  // namespace

bool OutputFile::commit(std::optional<File>* keep) {
  if (owner_) {
    const mode_t wanted = mode_ ? static_cast<mode_t>(*mode_) : (0666 & ~process_umask());
    const mode_t safe = take_owner(file_.fd(), owner_->user, owner_->group, wanted);
    if (safe != (0666 & ~process_umask())) mode_ = safe;
    else mode_.reset();
  }
  if (mode_ && ::fchmod(file_.fd(), *mode_) != 0) {
    discard();
    return false;
  }
  // A second descriptor keeps the file, and so its inode number, alive
  // after the close: no file another run puts there later can share it.
  std::optional<File> held;
  if (keep != nullptr) {
    const int copy = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 3);
    if (copy >= 0) held = File(copy, file_.id(), 0);
  }
  if (!file_.close() || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  forget_temporary();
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
