/*
 * Converts between the header bytes of a .PZI bank and the slots of a PziBank. Reading runs from
 * load_pzi_header, which also explains what a refused file may be, through decode_pzi_header to
 * get_tone_entry; writing runs from encode_pzi_header through init_pzi_header to put_tone_entry.
 * Both directions share slot_offset and the field offsets, so a change of layout reaches both.
 */
#include "formats/pzi_header.h"
#include "formats/file_kind.h"

#include <algorithm>

#include "core/errors.h"
#include "core/messages.h"
#include "formats/bytes.h"
#include "platform/file.h"

namespace korvex {
namespace {

// Slot 127 starts at 32 + 18 * 127 = 2318 and ends at 2336, exactly the header's length, so n must
// stay below kToneCount.
std::size_t slot_offset(std::size_t n) { return kPziSlotsOffset + kPziSlotBytes * n; }

}  // namespace

ToneUsedTable PziBank::tone_used() const {
  ToneUsedTable used{};
  for (std::size_t n = 0; n < kToneCount; ++n) used[n] = slots[n].exists() ? 1 : 0;
  return used;
}

void init_pzi_header(std::span<std::uint8_t> header) {
  // Zeros give every slot rate 0, so a slot that is never filled reads back as holding no tone.
  std::fill_n(header.begin(), kPziHeaderBytes, std::uint8_t{0});
  const char magic[] = "PZI1";
  std::copy_n(magic, 4, header.begin());
}

// The entry's form has no place in the slot and is dropped; get_tone_entry leaves it at its
// default, /PP.
void put_tone_entry(std::span<std::uint8_t> header, std::size_t n, const ToneEntry& entry) {
  const auto slot = header.subspan(slot_offset(n), kPziSlotBytes);
  put_le32(slot.subspan(kSlotTop), entry.top);
  put_le32(slot.subspan(kSlotSize), entry.size);
  put_le32(slot.subspan(kSlotLoopStart), entry.loop_start);
  put_le32(slot.subspan(kSlotLoopEnd), entry.loop_end);
  put_le16(slot.subspan(kSlotRate), entry.rate);
}

ToneEntry get_tone_entry(std::span<const std::uint8_t> header, std::size_t n) {
  const auto slot = header.subspan(slot_offset(n), kPziSlotBytes);
  return ToneEntry{get_le32(slot.subspan(kSlotTop)), get_le32(slot.subspan(kSlotSize)),
                   get_le32(slot.subspan(kSlotLoopStart)), get_le32(slot.subspan(kSlotLoopEnd)),
                   get_le16(slot.subspan(kSlotRate))};
}

void encode_pzi_header(const PziBank& bank, std::span<std::uint8_t> header) {
  init_pzi_header(header);
  for (std::size_t n = 0; n < kToneCount; ++n) put_tone_entry(header, n, bank.slots[n]);
}

bool PziBank::fits(std::uint64_t file_length) const {
  if (file_length < kPziHeaderBytes) return false;
  const std::uint64_t data = file_length - kPziHeaderBytes;
  return std::all_of(slots.begin(), slots.end(), [data](const ToneEntry& slot) {
    // Added in 64 bits, since top + size can exceed 32. In a file of 2436 bytes data is 100: top
    // 60 with size 40 fits, size 41 does not.
    return slot.size == 0 || std::uint64_t{slot.top} + slot.size <= data;
  });
}

PziBank decode_pzi_header(std::span<const std::uint8_t> header) {
  if (header[0] != 'P' || header[1] != 'Z' || header[2] != 'I') {
    fatal_error(ERR_BAD_PZI, Detail::reason(msg::kPziNotPzi));
  }
  if (header[3] != '0' && header[3] != '1') {
    fatal_error(ERR_BAD_PZI, Detail::reason(msg::kPziBadVersion));
  }
  PziBank bank;
  for (std::size_t n = 0; n < kToneCount; ++n) bank.slots[n] = get_tone_entry(header, n);
  return bank;
}

namespace {

// What a file that is no .PZI bank is instead, from its first bytes: a
// .P86 bank, a list, an audio file, a bank's page, or none of them.
Hint what_else(std::span<const std::uint8_t> head, std::uint64_t length, std::string_view name) {
  Hint hint = kind_hint('P', file_kind(head, length, name), name);
  if (hint.empty()) hint.push_back(Detail::reason(msg::kHintNotABank));
  return hint;
}

}  // namespace

PziBank load_pzi_header(std::span<std::uint8_t> header, File& bank) {
  const auto got = bank.read(header.first(kPziHeaderBytes));
  if (!got) fatal_error(ERR_READ, Detail::file(bank.label()));
  const auto head = std::span<const std::uint8_t>(header).first(*got);
  // A short read is settled first, because bytes past *got may be left from earlier use of the
  // buffer; *got >= 3 guards the signature test likewise.
  if (*got < kPziHeaderBytes) {
    const bool cut = *got >= 3 && header[0] == 'P' && header[1] == 'Z' && header[2] == 'I';
    if (cut) fatal_error(ERR_READ, Detail::file(bank.label()), msg::kHintCutBank);
    fatal_error(ERR_READ, Detail::file(bank.label()), what_else(head, bank.size_at_open(), bank.label()));
  }
  // decode_pzi_header repeats this test, but only here are the file's length and label at hand for
  // a hint.
  if (header[0] != 'P' || header[1] != 'Z' || header[2] != 'I') {
    fatal_error(ERR_BAD_PZI, Detail::reason(msg::kPziNotPzi), what_else(head, bank.size_at_open(), bank.label()));
  }
  return decode_pzi_header(header);
}

}  // namespace korvex
