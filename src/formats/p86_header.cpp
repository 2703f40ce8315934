/*
 * Turns the header of a .P86 bank into a P86Bank and back. Loading reads the bytes into the
 * caller's buffer and decodes them there; encoding clears the buffer through init_p86_header and
 * then fills in the total size and the slots. Decoding checks only the magic and the version, so
 * whether the values lie inside the file is a separate question for P86Bank::fits.
 */
#include "formats/p86_header.h"

#include <algorithm>
#include <string_view>

#include "core/errors.h"
#include "core/messages.h"
#include "formats/bytes.h"
#include "platform/file.h"

namespace korvex {
namespace {

constexpr std::string_view kMagic = "PCM86 DATA";

// Slot 255 begins at 16 + 6 * 255 = 1546 and ends at 1552, the end of the header.
std::size_t slot_offset(std::size_t n) { return kP86SlotsOffset + kP86SlotBytes * n; }

}  // namespace

void init_p86_header(std::span<std::uint8_t> header) {
  std::fill_n(header.begin(), kP86HeaderBytes, std::uint8_t{0});
  std::copy(kMagic.begin(), kMagic.end(), header.begin());
  header[10] = 0x0A;
  header[kP86VersionOffset] = 2;
}

void encode_p86_header(const P86Bank& bank, std::span<std::uint8_t> header) {
  init_p86_header(header);
  put_le24(header.subspan(kP86TotalSizeOffset), bank.total_size);
  for (std::size_t n = 0; n < kP86SlotCount; ++n) {
    const auto bytes = header.subspan(slot_offset(n), kP86SlotBytes);
    put_le24(bytes, bank.slots[n].start);
    put_le24(bytes.subspan(3), bank.slots[n].size);
  }
}

bool P86Bank::fits(std::uint64_t file_length, std::size_t slot_count) const {
  if (total_size > file_length) return false;
  // An empty slot passes whatever its start. `slot_count` must not exceed 256, and the sum is
  // taken in 64 bits so that it cannot wrap.
  return std::all_of(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(slot_count), [&](const P86Slot& slot) {
    return slot.size == 0 || std::uint64_t{slot.start} + slot.size <= file_length;
  });
}

P86Bank decode_p86_header(std::span<const std::uint8_t> header) {
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    fatal_error(ERR_BAD_P86, Detail::reason(msg::kP86NotP86));
  }
  const std::uint8_t version = header[kP86VersionOffset];
  if (version != 1 && version != 2) {
    fatal_error(ERR_BAD_P86, Detail::reason(msg::kP86BadVersion));
  }
  P86Bank bank;
  bank.total_size = get_le24(header.subspan(kP86TotalSizeOffset));
  for (std::size_t n = 0; n < kP86SlotCount; ++n) {
    const auto bytes = header.subspan(slot_offset(n), kP86SlotBytes);
    bank.slots[n] = P86Slot{get_le24(bytes), get_le24(bytes.subspan(3))};
  }
  return bank;
}

P86Bank load_p86_header(std::span<std::uint8_t> header, File& bank) {
  const auto got = bank.read(header.first(kP86HeaderBytes));
  // The length is checked before the magic, so a short file gives ERR_READ whatever it holds.
  if (!got || *got < kP86HeaderBytes) fatal_error(ERR_READ, Detail::file(bank.label()));
  return decode_p86_header(header);
}

}  // namespace korvex
