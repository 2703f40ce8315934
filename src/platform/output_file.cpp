/*
 * Writes each output under a hidden temporary name and renames it onto its target at commit.
 * create() records the name in a fixed table, opens the file and builds an OutputFile that owns
 * both the file and its table slot. commit() or discard() ends that ownership, and an empty
 * temporary_ marks that it has ended. The signal handler reads the same table, so an interrupted
 * run cleans up only if remove_partial_outputs_on_signals() ran before.
 */
#include "platform/output_file.h"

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

// The temporaries in flight, for the signal handler: fixed storage, since
// a handler can neither allocate nor take a lock.
struct InFlight {
  std::atomic<bool> used{false};
  std::array<char, 4096> path{};
};
std::array<InFlight, 8> g_in_flight;

// Returns the slot taken, or -1 when the path and its closing NUL do not fit (4095 bytes is the
// longest that does) or no slot is free. create() carries on with -1; the handler then does not
// know that file.
int register_in_flight(const std::string& path) {
  if (path.size() >= InFlight{}.path.size()) return -1;
  for (std::size_t i = 0; i < g_in_flight.size(); ++i) {
    auto& slot = g_in_flight[i];
    if (slot.used.load()) continue;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    // Set last, so that the handler never reads a half-copied path.
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void unregister_in_flight(int slot) {
  if (slot >= 0) g_in_flight[static_cast<std::size_t>(slot)].used.store(false);
}

extern "C" void remove_in_flight_and_die(int signal_number) {
  for (auto& slot : g_in_flight) {
    if (slot.used.load()) ::unlink(slot.path.data());
  }
  // The handler was reset to the default: the signal ends the run as it
  // would have, once the handler returns.
  ::raise(signal_number);
}

// A name for the temporary that says what it is and what it will become.
std::string temporary_name(const std::string& target, unsigned attempt) {
  // For "out/a.bin", dir is "out/" and name is "a.bin", which gives "out/.a.bin.korvex-partial-"
  // and six base-36 digits. rename() needs both names on one file system, hence the target's own
  // folder.
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const auto pid = static_cast<unsigned long>(::getpid());
  auto seed = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (pid << 20) ^
              (attempt * 2654435761UL);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kDigits[seed % 36]);
    seed /= 36;
  }
  return dir + "." + name + ".korvex-partial-" + suffix;
}

mode_t process_umask() {
  static const mode_t mask = [] {
    // umask() reports the mask only by replacing it, so it is zero for a moment and then put back.
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
  }();
  return mask;
}

}  // namespace

std::optional<OutputFile> OutputFile::create(std::string_view path) {
  const std::string target = output_path(path);
  struct stat existing {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) return std::nullopt;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name(target, attempt);
    // Registered before the open, so that a signal arriving just after the file appears already
    // finds its name.
    const int slot = register_in_flight(temporary);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      unregister_in_flight(slot);
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // The new file gets the older one's permission bits.
    if (exists && S_ISREG(existing.st_mode) && (existing.st_mode & 07777) != (0666 & ~process_umask())) {
      ::fchmod(fd, existing.st_mode & 07777);
    }
    auto file = File::adopt(fd);
    if (!file) {
      ::unlink(temporary.c_str());
      unregister_in_flight(slot);
      return std::nullopt;
    }
    OutputFile out(std::move(*file), temporary, target, slot);
    if (exists) out.replaced_ = FileId{static_cast<std::uint64_t>(existing.st_dev), static_cast<std::uint64_t>(existing.st_ino)};
    return out;
  }
  return std::nullopt;
}

OutputFile::OutputFile(File file, std::string temporary, std::string target, int slot)
    : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)), slot_(slot) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      slot_(std::exchange(other.slot_, -1)),
      replaced_(other.replaced_) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (temporary_.empty()) return;
  file_.close();
  ::unlink(temporary_.c_str());
  // Comes after the unlink, so that a signal between the two still finds the name.
  unregister_in_flight(slot_);
  temporary_.clear();
  slot_ = -1;
}

bool OutputFile::commit() {
  // A close can report a write that failed late, so the rename is tried only when it succeeds.
  if (!file_.close() || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  unregister_in_flight(slot_);
  temporary_.clear();
  slot_ = -1;
  return true;
}

void remove_partial_outputs_on_signals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_in_flight_and_die;
    action.sa_flags = SA_RESETHAND;
    // Blocks other signals while the handler runs; the one it raises stays pending until it
    // returns.
    sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

void ensure_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) ::close(null);
  }
}

}  // namespace korvex
