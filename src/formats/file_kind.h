// What a file given to a command is, from its first bytes, and what to do
// with it instead: a command given a file of another kind (a .P86 bank to
// CZ, an audio file to L) says what the file is and which command takes it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/errors.h"

namespace korvex {

enum class FileKind {
  PziBank,     // "PZI" and a whole header
  CutPziBank,  // "PZI", shorter than its header
  P86Bank,     // "PCM86 DATA"
  List,        // text with a line that begins with '#', or named .LFI or .LZI
  Audio,       // an audio container by its signature
  Page,        // a bank's page (HTML)
  Other,
};

// `head` is the file's first bytes (at least the first 64 where it has
// them), `length` its size, `name` as the user gave it.
FileKind file_kind(std::span<const std::uint8_t> head, std::uint64_t length, std::string_view name);

// What a file of `kind` is, and the command that takes it, for a command
// that cannot (`letter` 'L' for the link, 'P' for one that reads a .PZI
// bank, '8' for C, which reads a .P86 bank); empty where there is nothing
// better to say than the error.
Hint kind_hint(char letter, FileKind kind, std::string_view name);

}  // namespace korvex
