// Outputs on Windows: the temporary is created hidden with CREATE_NEW beside
// the target, flushed, and moved onto it with MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH),
// which replaces the older file in one step; it then takes the attributes
// of the file it replaced (Hidden included), or normal ones. Ctrl-C,
// Ctrl-Break and the closing of the console window remove the temporaries
// in flight: they are open for deletion while they are written. A target
// that another program holds open for a moment (a player, a virus scanner)
// is tried again for a short while before the commit fails.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/in_flight.h"
#include "platform/output_file.h"
#include "platform/windows_names.h"

namespace korvex {
namespace {

// Ctrl-C, Ctrl-Break, a closed window, a logoff or a shutdown: the
// temporaries go, and the run ends as console programs end on Ctrl-C, with
// STATUS_CONTROL_C_EXIT (which Wine's own handler does not give).
BOOL WINAPI remove_in_flight(DWORD) {
  for_each_in_flight([](const char* path) { DeleteFileW(windows_name(path).c_str()); });
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

Refusal OutputFile::last_refusal() { return Refusal::Unknown; }
Refusal refusal_of_error(int) { return Refusal::Unknown; }


std::optional<OutputFile> OutputFile::create(std::string_view path, DirectoryCache*) {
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
  // What the new file keeps of the older one's attributes.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD final_attributes =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name(target, attempt);
    const int slot = register_in_flight(temporary);
    const HANDLE handle = CreateFileW(windows_name(temporary).c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN, nullptr);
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
    out.mode_ = final_attributes;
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

namespace {

// Whether a failed replace may be another program holding the target.
bool held_by_another_program(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

bool OutputFile::commit(std::optional<File>*) {
  const std::wstring temporary = windows_name(temporary_);
  const std::wstring target = windows_name(target_);
  // The data reach the disk before the name does, and the move is written
  // through before it returns: a power cut finds the older file or the
  // whole new one.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(file_.handle_)) || !file_.close() ||
      !SetFileAttributesW(temporary.c_str(), mode_.value_or(FILE_ATTRIBUTE_NORMAL))) {
    discard();
    return false;
  }
  // About two seconds in all, in steps that grow from 10 ms.
  bool moved = false;
  for (DWORD wait = 10, waited = 0; !moved; waited += wait, wait = std::min<DWORD>(wait * 2, 250)) {
    moved = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (moved || waited >= 2000 || !held_by_another_program(GetLastError())) break;
    Sleep(wait);
  }
  if (!moved) {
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
