#include "formats/audio_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "formats/bytes.h"
#include "platform/file.h"

namespace korvex {
namespace {

// A chunk walk gives up after this many chunks: real files have a few dozen.
constexpr int kMaxChunks = 100000;

constexpr std::array<std::uint8_t, 16> kWave64Riff = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                                      0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr std::array<std::uint8_t, 16> kWave64Data = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11,
                                                      0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool has(std::span<const std::uint8_t> head, std::size_t at, std::string_view text) {
  return head.size() >= at + text.size() && std::memcmp(head.data() + at, text.data(), text.size()) == 0;
}

bool is_id3v2(std::span<const std::uint8_t> head) {
  if (!has(head, 0, "ID3") || head.size() < 10) return false;
  if (head[3] < 2 || head[3] > 4) return false;
  return std::all_of(head.begin() + 6, head.begin() + 10, [](std::uint8_t b) { return b < 0x80; });
}

std::uint32_t get_be32(std::span<const std::uint8_t> b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint64_t get_be64(std::span<const std::uint8_t> b) {
  return (std::uint64_t{get_be32(b)} << 32) | get_be32(b.subspan(4));
}

std::uint64_t get_le64(std::span<const std::uint8_t> b) {
  return std::uint64_t{get_le32(b)} | (std::uint64_t{get_le32(b.subspan(4))} << 32);
}

// Reads `out.size()` bytes at `offset`; false when the file has fewer.
bool read_at(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!file.seek(offset)) return false;
  const auto got = file.read(out);
  return got && *got == out.size();
}

// What a walk over a container's chunks learns of one chunk.
struct Chunk {
  bool is_data = false;
  bool to_end = false;     // data that run to the end of the file
  std::uint64_t body = 0;  // the data's bytes behind the chunk's header
  std::uint64_t step = 0;  // from this chunk to the next; 0: the walk cannot go on
};

// Walks the chunks from `at` to the data chunk: the file is cut when that
// chunk ends past it, or when the walk runs off the file before reaching
// it. Sizes are compared against what is left, so that none can wrap.
template <std::size_t HeaderBytes, typename Describe>
bool data_chunk_is_cut(File& file, std::uint64_t length, std::uint64_t at, Describe describe) {
  for (int k = 0; k < kMaxChunks; ++k) {
    std::array<std::uint8_t, HeaderBytes> header{};
    if (!read_at(file, at, header)) return true;
    const Chunk chunk = describe(at, std::span<const std::uint8_t>(header));
    if (chunk.is_data) return !chunk.to_end && chunk.body > length - at - HeaderBytes;
    if (chunk.step == 0 || chunk.step > length - at) return true;
    at += chunk.step;
  }
  return true;
}

// RIFF and AIFF chunks: a four-letter id and a 32-bit size, padded to an
// even length; little-endian in RIFF, big-endian in RIFX and AIFF. RF64 and
// BW64 give the real data size in their ds64 chunk.
bool riff_is_cut(File& file, std::uint64_t length, bool big_endian, std::string_view data_id) {
  std::uint64_t ds64_data = 0;
  return data_chunk_is_cut<8>(file, length, 12, [&](std::uint64_t at, std::span<const std::uint8_t> header) {
    const std::uint64_t size = big_endian ? get_be32(header.subspan(4)) : get_le32(header.subspan(4));
    const std::string_view id(reinterpret_cast<const char*>(header.data()), 4);
    if (id == "ds64") {
      std::array<std::uint8_t, 16> sizes{};
      if (read_at(file, at + 8, sizes)) ds64_data = get_le64(std::span(sizes).subspan(8));
    }
    Chunk chunk;
    chunk.is_data = id == data_id;
    chunk.body = size == 0xFFFFFFFF && ds64_data != 0 ? ds64_data : size;
    chunk.step = 8 + size + (size & 1);
    return chunk;
  });
}

// Wave64: 16-byte GUIDs and 64-bit sizes that count the 24-byte chunk
// header, chunks aligned to 8 bytes.
bool wave64_is_cut(File& file, std::uint64_t length) {
  return data_chunk_is_cut<24>(file, length, 40, [&](std::uint64_t, std::span<const std::uint8_t> header) {
    const std::uint64_t size = get_le64(header.subspan(16));
    Chunk chunk;
    chunk.is_data = std::equal(kWave64Data.begin(), kWave64Data.end(), header.begin());
    // A size shorter than its own header, or longer than the file, is cut.
    const bool whole = size >= 24 && size <= length;
    chunk.body = whole ? size - 24 : ~std::uint64_t{0};
    chunk.step = whole ? (size + 7) & ~std::uint64_t{7} : 0;
    return chunk;
  });
}

// CAF: a 64-bit size behind each chunk type; -1 for a data chunk that runs
// to the end of the file.
bool caf_is_cut(File& file, std::uint64_t length) {
  return data_chunk_is_cut<12>(file, length, 8, [&](std::uint64_t, std::span<const std::uint8_t> header) {
    const std::uint64_t size = get_be64(header.subspan(4));
    Chunk chunk;
    chunk.is_data = std::memcmp(header.data(), "data", 4) == 0;
    chunk.to_end = size == ~std::uint64_t{0};
    chunk.body = size;
    if (size <= length) chunk.step = 12 + size;
    return chunk;
  });
}

// .snd: the data offset and size in the header; all ones for an unknown size.
bool au_is_cut(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 12> header{};
  if (!read_at(file, 0, header)) return true;
  const std::uint64_t offset = get_be32(std::span(header).subspan(4));
  const std::uint64_t size = get_be32(std::span(header).subspan(8));
  return size != 0xFFFFFFFF && offset + size > length;
}

// Ogg: the pages must tile the file exactly, the last one marked as the end
// of its stream.
bool ogg_is_cut(File& file, std::uint64_t length) {
  std::uint64_t at = 0;
  bool last_ends_stream = false;
  while (at < length) {
    std::array<std::uint8_t, 27 + 255> page{};
    const auto head = std::span(page).first(27);
    if (!read_at(file, at, head) || std::memcmp(page.data(), "OggS", 4) != 0) return true;
    const std::size_t segments = page[26];
    if (!read_at(file, at + 27, std::span(page).subspan(27, segments))) return true;
    std::uint64_t body = 0;
    for (std::size_t s = 0; s < segments; ++s) body += page[27 + s];
    last_ends_stream = (page[5] & 0x04) != 0;
    at += 27 + segments + body;
  }
  return at != length || !last_ends_stream;
}

}  // namespace

std::optional<AudioContainer> audio_container(std::span<const std::uint8_t> head) {
  const bool wave = has(head, 8, "WAVE");
  if ((has(head, 0, "RIFF") || has(head, 0, "RF64") || has(head, 0, "BW64")) && wave) return AudioContainer::Riff;
  if (has(head, 0, "RIFX") && wave) return AudioContainer::Rifx;
  if (has(head, 0, "FORM") && (has(head, 8, "AIFF") || has(head, 8, "AIFC"))) return AudioContainer::Aiff;
  if (head.size() >= kWave64Riff.size() && std::equal(kWave64Riff.begin(), kWave64Riff.end(), head.begin())) {
    return AudioContainer::Wave64;
  }
  if (has(head, 0, "fLaC")) return AudioContainer::Flac;
  if (has(head, 0, "OggS")) return AudioContainer::Ogg;
  if (has(head, 0, "caff")) return AudioContainer::Caf;
  if (has(head, 0, ".snd")) return AudioContainer::Au;
  if (is_id3v2(head)) return AudioContainer::Mp3;
  if (has(head, 4, "ftyp")) return AudioContainer::Mp4;
  return std::nullopt;
}

bool container_is_cut(File& file, AudioContainer container, std::uint64_t length) {
  switch (container) {
    case AudioContainer::Riff: return riff_is_cut(file, length, false, "data");
    case AudioContainer::Rifx: return riff_is_cut(file, length, true, "data");
    case AudioContainer::Aiff: return riff_is_cut(file, length, true, "SSND");
    case AudioContainer::Wave64: return wave64_is_cut(file, length);
    case AudioContainer::Caf: return caf_is_cut(file, length);
    case AudioContainer::Au: return au_is_cut(file, length);
    case AudioContainer::Ogg: return ogg_is_cut(file, length);
    // FLAC states its frame count and is checked against what decodes.
    case AudioContainer::Flac:
    case AudioContainer::Mp3:
    case AudioContainer::Mp4: return false;
  }
  return false;
}

bool container_declares_frames(AudioContainer container) { return container != AudioContainer::Mp3; }

}  // namespace korvex
