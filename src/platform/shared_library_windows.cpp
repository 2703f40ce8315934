#include <windows.h>

#include <string>
#include <utility>

#include "platform/shared_library.h"

namespace korvex {

std::optional<SharedLibrary> SharedLibrary::open(const std::string& name, int version) {
  const std::wstring file = L"lib" + std::wstring(name.begin(), name.end()) + L"-" + std::to_wstring(version) + L".dll";
  HMODULE module = LoadLibraryW(file.c_str());
  if (module != nullptr) return SharedLibrary(reinterpret_cast<void*>(module));
  // A program that has the library linked in exports its functions itself.
  return SharedLibrary(reinterpret_cast<void*>(GetModuleHandleW(nullptr)));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary::~SharedLibrary() = default;

void* SharedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace korvex
