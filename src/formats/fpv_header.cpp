#include "formats/fpv_header.h"

#include <algorithm>
#include <string>

#include "formats/bytes.h"
#include "link/text_line.h"
#include "platform/file.h"
#include "shell/errors.h"
#include "shell/messages.h"

namespace korvex {
namespace {

constexpr std::size_t kFpvTop = 4;
constexpr std::size_t kFpvLength = 6;     // loop end, or size for a tone without loop
constexpr std::size_t kFpvLoopStart = 8;
constexpr std::size_t kFpvRateCode = 11;
constexpr std::size_t kFpvLoopFlag = 14;  // 0xFF looped, 0x01 no loop
constexpr std::size_t kFpvBlocks = 16;    // four copies of kFpvBlock
constexpr std::array<std::uint8_t, 8> kFpvBlock = {0x7F, 0x5F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55};

}  // namespace

void build_fpv_header(std::span<std::uint8_t> header, std::span<const std::uint8_t> slot, Console& console) {
  std::fill_n(header.begin(), kFpvHeaderBytes, std::uint8_t{0xFF});
  const char signature[] = "FSPP";
  std::copy_n(signature, 4, header.begin());
  header[4] = 0;
  header[5] = 0;
  const std::uint32_t size = get_le32(slot.subspan(kSlotSize));
  const std::uint32_t loop_start = get_le32(slot.subspan(kSlotLoopStart));
  const std::uint32_t loop_end = get_le32(slot.subspan(kSlotLoopEnd));
  const std::uint16_t rate = get_le16(slot.subspan(kSlotRate));
  put_le16(header.subspan(kFpvLength), static_cast<std::uint16_t>(loop_end));
  put_le16(header.subspan(kFpvLoopStart), static_cast<std::uint16_t>(loop_start));
  header[10] = 0;

  // The writer knows codes 0 to 6 only: 4130 Hz is written as the default.
  std::uint8_t code = kDefaultRateCode;
  const auto found = std::find(RateTable.begin(), RateTable.begin() + 7, rate);
  if (found == RateTable.begin() + 7) {
    warn(console, msg::kFpvRateUnsupported);
  } else {
    code = static_cast<std::uint8_t>(found - RateTable.begin());
  }
  header[kFpvRateCode] = code;
  header[12] = 0;
  header[13] = 0;

  const auto loop_bytes = slot.subspan(kSlotLoopStart, 8);
  const bool no_loop = std::all_of(loop_bytes.begin(), loop_bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
  header[kFpvLoopFlag] = 0xFF;
  if (no_loop) {
    header[kFpvLoopFlag] = 0x01;
    put_le16(header.subspan(kFpvLoopStart), 0);
    put_le16(header.subspan(kFpvLength), static_cast<std::uint16_t>(size));
  }
  for (std::size_t i = 0; i < 4; ++i) {
    std::copy(kFpvBlock.begin(), kFpvBlock.end(), header.begin() + kFpvBlocks + 8 * i);
  }
}

SampleKind sample_signature(File& sample) {
  FileReader reader(sample);
  std::string signature;
  if (read_text_line(reader, signature, 4)) return SampleKind::Empty;
  return signature == "FSPP" ? SampleKind::Fpv : SampleKind::Raw;
}

ToneEntry read_sample_header(File& sample, std::uint8_t list_kind, Console& console) {
  const SampleKind kind = sample_signature(sample);
  if (kind == SampleKind::Empty) fatal_error(ERR_READ);
  const auto length = sample.size();
  if (!length) fatal_error(ERR_READ);

  ToneEntry entry;
  if (kind == SampleKind::Raw) {
    entry.size = static_cast<std::uint32_t>(*length);
    entry.loop_start = kNoLoop;
    entry.loop_end = kNoLoop;
    entry.rate = list_kind == 1 ? 16000 : 16540;
    return entry;
  }

  // The signature alone does not make a header: the fields and the data
  // behind them must be there.
  if (*length < kFpvHeaderBytes) fatal_error(ERR_READ);
  std::array<std::uint8_t, kFpvLoopFlag + 1> head{};
  const auto fields = std::span(head).subspan(kFpvTop);
  const auto got = sample.seek(kFpvTop) ? sample.read(fields) : std::nullopt;
  if (!got || *got < fields.size()) fatal_error(ERR_READ);

  entry.top = get_le16(std::span(head).subspan(kFpvTop));
  entry.size = static_cast<std::uint32_t>(*length - kFpvHeaderBytes);
  entry.loop_start = get_le16(std::span(head).subspan(kFpvLoopStart));
  entry.loop_end = entry.size;
  const std::uint8_t code = head[kFpvRateCode];
  entry.rate = RateTable[kDefaultRateCode];
  if (code < RateTable.size()) {
    entry.rate = RateTable[code];
  } else {
    warn(console, msg::kFpvRateCodeUnknown);
  }
  if (head[kFpvLoopFlag] == 1) {
    entry.loop_start = kNoLoop;
    entry.loop_end = kNoLoop;
  }
  return entry;
}

}  // namespace korvex
