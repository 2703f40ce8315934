#include "formats/audio_container.h"
#include "platform/characters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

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
// What the chunks of a WAV file say besides where its data are.
struct RiffFacts {
  std::optional<std::uint16_t> format_tag;  // of the fmt chunk; of its sub-format when extensible
  std::optional<std::uint32_t> fact_frames;
};

bool riff_is_cut(File& file, std::uint64_t length, bool big_endian, std::string_view data_id,
                 RiffFacts* facts = nullptr) {
  std::uint64_t ds64_data = 0;
  return data_chunk_is_cut<8>(file, length, 12, [&](std::uint64_t at, std::span<const std::uint8_t> header) {
    const std::uint64_t size = big_endian ? get_be32(header.subspan(4)) : get_le32(header.subspan(4));
    const std::string_view id(reinterpret_cast<const char*>(header.data()), 4);
    if (id == "ds64") {
      std::array<std::uint8_t, 16> sizes{};
      if (read_at(file, at + 8, sizes)) ds64_data = get_le64(std::span(sizes).subspan(8));
    }
    if (facts != nullptr && id == "fmt " && size >= 2) {
      std::array<std::uint8_t, 2> tag{};
      if (read_at(file, at + 8, tag)) facts->format_tag = static_cast<std::uint16_t>(tag[0] | tag[1] << 8);
      // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID begins with the tag.
      if (facts->format_tag == 0xFFFE && size >= 26 && read_at(file, at + 8 + 24, tag)) {
        facts->format_tag = static_cast<std::uint16_t>(tag[0] | tag[1] << 8);
      }
    }
    if (facts != nullptr && id == "fact" && size >= 4) {
      std::array<std::uint8_t, 4> frames{};
      if (read_at(file, at + 8, frames)) facts->fact_frames = get_le32(frames);
    }
    Chunk chunk;
    chunk.is_data = id == data_id;
    chunk.body = size == 0xFFFFFFFF && ds64_data != 0 ? ds64_data : size;
    // A WAV written to a pipe cannot go back to fill in its sizes: all ones
    // there mean "to the end of the file".
    chunk.to_end = chunk.is_data && size == 0xFFFFFFFF && ds64_data == 0 && data_id == "data";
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

// VOC: behind the header (its size at 20), blocks of a type byte and a
// 24-bit size, up to a terminator (type 0, the file's last byte) or the
// end of the file; a block that runs past the end was cut. sox writes the
// size of a 16-bit sound block (type 9) 8 bytes short of its 12 bytes of
// parameters and its data: that form is whole when it ends the file with
// its terminator.
// A VOC's blocks walked from `at` to its terminator: where its last block
// of sound (1, 2 or 9) ends, and whether the terminator is the file's last
// byte; nullopt where a block runs past the file or the file ends before
// the terminator (cut). sox writes a type 9 block's size 8 short (without 8
// of its 12 bytes of parameters): once a file, the walk also goes on 8
// bytes past such a block's end and takes that way where it ends the file
// exactly and the other does not.
struct VocBlocks {
  std::optional<std::uint64_t> sound_end;
  bool exact = false;
};
std::optional<VocBlocks> voc_walk(File& file, std::uint64_t length, std::uint64_t at, VocBlocks blocks, bool may_skip,
                                  int& budget) {
  while (budget-- > 0 && at < length) {
    std::array<std::uint8_t, 4> block{};
    if (!read_at(file, at, std::span(block).first(1))) return std::nullopt;
    // The terminator ends the sound: bytes after it are none of it.
    if (block[0] == 0) {
      blocks.exact = at + 1 == length;
      return blocks;
    }
    if (!read_at(file, at, block)) return std::nullopt;
    const std::uint64_t size = block[1] | std::uint64_t{block[2]} << 8 | std::uint64_t{block[3]} << 16;
    if (size > length - at - 4) return std::nullopt;
    const std::uint64_t next = at + 4 + size;
    const bool sound = block[0] == 1 || block[0] == 2 || block[0] == 9;
    if (block[0] == 9 && may_skip && next + 8 <= length) {
      VocBlocks skipped = blocks;
      skipped.sound_end = next + 8;
      const auto past = voc_walk(file, length, next + 8, skipped, false, budget);
      // (Ending the file at the block's end is as exact as a terminator.)
      if (past && (past->exact || next + 8 == length)) {
        VocBlocks done = *past;
        done.exact = true;
        return done;
      }
    }
    at = next;
    if (sound) blocks.sound_end = at;
  }
  return std::nullopt;
}

std::optional<VocBlocks> voc_walk(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 2> header_size{};
  if (!read_at(file, 20, header_size)) return std::nullopt;
  int budget = kMaxChunks;
  return voc_walk(file, length, get_le16(header_size), VocBlocks{}, true, budget);
}

// Where a VOC's sound ends before the file does.
std::optional<std::uint64_t> voc_end(File& file, std::uint64_t length) {
  const auto blocks = voc_walk(file, length);
  if (!blocks || !blocks->sound_end || *blocks->sound_end >= length) return std::nullopt;
  return blocks->sound_end;
}

bool voc_is_cut(File& file, std::uint64_t length) { return !voc_walk(file, length); }

// NIST SPHERE: a text header of the size its second line gives, whose
// sample_count, channel_count and sample_n_bytes fields say how many data
// bytes follow it.
constexpr std::uint64_t kNistLeast = 16;  // "NIST_1A\n   1024\n"
bool nist_is_cut(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 1024> text{};
  const auto got = std::min<std::uint64_t>(text.size(), length);
  if (!read_at(file, 0, std::span(text).first(static_cast<std::size_t>(got)))) return true;
  const std::string_view header(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(got));
  // The integer field `name` ("name -i 123"), or nullopt.
  const auto field = [&](std::string_view name) -> std::optional<std::uint64_t> {
    for (std::size_t at = header.find(name); at != std::string_view::npos; at = header.find(name, at + 1)) {
      if (at != 0 && header[at - 1] != '\n' && header[at - 1] != '\r') continue;
      std::size_t k = at + name.size();
      if (header.substr(k, 4) != " -i ") continue;
      k += 4;
      std::uint64_t value = 0;
      bool digits = false;
      while (k < header.size() && header[k] >= '0' && header[k] <= '9' && value < (1ULL << 40)) {
        value = value * 10 + static_cast<std::uint64_t>(header[k++] - '0');
        digits = true;
      }
      if (digits) return value;
    }
    return std::nullopt;
  };
  std::uint64_t header_bytes = 0;
  for (std::size_t k = 8; k < header.size() && header[k] != '\n'; ++k) {
    if (header[k] >= '0' && header[k] <= '9') header_bytes = header_bytes * 10 + static_cast<std::uint64_t>(header[k] - '0');
    if (header_bytes > length) return true;
  }
  // A header smaller than its own first two lines puts the data inside it:
  // its text would be read as samples.
  if (header_bytes < kNistLeast) return true;
  const auto samples = field("sample_count");
  if (!samples || header_bytes > length) return header_bytes > length;
  // Each factor past the file's size is a cut on its own (a value of 0
  // holds no data), so the product cannot wrap.
  std::uint64_t data = *samples;
  for (const std::uint64_t factor : {field("channel_count").value_or(1), field("sample_n_bytes").value_or(1)}) {
    if (data == 0 || factor == 0) return false;
    if (factor > length || data > length / factor) return true;
    data *= factor;
  }
  return data > length - header_bytes;
}

// AVR: a header of 128 bytes; its frame count (at 26) counts the values
// of one channel, of 8 or 16 bits (the width at 14; stereo when the word
// at 12 is not 0).
bool avr_is_cut(File& file, std::uint64_t length) {
  constexpr std::uint64_t kHeader = 128;
  std::array<std::uint8_t, 30> header{};
  if (!read_at(file, 0, header)) return true;
  const std::uint64_t channels = get_be16(std::span(header).subspan(12)) == 0 ? 1 : 2;
  const std::uint64_t bytes = (get_be16(std::span(header).subspan(14)) + 7) / 8;
  const std::uint64_t frames = get_be32(std::span(header).subspan(26));
  return length < kHeader || frames * channels * bytes > length - kHeader;
}

// MATLAB 5: a header of 128 bytes ("IM" at 126: little-endian), then
// matrices of elements of an 8-byte tag (type and size) each; a small
// element keeps its size in the type's upper half and its data in the tag.
// A matrix's own size may count a few bytes more than its elements (sox
// writes it so); the elements' sizes are exact, the last one the samples.
bool mat5_is_cut(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 2> endian{};
  if (!read_at(file, 126, endian)) return true;
  const bool little = endian[0] == 'I';
  // The element at `at`: its type, and the bytes from it to the next.
  const auto element = [&](std::uint64_t at, std::uint64_t& step) -> std::optional<std::uint32_t> {
    std::array<std::uint8_t, 8> tag{};
    if (!read_at(file, at, tag)) return std::nullopt;
    const std::uint32_t type = little ? get_le32(tag) : get_be32(tag);
    const std::uint64_t size = little ? get_le32(std::span(tag).subspan(4)) : get_be32(std::span(tag).subspan(4));
    if ((type >> 16) != 0) {
      step = 8;
    } else {
      if (size > length - at - 8) return std::nullopt;
      step = 8 + ((size + 7) & ~std::uint64_t{7});
    }
    return type;
  };
  constexpr std::uint32_t kMatrix = 14;
  std::uint64_t at = 128;
  if (at >= length) return true;
  for (int k = 0; k < kMaxChunks && at < length; ++k) {
    std::array<std::uint8_t, 8> tag{};
    if (!read_at(file, at, tag)) return true;
    const std::uint32_t type = little ? get_le32(tag) : get_be32(tag);
    const std::uint64_t size = little ? get_le32(std::span(tag).subspan(4)) : get_be32(std::span(tag).subspan(4));
    if (type != kMatrix) {
      std::uint64_t step = 0;
      if (!element(at, step)) return true;
      at += step;
      continue;
    }
    const std::uint64_t end = at + 8 + size;
    at += 8;
    while (at < end && at < length) {
      std::uint64_t step = 0;
      if (!element(at, step)) return true;
      at += step;
    }
  }
  return false;
}

// Psion WVE: its data size at 18, behind four markers and a version; the
// data follow a header of 32 bytes.
bool wve_is_cut(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 4> size{};
  if (!read_at(file, 18, size)) return true;
  return length < 32 || get_be32(size) > length - 32;
}

// One MPEG audio frame header: its frame's length in bytes, or 0 when the
// four bytes are no valid header (no sync, a reserved version, layer,
// bitrate, rate or emphasis, or the free bitrate).
struct MpegFrame {
  std::size_t length = 0;
  bool mpeg1 = false;
  bool mono = false;
};

MpegFrame mpeg_frame(std::span<const std::uint8_t> h) {
  if (h.size() < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return {};
  const int version = (h[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (h[1] >> 1) & 3;    // 0: reserved, 1: III, 2: II, 3: I
  const int bitrate_index = h[2] >> 4;
  const int rate_index = (h[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3 || (h[3] & 3) == 2) {
    return {};
  }
  static constexpr std::array<std::array<int, 15>, 5> kBitrates = {{
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 layers II, III
  }};
  static constexpr std::array<std::array<int, 3>, 4> kRates = {{{11025, 12000, 8000}, {0, 0, 0},
                                                                {22050, 24000, 16000}, {44100, 48000, 32000}}};
  const bool mpeg1 = version == 3;
  const std::size_t table = mpeg1 ? static_cast<std::size_t>(3 - layer) : (layer == 3 ? 3 : 4);
  const long bitrate = kBitrates[table][static_cast<std::size_t>(bitrate_index)] * 1000L;
  const long rate = kRates[static_cast<std::size_t>(version)][static_cast<std::size_t>(rate_index)];
  const long padding = (h[2] >> 1) & 1;
  long length = 0;
  if (layer == 3) {
    length = (12 * bitrate / rate + padding) * 4;
  } else if (layer == 1 && !mpeg1) {
    length = 72 * bitrate / rate + padding;
  } else {
    length = 144 * bitrate / rate + padding;
  }
  return {static_cast<std::size_t>(length), mpeg1, (h[3] >> 6) == 3};
}

// Whether the extension of `name` is one of `known` (upper case), in any case.
template <std::size_t N>
bool extension_in(std::string_view name, const std::array<std::string_view, N>& known) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  // A dot in a folder's name is no extension.
  if (next_separator(extension) != std::string_view::npos) return false;
  return std::any_of(known.begin(), known.end(), [&](std::string_view one) {
    return one.size() == extension.size() &&
           std::equal(one.begin(), one.end(), extension.begin(), [](char a, char b) {
             return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b);
           });
  });
}

// Whether the frame whose header stands at `at` carries an encoder's tag:
// Xing or Info behind its side information, or VBRI 32 bytes in.
bool has_encoder_tag(File& file, std::uint64_t at, const MpegFrame& frame) {
  std::array<std::uint8_t, 4> tag{};
  const std::size_t side_info = frame.mpeg1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  if (read_at(file, at + 4 + side_info, tag) && (has(tag, 0, "Xing") || has(tag, 0, "Info"))) return true;
  return read_at(file, at + 36, tag) && has(tag, 0, "VBRI");
}

// The offset of the first byte that is not zero, or `length`.
std::uint64_t after_zero_bytes(File& file, std::uint64_t length) {
  std::array<std::uint8_t, 4096> block{};
  std::uint64_t at = 0;
  while (at < length) {
    const auto part = std::span(block).first(static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - at)));
    if (!read_at(file, at, part)) return length;
    const auto nonzero = std::find_if(part.begin(), part.end(), [](std::uint8_t b) { return b != 0; });
    if (nonzero != part.end()) return at + static_cast<std::uint64_t>(nonzero - part.begin());
    at += part.size();
  }
  return length;
}

}  // namespace

bool has_audio_extension(std::string_view name) {
  static constexpr std::array<std::string_view, 34> kExtensions = {
      "WAV", "WAVE", "AIF", "AIFF", "AIFC", "FLAC", "OGG", "OGA", "OPUS", "MP3",  "MP2",   "MP1",
      "MPA", "M4A",  "MP4", "CAF",  "AU",   "SND",  "W64", "RF64", "BWF",  "VOC",  "8SVX",  "SVX",
      "IFF", "SF",   "IRCAM", "NIST", "SPH", "PAF",  "AVR", "XI",   "PVF",  "MAT"};
  return extension_in(name, kExtensions);
}

bool has_mpeg_extension(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kExtensions = {"MP3", "MP2", "MP1", "MPA"};
  return extension_in(name, kExtensions);
}

std::optional<std::uint64_t> mpeg_audio_stream_start(File& file, std::uint64_t length,
                                                     std::span<const std::uint8_t> head, std::string_view name) {
  constexpr std::size_t kHeaderBytes = 4;
  if (head.size() >= kHeaderBytes) {
    const MpegFrame first = mpeg_frame(head.first(kHeaderBytes));
    if (first.length != 0 && has_encoder_tag(file, 0, first)) return 0;
  }
  if (!has_mpeg_extension(name)) return std::nullopt;
  const std::uint64_t start = after_zero_bytes(file, length);
  // An ID3v2 tag there (ffmpeg's and lame --id3v2-only's files) says MPEG
  // as it does at the start of a file.
  std::array<std::uint8_t, 10> tag{};
  if (start + tag.size() <= length && read_at(file, start, tag) && is_id3v2(tag)) return start;
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (start + kHeaderBytes > length || !read_at(file, start, header)) return std::nullopt;
  const MpegFrame first = mpeg_frame(header);
  if (first.length == 0) return std::nullopt;
  if (start + first.length == length || has_encoder_tag(file, start, first)) return start;
  const std::uint64_t second = start + first.length;
  if (second + kHeaderBytes > length || !read_at(file, second, header)) return std::nullopt;
  if (mpeg_frame(header).length == 0) return std::nullopt;
  return start;
}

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
  if (has(head, 0, "Creative Voice File\x1A")) return AudioContainer::Voc;
  if (has(head, 0, "FORM") && (has(head, 8, "8SVX") || has(head, 8, "16SV"))) return AudioContainer::Svx;
  if (head.size() >= 4) {
    // 64 A3 0n 00 (big-endian) or 00 0n A3 64 (little-endian), n from 1 to 4.
    const bool big = head[0] == 0x64 && head[1] == 0xA3 && head[2] >= 1 && head[2] <= 4 && head[3] == 0;
    const bool little = head[0] == 0 && head[1] >= 1 && head[1] <= 4 && head[2] == 0xA3 && head[3] == 0x64;
    if (big || little) return AudioContainer::Ircam;
  }
  if (has(head, 0, "NIST_1A\n") || has(head, 0, "NIST_1A\r")) return AudioContainer::Nist;
  if (has(head, 0, " paf") || has(head, 0, "fap ")) return AudioContainer::Paf;
  if (has(head, 0, "2BIT")) return AudioContainer::Avr;
  if (has(head, 0, "Extended Instrument: ")) return AudioContainer::Xi;
  if (has(head, 0, "PVF1\n") || has(head, 0, "PVF1\r")) return AudioContainer::Pvf;
  if (has(head, 0, "MATLAB 5.0 MAT-file")) return AudioContainer::Mat5;
  if (has(head, 0, "ALawSoundFile**")) return AudioContainer::Wve;
  return std::nullopt;
}

namespace {

// The first forward loop of a WAV smpl chunk's body: its end is the last
// frame of the loop.
std::optional<std::pair<std::uint32_t, std::uint32_t>> smpl_loop(std::span<const std::uint8_t> body) {
  if (body.size() < 36) return std::nullopt;
  const std::uint32_t count = get_le32(body.subspan(28));
  for (std::uint64_t k = 0; k < count && 36 + (k + 1) * 24 <= body.size(); ++k) {
    const auto loop = body.subspan(static_cast<std::size_t>(36 + k * 24), 24);
    if (get_le32(loop.subspan(4)) != 0) continue;  // 0: forward
    const std::uint32_t start = get_le32(loop.subspan(8)), end = get_le32(loop.subspan(12));
    if (end == 0xFFFFFFFFU) return std::nullopt;
    return std::pair(start, end + 1);
  }
  return std::nullopt;
}

// FLAC: the metadata blocks behind "fLaC", up to the last; an APPLICATION
// block (type 2) with the id "riff" holds one chunk of the WAV file the
// FLAC file was made from.
std::optional<std::pair<std::uint32_t, std::uint32_t>> flac_foreign_loop(File& file, std::uint64_t length) {
  constexpr std::uint64_t kLargestSmpl = 36 + 24 * 256;
  std::uint64_t at = 4;
  for (int k = 0; k < kMaxChunks && at + 4 <= length; ++k) {
    std::array<std::uint8_t, 4> header{};
    if (!read_at(file, at, header)) return std::nullopt;
    const bool last = (header[0] & 0x80) != 0;
    const int type = header[0] & 0x7F;
    const std::uint64_t size = (std::uint64_t{header[1]} << 16) | (std::uint64_t{header[2]} << 8) | header[3];
    if (type == 2 && size >= 12 && at + 4 + size <= length) {
      std::array<std::uint8_t, 12> start{};
      if (read_at(file, at + 4, start) && has(start, 0, "riffsmpl")) {
        const std::uint64_t body_size = std::min<std::uint64_t>({get_le32(std::span(start).subspan(8)), size - 12,
                                                                 kLargestSmpl});
        std::vector<std::uint8_t> body(static_cast<std::size_t>(body_size));
        if (!read_at(file, at + 16, body)) return std::nullopt;
        return smpl_loop(body);
      }
    }
    if (last) break;
    at += 4 + size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> container_loop(File& file, AudioContainer container,
                                                                       std::uint64_t length) {
  if (container == AudioContainer::Flac) return flac_foreign_loop(file, length);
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
    case AudioContainer::Voc: return voc_is_cut(file, length);
    case AudioContainer::Svx: return riff_is_cut(file, length, true, "BODY");
    case AudioContainer::Nist: return nist_is_cut(file, length);
    case AudioContainer::Avr: return avr_is_cut(file, length);
    case AudioContainer::Mat5: return mat5_is_cut(file, length);
    case AudioContainer::Wve: return wve_is_cut(file, length);
    // FLAC states its frame count and is checked against what decodes.
    case AudioContainer::Flac:
    case AudioContainer::Mp3:
    case AudioContainer::Mp4: return false;
    // IRCAM, PAF and PVF store no length: their data run to the end of
    // the file.
    default: return false;
  }
}

std::optional<std::uint64_t> sound_end(File& file, AudioContainer container, std::uint64_t length) {
  return container == AudioContainer::Voc ? voc_end(file, length) : std::nullopt;
}

std::optional<std::uint64_t> stated_frame_count(File& file, AudioContainer container, std::uint64_t length) {
  if (container != AudioContainer::Riff) return std::nullopt;
  RiffFacts facts;
  if (riff_is_cut(file, length, false, "data", &facts)) return std::nullopt;
  constexpr std::uint16_t kPcm = 1, kFloat = 3;
  if (!facts.format_tag || *facts.format_tag == kPcm || *facts.format_tag == kFloat) return std::nullopt;
  return facts.fact_frames;
}

}  // namespace korvex
