#include "formats/p86_header.h"

#include <algorithm>
#include <string_view>

#include "formats/bytes.h"
#include "platform/file.h"
#include "shell/errors.h"
#include "shell/messages.h"

namespace korvex {
namespace {

constexpr std::string_view kMagic = "PCM86 DATA";

std::size_t slot_offset(std::size_t n) { return kP86SlotsOffset + kP86SlotBytes * n; }

}  // namespace

void init_p86_header(std::span<std::uint8_t> header) {
  std::fill_n(header.begin(), kP86HeaderBytes, std::uint8_t{0});
  std::copy(kMagic.begin(), kMagic.end(), header.begin());
  header[10] = 0x0A;
  header[kP86VersionOffset] = 2;
}

P86Slot get_p86_slot(std::span<const std::uint8_t> header, std::size_t n) {
  const auto slot = header.subspan(slot_offset(n), kP86SlotBytes);
  return P86Slot{get_le24(slot), get_le24(slot.subspan(3))};
}

void put_p86_slot(std::span<std::uint8_t> header, std::size_t n, const P86Slot& slot) {
  const auto bytes = header.subspan(slot_offset(n), kP86SlotBytes);
  put_le24(bytes, slot.start);
  put_le24(bytes.subspan(3), slot.size);
}

void check_p86_header(std::span<const std::uint8_t> header) {
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    fatal_error(ERR_BAD_P86, Detail::reason(msg::kP86NotP86));
  }
  const std::uint8_t version = header[kP86VersionOffset];
  if (version != 1 && version != 2) {
    fatal_error(ERR_BAD_P86, Detail::reason(msg::kP86BadVersion));
  }
}

void load_p86_header(std::span<std::uint8_t> header, File& bank) {
  const auto got = bank.read(header.first(kP86HeaderBytes));
  if (!got || *got < kP86HeaderBytes) fatal_error(ERR_READ);
  check_p86_header(header);
}

}  // namespace korvex
