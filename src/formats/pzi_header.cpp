#include "formats/pzi_header.h"

#include <algorithm>

#include "formats/bytes.h"
#include "platform/file.h"
#include "shell/errors.h"
#include "shell/messages.h"

namespace korvex {

void init_pzi_header(std::span<std::uint8_t> header) {
  std::fill_n(header.begin(), kPziHeaderBytes, std::uint8_t{0});
  const char magic[] = "PZI1";
  std::copy_n(magic, 4, header.begin());
}

std::span<std::uint8_t> tone_slot(std::span<std::uint8_t> header, std::size_t n) {
  return header.subspan(kPziSlotsOffset + kPziSlotBytes * n, kPziSlotBytes);
}

std::span<const std::uint8_t> tone_slot(std::span<const std::uint8_t> header, std::size_t n) {
  return header.subspan(kPziSlotsOffset + kPziSlotBytes * n, kPziSlotBytes);
}

void put_tone_entry(std::span<std::uint8_t> header, std::size_t n, const ToneEntry& entry) {
  const auto slot = tone_slot(header, n);
  put_le32(slot.subspan(kSlotTop), entry.top);
  put_le32(slot.subspan(kSlotSize), entry.size);
  put_le32(slot.subspan(kSlotLoopStart), entry.loop_start);
  put_le32(slot.subspan(kSlotLoopEnd), entry.loop_end);
  put_le16(slot.subspan(kSlotRate), entry.rate);
}

ToneEntry get_tone_entry(std::span<const std::uint8_t> header, std::size_t n) {
  const auto slot = tone_slot(header, n);
  return ToneEntry{get_le32(slot.subspan(kSlotTop)), get_le32(slot.subspan(kSlotSize)),
                   get_le32(slot.subspan(kSlotLoopStart)), get_le32(slot.subspan(kSlotLoopEnd)),
                   get_le16(slot.subspan(kSlotRate))};
}

void check_pzi_header(std::span<const std::uint8_t> header, ToneUsedTable& tone_used) {
  if (header[0] != 'P' || header[1] != 'Z' || header[2] != 'I') {
    fatal_error(ERR_BAD_PZI, Detail::reason(msg::kPziNotPzi));
  }
  if (header[3] != '0' && header[3] != '1') {
    fatal_error(ERR_BAD_PZI, Detail::reason(msg::kPziBadVersion));
  }
  for (std::size_t n = 0; n < kToneCount; ++n) {
    tone_used[n] = get_tone_entry(header, n).rate != 0 ? 1 : 0;
  }
}

void load_pzi_header(std::span<std::uint8_t> header, File& bank, ToneUsedTable& tone_used) {
  const auto got = bank.read(header.first(kPziHeaderBytes));
  if (!got || *got < kPziHeaderBytes) fatal_error(ERR_READ);
  check_pzi_header(header, tone_used);
}

}  // namespace korvex
