/*
 * Turns failures and warnings into console lines. fatal_error packs a code, a detail and a hint
 * into a FatalError and throws it; print_error_line writes the message for that code, the detail
 * behind a colon, and the hint on its own line. Warnings go straight to the console through the
 * same piece printers, which send fixed texts to console.text and names to console.bytes.
 */
#include "core/errors.h"

#include "platform/console.h"
#include "core/messages.h"

namespace korvex {

std::string_view error_message(ErrorCode code) {
  switch (code) {
    case ERR_OPEN: return msg::kErrOpen;
    case ERR_READ: return msg::kErrRead;
    case ERR_WRITE: return msg::kErrWrite;
    case ERR_SAME_FILE: return msg::kErrSameFile;
    case ERR_LIST_SYNTAX: return msg::kErrListSyntax;
    case ERR_BAD_PZI: return msg::kErrBadPzi;
    case ERR_BAD_P86: return msg::kErrBadP86;
    case ERR_P86_OVERFLOW: return msg::kErrP86Overflow;
    case ERR_AUDIO: return msg::kErrAudio;
    case ERR_AUDIO_RATE: return msg::kErrAudioRate;
    case ERR_NOT_A_BANK: return msg::kErrNotABank;
    case ERR_NOT_TEXT: return msg::kErrNotText;
    case ERR_NO_BANK_NAME: return msg::kErrNoBankName;
    case ERR_AUDIO_RESAMPLE: return msg::kErrAudioResample;
    case ERR_NOT_A_LIST: return msg::kErrNotAList;
  }
  // Reached only by a value outside the enum; the message is then empty.
  return {};
}

void fatal_error(ErrorCode code, Detail detail, std::string_view hint) {
  Hint line;
  // An empty text must leave the list empty: print_error_line would end even one empty piece with
  // a newline, giving a blank line.
  if (!hint.empty()) line.push_back(Detail::reason(hint));
  throw FatalError{code, std::move(detail), std::move(line)};
}

void fatal_error(ErrorCode code, Detail detail, Hint hint) { throw FatalError{code, std::move(detail), std::move(hint)}; }

namespace {

void print_detail(Console& console, const Detail& detail) {
  // Written for an empty detail too, so such a line ends in a bare colon.
  console.text(":");
  if (detail.is_text) {
    console.text(detail.value);
  } else {
    console.bytes(detail.value);
  }
  console.text("\n");
}

void print_pieces(Console& console, const Hint& pieces) {
  for (const Detail& piece : pieces) {
    if (piece.is_text) {
      console.text(piece.value);
    } else {
      console.bytes(piece.value);
    }
  }
}

}  // namespace

Hint place_pieces(const ListPlace& place) {
  if (place.line == 0) return {};
  std::string number = ":";
  number.append(std::to_string(place.line)).append(": ");
  return {Detail::file(place.list), Detail::reason(number)};
}

void print_error_line(Console& console, const FatalError& error) {
  console.text(msg::kErrorPrefix);
  console.text(error_message(error.code));
  print_detail(console, error.detail);
  if (error.hint.empty()) return;
  print_pieces(console, error.hint);
  console.text("\n");
}

void warn(Console& console, std::string_view message, const Detail& detail) {
  warn(console, ListPlace{}, message, detail);
}

void warn(Console& console, const ListPlace& place, std::string_view message, const Detail& detail) {
  console.text(msg::kWarningPrefix);
  print_pieces(console, place_pieces(place));
  console.text(message);
  print_detail(console, detail);
}

void warn(Console& console, std::string_view message) {
  console.text(msg::kWarningPrefix);
  console.text(message);
  console.text("\n");
}

}  // namespace korvex
