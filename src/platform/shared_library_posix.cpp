#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace korvex {

std::optional<SharedLibrary> SharedLibrary::open(const std::string& name, int version) {
  const std::string file = "lib" + name + ".so." + std::to_string(version);
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  return SharedLibrary(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

// The library stays loaded for the rest of the process: codecs it pulled in
// may still hold state that their own exit handlers expect to find.
SharedLibrary::~SharedLibrary() = default;

void* SharedLibrary::symbol(const char* name) const { return handle_ == nullptr ? nullptr : ::dlsym(handle_, name); }

}  // namespace korvex
