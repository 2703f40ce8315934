// A shared library loaded at run time, so that a run that never meets its
// kind of file never pays for loading it.
#pragma once

#include <optional>
#include <string>

namespace korvex {

class SharedLibrary {
 public:
  // Version `version` of library `name` as the system names it
  // ("libNAME.so.VERSION"); nullopt when it cannot be loaded. On Windows the
  // program itself, which has the library linked in and exports its
  // functions: no DLL is loaded from the search order.
  static std::optional<SharedLibrary> open(const std::string& name, int version);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of a symbol, or nullptr.
  void* symbol(const char* name) const;
  // Points `function` at the symbol `name`; false when there is none.
  template <typename Function>
  bool bind(const char* name, Function& function) const {
    function = reinterpret_cast<Function>(symbol(name));
    return function != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace korvex
