// Outputs on Windows: the temporary is created with CREATE_NEW beside the
// target and moved onto it with MoveFileExW(MOVEFILE_REPLACE_EXISTING),
// which replaces the older file in one step. Ctrl-C, Ctrl-Break and the
// closing of the console window remove the temporaries in flight.
#include <windows.h>

#include <utility>

#include "platform/in_flight.h"
#include "platform/output_file.h"
#include "platform/windows_names.h"

namespace korvex {
namespace {

BOOL WINAPI remove_in_flight(DWORD) {
  for_each_in_flight([](const char* path) { DeleteFileW(windows_name(path).c_str()); });
  return FALSE;  // and then the run ends as it would have
}

}  // namespace

std::optional<OutputFile> OutputFile::create(std::string_view path) {
  const std::string target(path);
  const std::wstring wide_target = windows_name(target);
  const DWORD attributes = GetFileAttributesW(wide_target.c_str());
  std::optional<FileId> replaced;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A folder, a read-only file or a device cannot take the output.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return std::nullopt;
    const HANDLE handle = CreateFileW(wide_target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
      CloseHandle(handle);
      if (!disk) return std::nullopt;
    }
    replaced = File::existing_output(target);
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name(target, attempt);
    const int slot = register_in_flight(temporary);
    const HANDLE handle = CreateFileW(windows_name(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      unregister_in_flight(slot);
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    auto file = File::adopt(reinterpret_cast<std::intptr_t>(handle));
    if (!file) {
      DeleteFileW(windows_name(temporary).c_str());
      unregister_in_flight(slot);
      return std::nullopt;
    }
    OutputFile out(std::move(*file), temporary, target, slot);
    out.replaced_ = replaced;
    return out;
  }
  return std::nullopt;
}

void OutputFile::discard() {
  if (temporary_.empty()) return;
  file_.close();
  DeleteFileW(windows_name(temporary_).c_str());
  forget_temporary();
}

bool OutputFile::commit(std::optional<File>*) {
  if (!file_.close() ||
      !MoveFileExW(windows_name(temporary_).c_str(), windows_name(target_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    discard();
    return false;
  }
  forget_temporary();
  return true;
}

void remove_partial_outputs_on_signals() { SetConsoleCtrlHandler(remove_in_flight, TRUE); }

// The standard handles of a Windows process are never taken by a file it
// opens: nothing to do.
bool ensure_standard_descriptors() { return false; }

}  // namespace korvex
