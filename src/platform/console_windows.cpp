// Standard output on Windows. Redirected (a file, a pipe) it takes the
// bytes exactly as on any system. A console window is given text instead,
// written with WriteConsoleW so that Japanese shows whatever the console's
// code page: the tool's texts decoded from the console's charset, each
// name by the rule for names (UTF-8 when valid, Shift-JIS otherwise); the
// colour escapes are understood by the console (virtual-terminal mode) or
// turned into text attributes where it has none.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/characters.h"
#include "platform/console.h"

namespace korvex {
namespace {

HANDLE standard_output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

std::wstring decoded(std::string_view bytes, UINT code_page) {
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

void write_console(HANDLE out, std::wstring_view text) {
  if (text.empty()) return;
  DWORD written = 0;
  if (!WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    throw ConsoleWriteFailed{last_write_error()};
  }
}

// The attributes for the four colours of the tool's texts; "back to
// normal" is what the console had at start.
WORD attributes_for(std::wstring_view escape, WORD normal) {
  const WORD background = normal & 0xF0;
  if (escape == L"\033[31m") return background | FOREGROUND_RED | FOREGROUND_INTENSITY;
  if (escape == L"\033[33m") return background | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
  if (escape == L"\033[36m") return background | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
  return normal;
}

void write_with_attributes(HANDLE out, std::wstring_view text) {
  static const WORD normal = [out] {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return GetConsoleScreenBufferInfo(out, &info) ? info.wAttributes : WORD{FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE};
  }();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t escape = text.find(L'\033', i);
    write_console(out, text.substr(i, escape - i));
    if (escape == std::wstring_view::npos) return;
    const std::size_t end = text.find(L'm', escape);
    if (end == std::wstring_view::npos) return write_console(out, text.substr(escape));
    SetConsoleTextAttribute(out, attributes_for(text.substr(escape, end + 1 - escape), normal));
    i = end + 1;
  }
}

}  // namespace

bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(standard_output(), &mode) != 0;
}

bool stdout_shows_characters() { return stdout_is_terminal(); }

namespace {

void write_file(HANDLE out, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr) || put == 0) {
      throw ConsoleWriteFailed{last_write_error()};
    }
    done += put;
  }
}

}  // namespace

std::string last_write_error() {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(),
                                 MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  return reason.empty() ? "The write failed." : reason;
}

void StderrConsole::emit(std::string_view encoded, std::span<const ByteRange>) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  std::size_t done = 0;
  while (done < encoded.size()) {
    DWORD put = 0;
    if (!WriteFile(err, encoded.data() + done, static_cast<DWORD>(encoded.size() - done), &put, nullptr) || put == 0) {
      return;
    }
    done += put;
  }
}

StdoutConsole::StdoutConsole(ConsoleOptions options, bool closed) : Console(options), closed_(closed) {
  const HANDLE out = standard_output();
  DWORD mode = 0;
  const DWORD type = GetFileType(out);
  hold_ = !closed && !GetConsoleMode(out, &mode) && (type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR);
}

void StdoutConsole::flush() {
  if (held_.empty()) return;
  const std::string out = std::exchange(held_, {});
  write_file(standard_output(), out);
}

void StdoutConsole::emit(std::string_view encoded, std::span<const ByteRange> names) {
  if (closed_) throw ConsoleWriteFailed{"The handle is invalid."};
  if (hold_) {
    held_.append(encoded);
    if (held_.size() >= kHeldBytes) flush();
    return;
  }
  const HANDLE out = standard_output();
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    static const bool terminal_escapes = SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    // The tool's texts in the console's charset; each name by its own bytes.
    const UINT text_page = charset() == Charset::Utf8 ? CP_UTF8 : 932;
    std::wstring text;
    std::size_t at = 0;
    for (const ByteRange& name : names) {
      text += decoded(encoded.substr(at, name.begin - at), text_page);
      const std::string_view bytes = encoded.substr(name.begin, name.end - name.begin);
      text += decoded(bytes, is_valid_utf8(bytes) ? CP_UTF8 : 932);
      at = name.end;
    }
    text += decoded(encoded.substr(at), text_page);
    if (terminal_escapes) {
      // "Back to normal" is the user's own colour, not white.
      for (auto pos = text.find(L"\033[37m"); pos != std::wstring::npos; pos = text.find(L"\033[37m", pos)) {
        text.replace(pos, 5, L"\033[0m");
      }
      return write_console(out, text);
    }
    return write_with_attributes(out, text);
  }
  write_file(out, encoded);
}

}  // namespace korvex
