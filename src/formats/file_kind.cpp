/*
 * Sorts a file by its leading bytes, with its name as a later test, then words a hint when that
 * kind does not suit the command. The first match wins, so a signature outranks an extension. The
 * hint step relies on the kind it is given and does not look at the bytes again.
 */
#include "formats/file_kind.h"

#include <algorithm>
#include <string>

#include "core/messages.h"
#include "formats/audio_container.h"
#include "formats/pzi_header.h"

namespace korvex {
namespace {

bool starts_with(std::span<const std::uint8_t> head, std::string_view text) {
  return head.size() >= text.size() && std::equal(text.begin(), text.end(), head.begin());
}

// Whether the extension of `name` is `extension` (upper case), in any case.
bool named(std::string_view name, std::string_view extension) {
  // A shorter name would make the subtraction below wrap, and substr would throw.
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  return std::equal(extension.begin(), extension.end(), tail.begin(), [](char a, char b) {
    return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b);
  });
}

}  // namespace

FileKind file_kind(std::span<const std::uint8_t> head, std::uint64_t length, std::string_view name) {
  // Compares the size of the whole file, since head may be only its beginning.
  if (starts_with(head, "PZI")) return length >= kPziHeaderBytes ? FileKind::PziBank : FileKind::CutPziBank;
  if (starts_with(head, "PCM86 DATA")) return FileKind::P86Bank;
  if (audio_container(head)) return FileKind::Audio;
  // Steps over a UTF-8 byte order mark and blanks, so the tests on rest see the first real
  // character.
  std::size_t at = starts_with(head, "\xEF\xBB\xBF") ? 3 : 0;
  while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) ++at;
  const auto rest = head.subspan(at);
  const auto lower = [](std::uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  std::string start;
  // Fifteen characters are enough for the longer prefix, which has 14.
  for (std::size_t k = 0; k < rest.size() && k < 15; ++k) start += lower(rest[k]);
  if (start.starts_with("<!doctype html") || start.starts_with("<html")) return FileKind::Page;
  if (named(name, ".LFI") || named(name, ".LZI")) return FileKind::List;
  // One zero byte in head rules out text; an .LFI or .LZI name has already returned by then.
  const bool text = std::find(head.begin(), head.end(), 0) == head.end();
  const bool hash_line = (!rest.empty() && rest[0] == '#') ||
                         std::search(head.begin(), head.end(), std::begin("\n#"), std::begin("\n#") + 2) != head.end();
  if (text && hash_line) return FileKind::List;
  return FileKind::Other;
}

Hint kind_hint(char letter, FileKind kind, std::string_view name) {
  switch (kind) {
    case FileKind::PziBank:
    case FileKind::CutPziBank:
      if (letter == '8') return {Detail::reason(msg::kHintIsPzi)};
      if (letter == 'L') return {Detail::reason(msg::kHintBankIsNoList)};
      // For 'P' even a cut bank gets no hint, which leaves the error to speak for itself.
      return {};
    case FileKind::P86Bank:
      return letter == '8' ? Hint{} : Hint{Detail::reason(msg::kHintIsP86)};
    case FileKind::List:
      return letter == 'L' ? Hint{} : Hint{Detail::reason(msg::kHintIsList)};
    case FileKind::Audio: {
      // Named in a list as the list would name it: its final component.
      const auto slash = name.find_last_of("/\\");
      // Either slash separates, so "songs/kick.wav" gives "#kick.wav".
      const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
      std::string line(1, '#');
      line.append(file);
      return {Detail::reason(msg::kHintIsAudio), Detail::file(line), Detail::reason(msg::kHintIsAudioTail)};
    }
    case FileKind::Page:
      return {Detail::reason(msg::kHintIsPage)};
    case FileKind::Other:
      return {};
  }
  // Each enumerator returns above; only a value outside the enum gets here.
  return {};
}

}  // namespace korvex
