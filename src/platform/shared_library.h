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

// The functions of library `name` (version `version`), looked up once a
// process when first asked for: `bind_all(library, functions)` binds them.
// nullptr when the library is not installed or lacks one of them.
template <typename Functions, typename BindAll>
const Functions* library_functions(const char* name, int version, BindAll bind_all) {
  static const std::optional<SharedLibrary> library = SharedLibrary::open(name, version);
  static const std::optional<Functions> functions = [&]() -> std::optional<Functions> {
    Functions f;
    if (!library || !bind_all(*library, f)) return std::nullopt;
    return f;
  }();
  return functions ? &*functions : nullptr;
}

}  // namespace korvex
