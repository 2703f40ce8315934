// Preloaded into korvex by the tests (LD_PRELOAD) to make chosen system
// calls fail as a failing disk or a file system without ACLs would.
// KORVEX_TEST_FAIL lists "call=errno" or "call=errno@n" entries, comma
// separated: every call of `call`, or only its n-th (from 1), fails with
// that errno. The calls: fsync, lgetxattr, fsetxattr, fremovexattr.
#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum Call { kFsync, kLgetxattr, kFsetxattr, kFremovexattr, kCalls };
constexpr const char* kNames[kCalls] = {"fsync", "lgetxattr", "fsetxattr", "fremovexattr"};
int counts[kCalls] = {};

// The errno this call is to fail with, or 0.
int failure(Call call) {
  const int count = ++counts[call];
  const char* calls = std::getenv("KORVEX_TEST_FAIL");
  if (calls == nullptr) return 0;
  const std::size_t name_length = std::strlen(kNames[call]);
  for (const char* at = calls; *at != '\0';) {
    if (std::strncmp(at, kNames[call], name_length) == 0 && at[name_length] == '=') {
      char* end = nullptr;
      const long code = std::strtol(at + name_length + 1, &end, 10);
      const long nth = *end == '@' ? std::strtol(end + 1, nullptr, 10) : 0;
      if (nth == 0 || nth == count) return static_cast<int>(code);
    }
    const char* comma = std::strchr(at, ',');
    if (comma == nullptr) break;
    at = comma + 1;
  }
  return 0;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  if (const int code = failure(kFsync)) {
    errno = code;
    return -1;
  }
  return real<int (*)(int)>("fsync")(fd);
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) {
  if (const int code = failure(kLgetxattr)) {
    errno = code;
    return -1;
  }
  return real<ssize_t (*)(const char*, const char*, void*, size_t)>("lgetxattr")(path, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (const int code = failure(kFsetxattr)) {
    errno = code;
    return -1;
  }
  return real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) {
  if (const int code = failure(kFremovexattr)) {
    errno = code;
    return -1;
  }
  return real<int (*)(int, const char*)>("fremovexattr")(fd, name);
}

}  // extern "C"
