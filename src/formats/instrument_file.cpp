#include "formats/instrument_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/bytes.h"
#include "platform/file.h"
#include "sound/arithmetic.h"

namespace korvex {
namespace {

// An IFF walk gives up after this many chunks: real files have a few.
constexpr int kMaxChunks = 100000;
// The most octaves an 8SVX instrument holds.
constexpr unsigned kMostOctaves = 16;

// Reads `out.size()` bytes at `offset`; false when the file has fewer.
bool read_whole(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  const auto got = file.read_at(offset, out);
  return got && *got == out.size();
}

// IFF 8SVX and 16SV: the VHDR chunk (one-shot and repeat lengths of the
// first octave, the rate, the number of octaves, the compression), CHAN
// (6: stereo, its BODY the left block, then the right), and BODY, whose
// size does not count the pad byte that keeps the next chunk even.
std::optional<InstrumentLayout> svx_layout(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 12> form{};
  if (!read_whole(file, 0, form)) return std::nullopt;
  const bool sixteen = std::memcmp(form.data() + 8, "16SV", 4) == 0;
  std::optional<std::array<std::uint8_t, 20>> vhdr;
  std::uint32_t chan = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> body;  // offset, size
  std::uint64_t at = 12;
  for (int k = 0; k < kMaxChunks && at + 8 <= length && !body; ++k) {
    std::array<std::uint8_t, 8> header{};
    if (!read_whole(file, at, header)) return std::nullopt;
    const std::uint64_t size = get_be32(std::span(header).subspan(4));
    if (std::memcmp(header.data(), "VHDR", 4) == 0 && size >= 20) {
      vhdr.emplace();
      if (!read_whole(file, at + 8, *vhdr)) return std::nullopt;
    } else if (std::memcmp(header.data(), "CHAN", 4) == 0 && size >= 4) {
      std::array<std::uint8_t, 4> value{};
      if (!read_whole(file, at + 8, value)) return std::nullopt;
      chan = get_be32(value);
    } else if (std::memcmp(header.data(), "BODY", 4) == 0) {
      body = std::pair(at + 8, size);
    }
    at += 8 + size + (size & 1);
  }
  if (!vhdr || !body) return std::nullopt;
  const auto v = std::span<const std::uint8_t>(*vhdr);
  const std::uint64_t one_shot = get_be32(v), repeat = get_be32(v.subspan(4));
  const unsigned octaves = std::max<unsigned>(1, v[14]);
  if (v[15] != 0) return std::nullopt;  // Fibonacci- or exponential-delta
  // More octaves than 16 would hold 2^16 times the first: no instrument.
  if (octaves > kMostOctaves) return std::nullopt;
  InstrumentLayout layout;
  layout.coding = sixteen ? InstrumentCoding::Signed16Big : InstrumentCoding::Signed8;
  layout.rate = get_be16(v.subspan(12));
  layout.channels = chan == 6 ? 2 : 1;
  const std::uint64_t width = sixteen ? 2 : 1;
  const auto [offset, size] = *body;
  layout.cut = size > length - std::min(length, offset);
  layout.channel_stride = size / layout.channels;
  layout.offset = offset;
  layout.frames = layout.channel_stride / width;
  // Octave k (from 0, the highest) holds (one-shot + repeat) × 2^k values:
  // the last holds the most, and its loop is the first's scaled alike.
  const std::uint64_t first = one_shot + repeat;
  std::uint64_t scale = 1;
  if (octaves > 1 && first != 0) {
    layout.octaves = octaves;
    scale = std::uint64_t{1} << (octaves - 1);
    const std::uint64_t before = first * (scale - 1);
    layout.offset += before * width;
    layout.frames = std::min(first * scale, layout.frames - std::min(layout.frames, before));
  }
  if (repeat != 0) {
    const std::uint64_t start = one_shot * scale, end = first * scale;
    layout.loop = end > 0xFFFFFFFFULL ? std::pair(static_cast<std::uint32_t>(std::min<std::uint64_t>(start, 0xFFFFFFFEULL)),
                                                   std::uint32_t{0xFFFFFFFF})
                                      : std::pair(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
  }
  return layout;
}

// FastTracker 2 XI: a header of 298 bytes (the sample count at 296), a
// header of 40 bytes for each sample (its size, loop start and loop length
// in bytes, its finetune, type, relative note), then each sample's
// delta-coded values in turn. C-4 plays at 8363 Hz; each semitone of the
// relative note, and each 128th of one of the finetune, moves it.
std::optional<InstrumentLayout> xi_layout(File& file, std::uint64_t length) {
  constexpr std::uint64_t kHeader = 298, kSampleHeader = 40;
  // FastTracker 2 writes at most 16; the headers of as many as a count of
  // 16 bits names are read, so that those left out are counted right.
  std::array<std::uint8_t, 2> count_bytes{};
  if (!read_whole(file, kHeader - 2, count_bytes)) return std::nullopt;
  std::size_t count = get_le16(count_bytes);
  if (count == 0) return std::nullopt;
  std::vector<std::uint8_t> headers(count * kSampleHeader);
  if (!read_whole(file, kHeader, headers)) return std::nullopt;
  const auto sample = [&](std::size_t k) { return std::span<const std::uint8_t>(headers).subspan(k * kSampleHeader, kSampleHeader); };
  std::uint64_t data = 0;
  for (std::size_t k = 0; k < count; ++k) data += get_le32(sample(k));
  // Samples of no values at the end are none.
  while (count > 1 && get_le32(sample(count - 1)) == 0) --count;
  const auto first = sample(0);
  const std::uint32_t size = get_le32(first), loop_start = get_le32(first.subspan(4)),
                      loop_length = get_le32(first.subspan(8));
  const auto finetune = static_cast<std::int8_t>(first[13]);
  const std::uint8_t type = first[14];
  const auto relative_note = static_cast<std::int8_t>(first[16]);
  InstrumentLayout layout;
  const bool sixteen = (type & 0x10) != 0;
  const std::uint32_t width = sixteen ? 2 : 1;
  layout.coding = sixteen ? InstrumentCoding::Delta16Little : InstrumentCoding::Delta8;
  layout.offset = kHeader + kSampleHeader * get_le16(count_bytes);
  layout.frames = size / width;
  layout.cut = layout.offset > length || data > length - layout.offset;
  layout.samples_left_out = static_cast<unsigned>(count - 1);
  const double rate = 8363.0 * power_of_two((relative_note + finetune / 128.0) / 12.0);
  layout.rate = static_cast<std::uint32_t>(rate + 0.5);
  const unsigned loop_type = type & 3;
  if (loop_type != 0 && loop_length != 0) {
    layout.ping_pong = loop_type == 2;
    const std::uint64_t end = std::uint64_t{loop_start} + loop_length;
    layout.loop = std::pair(loop_start / width, static_cast<std::uint32_t>(std::min<std::uint64_t>(end / width, 0xFFFFFFFFULL)));
  }
  return layout;
}

}  // namespace

// IRCAM: a header of 1024 bytes (its mark, the rate as a float, the
// channels, the encoding), then the channels' values in turn. The mark's
// type (1 and 3 VAX and MIPS, little-endian; 2 and 4 Sun and NeXT,
// big-endian) gives the fields' byte order; encoding 1 is 8-bit signed.
std::optional<InstrumentLayout> ircam_layout(File& file, std::uint64_t length) {
  constexpr std::uint64_t kHeader = 1024;
  std::array<std::uint8_t, 16> head{};
  if (!read_whole(file, 0, head)) return std::nullopt;
  const unsigned type = head[0] == 0x64 ? head[2] : head[1];
  const bool little = type == 1 || type == 3;
  const auto field = [&](std::size_t at) {
    const auto b = std::span<const std::uint8_t>(head).subspan(at, 4);
    return little ? get_le32(b) : get_be32(b);
  };
  if (field(12) != 1) return std::nullopt;  // wider values: libsndfile's
  const std::uint32_t channels = field(8);
  std::uint32_t bits = field(4);
  float rate = 0;
  std::memcpy(&rate, &bits, sizeof rate);
  if (channels == 0 || channels > 2 || !(rate >= 1 && rate < 4.0e9F) || length < kHeader) return std::nullopt;
  InstrumentLayout layout;
  layout.coding = InstrumentCoding::Signed8;
  layout.offset = kHeader;
  layout.channels = channels;
  layout.interleaved = true;
  layout.frames = (length - kHeader) / channels;
  layout.rate = static_cast<std::uint32_t>(rate + 0.5F);
  return layout;
}

// AVR: a header of 128 bytes, big-endian: mono (0) or stereo (-1) at 12,
// the bits at 14, signed (-1) or unsigned (0) at 16, the rate in the low 24
// bits at 22, the frames at 26; the channels' values in turn. Only 16-bit
// unsigned values are read here.
std::optional<InstrumentLayout> avr_layout(File& file, std::uint64_t length) {
  constexpr std::uint64_t kHeader = 128;
  std::array<std::uint8_t, 30> head{};
  if (!read_whole(file, 0, head)) return std::nullopt;
  const auto v = std::span<const std::uint8_t>(head);
  if (get_be16(v.subspan(14)) != 16 || get_be16(v.subspan(16)) != 0) return std::nullopt;
  const unsigned channels = get_be16(v.subspan(12)) == 0 ? 1 : 2;
  InstrumentLayout layout;
  layout.coding = InstrumentCoding::Unsigned16Big;
  layout.offset = kHeader;
  layout.channels = channels;
  layout.interleaved = true;
  layout.rate = get_be32(v.subspan(22)) & 0xFFFFFF;
  const std::uint64_t frames = get_be32(v.subspan(26));
  layout.cut = length < kHeader || frames * 2 * channels > length - kHeader;
  layout.frames = frames;
  if (layout.rate == 0) return std::nullopt;
  return layout;
}

std::optional<InstrumentLayout> instrument_layout(File& file, AudioContainer container, std::uint64_t length) {
  if (container == AudioContainer::Svx) return svx_layout(file, length);
  if (container == AudioContainer::Xi) return xi_layout(file, length);
  if (container == AudioContainer::Ircam) return ircam_layout(file, length);
  if (container == AudioContainer::Avr) return avr_layout(file, length);
  return std::nullopt;
}

std::optional<std::size_t> InstrumentReader::read(std::span<double> out, std::size_t frames) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, layout_.frames - done_));
  if (n == 0) return 0;
  const bool sixteen = layout_.coding == InstrumentCoding::Signed16Big || layout_.coding == InstrumentCoding::Delta16Little ||
                       layout_.coding == InstrumentCoding::Unsigned16Big;
  const std::size_t width = sixteen ? 2 : 1;
  // Interleaved: one read of every channel's values in turn.
  const std::size_t per_read = layout_.interleaved ? layout_.channels : 1;
  bytes_.resize(n * width * per_read);
  for (unsigned c = 0; c < layout_.channels; ++c) {
    if (!layout_.interleaved || c == 0) {
      const std::uint64_t at = layout_.interleaved ? layout_.offset + done_ * width * layout_.channels
                                                   : layout_.offset + c * layout_.channel_stride + done_ * width;
      if (!read_whole(file_, at, bytes_)) return std::nullopt;
    }
    for (std::size_t f = 0; f < n; ++f) {
      const std::uint8_t* b = bytes_.data() + (layout_.interleaved ? (f * layout_.channels + c) * width : f * width);
      double value = 0;
      switch (layout_.coding) {
        case InstrumentCoding::Signed8: value = static_cast<std::int8_t>(b[0]) / 128.0; break;
        case InstrumentCoding::Signed16Big: value = static_cast<std::int16_t>(b[0] << 8 | b[1]) / 32768.0; break;
        case InstrumentCoding::Unsigned16Big: value = ((b[0] << 8 | b[1]) - 32768) / 32768.0; break;
        case InstrumentCoding::Delta8:
          previous_ = static_cast<std::int8_t>(static_cast<std::uint8_t>(previous_ + static_cast<std::int8_t>(b[0])));
          value = previous_ / 128.0;
          break;
        case InstrumentCoding::Delta16Little:
          previous_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(previous_ + static_cast<std::int16_t>(b[0] | b[1] << 8)));
          value = previous_ / 32768.0;
          break;
      }
      out[f * layout_.channels + c] = value;
    }
  }
  done_ += n;
  return n;
}

}  // namespace korvex
