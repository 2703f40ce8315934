// Files on Windows: binary, never inherited by child processes, 64-bit
// offsets and sizes, and the identity of a file taken from its volume's
// serial number and its file index. The file system ignores letter case
// itself, so no case variant is ever looked for.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/characters.h"
#include "platform/file.h"
#include "platform/windows_names.h"

namespace korvex {
namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Lets others read, write, rename or delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Facts {
  FileId id;
  std::uint64_t size = 0;
  bool directory = false;
};

std::optional<Facts> facts_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // Size and index come in 32-bit halves; the high one is widened before the shift, as shifting a
  // 32-bit value by 32 is undefined. High 1 and low 5 make 4294967301.
  Facts facts;
  facts.id = FileId{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return facts;
}

// The folder part of a path, up to its last separator.
std::string_view folder_of(std::string_view path) {
  const auto at = last_separator(path);
  return at == std::string_view::npos ? std::string_view() : path.substr(0, at);
}

}  // namespace

namespace {

// A path that is MAX_PATH long or longer, made whole and given the long
// form (\\?\ in front), which the calls take up to 32,767 characters long;
// the manifest declares the program long-path aware as well.
std::wstring with_long_form(std::wstring wide) {
  // Already in the long form, which a second prefix would spoil.
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // With no buffer the call returns the length including the terminator: a full path of 259
  // characters needs 260, which is MAX_PATH, and gets the prefix. A failure returns 0 and so
  // leaves the name unchanged.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed < MAX_PATH) return wide;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // On success the second call counts without the terminator, so `got` is below `needed`;
  // otherwise the call failed or the full path has grown in between, and the name is left as it
  // was.
  if (got == 0 || got >= needed) return wide;
  full.resize(got);
  // A network path loses its two leading backslashes: \\server\share\x becomes
  // \\?\UNC\server\share\x.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring windows_name(std::string_view bytes) {
  std::string path(bytes);
  // Needed for the long form, in which Windows no longer turns slashes into backslashes.
  std::replace(path.begin(), path.end(), '/', '\\');
  // The choice holds for the whole path: one stretch that is not UTF-8 sends all of it through
  // code page 932.
  const UINT code_page = is_valid_utf8(path) ? CP_UTF8 : 932;
  // The first call only measures. The length is passed explicitly, so no terminator is counted,
  // and an empty path gives 0 and an empty name.
  const int n = MultiByteToWideChar(code_page, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  return with_long_form(std::move(wide));
}

std::string utf8_of(std::wstring_view wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string search_path_entry_join(std::string_view entry, std::string_view name) {
  // Drops a pair of quotes around the entry; the size test keeps a lone quote from counting as
  // both ends.
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
  const bool ascii_entry = std::all_of(entry.begin(), entry.end(), [](char c) { return (c & 0x80) == 0; });
  // windows_name later picks one encoding for the joined path. If the entry has non-ASCII bytes
  // and the name is not UTF-8, joining them raw would make a UTF-8 entry be read as code page 932
  // too, so the name is converted first. An ASCII entry reads the same either way.
  const std::string joined_name = ascii_entry || is_valid_utf8(name) ? std::string(name) : utf8_of(windows_name(name));
  return std::string(entry) + "\\" + joined_name;
}

// Windows matches names without regard to case itself.
std::optional<std::string> output_path(std::string_view path, DirectoryCache*) { return std::string(path); }

std::optional<std::string> DirectoryCache::case_variant(const std::string&, std::string_view) { return std::nullopt; }

DirectoryCache::Variants DirectoryCache::variants(const std::string&, std::string_view) { return {}; }

void DirectoryCache::note_created(const std::string&, std::string_view) {}

std::optional<File> File::open_read(std::string_view path, DirectoryCache* cache) {
  if (path.empty() || (cache != nullptr && cache->known_missing(path))) return std::nullopt;
  const HANDLE handle = CreateFileW(windows_name(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Only a missing folder is noted, not a file missing from an existing folder. The error code
    // is read before other system calls can replace it.
    if (cache != nullptr && GetLastError() == ERROR_PATH_NOT_FOUND && !folder_of(path).empty()) {
      cache->note_missing(std::string(folder_of(path)));
    }
    return std::nullopt;
  }
  // Asked of the open handle, not of the path, so the facts belong to the very file that will be
  // read.
  const auto facts = facts_of(handle);
  // Only plain files on a disk: no console, pipe or device.
  if (!facts || facts->directory || GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return std::nullopt;
  }
  File file(reinterpret_cast<std::intptr_t>(handle), facts->id, facts->size);
  file.set_label(std::string(path));
  return file;
}

// Takes over the handle: it is closed here on failure. Unlike open_read, it does not test for a
// directory or a disk file.
std::optional<File> File::adopt(std::intptr_t handle) {
  const auto facts = facts_of(as_handle(handle));
  if (!facts) {
    CloseHandle(as_handle(handle));
    return std::nullopt;
  }
  return File(handle, facts->id, facts->size);
}

std::optional<FileId> File::existing_output(std::string_view path, DirectoryCache*) {
  // Asks for no read or write access, since only the identity is wanted. The flags open a link
  // itself instead of its target, and allow a directory to be opened.
  const HANDLE handle = CreateFileW(windows_name(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto facts = facts_of(handle);
  CloseHandle(handle);
  if (!facts) return std::nullopt;
  return facts->id;
}

// Windows says its reasons in its own words: none is told apart here.
Refusal File::read_refusal(std::string_view, DirectoryCache*) { return Refusal::Unknown; }

std::optional<File> File::open_existing_output(std::string_view path, DirectoryCache*) {
  // Without the backup flag a directory normally fails to open here; the check below covers what
  // does open.
  const HANDLE handle = CreateFileW(windows_name(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto facts = facts_of(handle);
  if (!facts || facts->directory || GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return std::nullopt;
  }
  return File(reinterpret_cast<std::intptr_t>(handle), facts->id, facts->size);
}

std::optional<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    // ReadFile counts in 32 bits, so a large buffer is read in pieces of at most 1 GiB: 2.5 GiB
    // takes calls for 1, 1 and 0.5.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), buffer.data() + done, want, &got, nullptr)) return std::nullopt;
    // A successful read of 0 bytes is the end of the file, and what was read so far is returned.
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool File::write(std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    DWORD put = 0;
    // Success with nothing written is also a failure, as the loop would otherwise not advance.
    if (!WriteFile(as_handle(handle_), data.data() + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// Windows gives no free space for an open handle; the write reports it.
bool File::has_room(std::uint64_t) const { return true; }

// The position moves on Windows; no caller relies on it after this.
std::optional<std::size_t> File::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  // A synchronous ReadFile at an offset moves the file's position too: it
  // is put back, so that the file reads on where it was.
  LARGE_INTEGER zero{}, place{};
  if (!SetFilePointerEx(as_handle(handle_), zero, &place, FILE_CURRENT)) return std::nullopt;
  struct PutBack {
    HANDLE handle;
    LARGE_INTEGER place;
    ~PutBack() { SetFilePointerEx(handle, place, nullptr, FILE_BEGIN); }
  } put_back{as_handle(handle_), place};
  std::size_t done = 0;
  while (done < buffer.size()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), buffer.data() + done, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool File::seek(std::uint64_t offset) {
  // The system takes a signed offset, and a larger value would turn negative in the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(as_handle(handle_), at, nullptr, FILE_BEGIN) != 0;
}

std::optional<std::uint64_t> File::position() const {
  // Moving by zero from the current place changes nothing and reports the position.
  LARGE_INTEGER zero{}, at{};
  if (!SetFilePointerEx(as_handle(handle_), zero, &at, FILE_CURRENT)) return std::nullopt;
  return static_cast<std::uint64_t>(at.QuadPart);
}

std::optional<std::uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(as_handle(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool File::close() {
  // Compares with -1 itself, which is also INVALID_HANDLE_VALUE, and handle_ is set to it before
  // the close so that a second call does nothing.
  if (handle_ == -1) return true;
  const HANDLE handle = as_handle(std::exchange(handle_, -1));
  return CloseHandle(handle) != 0;
}

}  // namespace korvex
