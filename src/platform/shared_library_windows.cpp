#include <windows.h>

#include <string>
#include <utility>

#include "platform/shared_library.h"

namespace korvex {

// The Windows program has its libraries linked in and exports their
// functions itself. No DLL is ever asked for: the search order would run
// whatever file of that name lies in the current folder or on PATH.
std::optional<SharedLibrary> SharedLibrary::open(const std::string&, int) {
  return SharedLibrary(reinterpret_cast<void*>(GetModuleHandleW(nullptr)));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary::~SharedLibrary() = default;

void* SharedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace korvex
