#include "formats/wav_file.h"

#include <array>
#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "formats/bytes.h"
#include "platform/file.h"

namespace korvex {
namespace {

constexpr std::size_t kFmtBytes = 16;
constexpr std::size_t kSmplBytes = 60;  // 36 bytes of fields and one 24-byte loop
constexpr std::uint32_t kUnityNote = 60;

void put_id(std::uint8_t* at, const char* id) { std::memcpy(at, id, 4); }

}  // namespace

std::size_t build_wav_header(std::span<std::uint8_t, kWavHeaderRoom> header, const ToneEntry& tone, bool loop) {
  std::fill(header.begin(), header.end(), std::uint8_t{0});
  const std::uint32_t data_bytes = tone.size + (tone.size & 1);
  const std::size_t length = 12 + 8 + kFmtBytes + (loop ? 8 + kSmplBytes : 0) + 8;
  std::uint8_t* p = header.data();
  put_id(p, "RIFF");
  put_le32(header.subspan(4), static_cast<std::uint32_t>(length - 8 + data_bytes));
  put_id(p + 8, "WAVE");
  put_id(p + 12, "fmt ");
  put_le32(header.subspan(16), kFmtBytes);
  put_le16(header.subspan(20), 1);                      // PCM
  put_le16(header.subspan(22), 1);                      // one channel
  put_le32(header.subspan(24), tone.rate);              // frames a second
  put_le32(header.subspan(28), tone.rate);              // bytes a second
  put_le16(header.subspan(32), 1);                      // bytes a frame
  put_le16(header.subspan(34), 8);                      // bits a sample
  std::size_t at = 36;
  if (loop) {
    put_id(p + at, "smpl");
    put_le32(header.subspan(at + 4), kSmplBytes);
    put_le32(header.subspan(at + 16), 1000000000u / tone.rate);  // sample period, ns
    put_le32(header.subspan(at + 20), kUnityNote);
    put_le32(header.subspan(at + 36), 1);                        // one loop
    put_le32(header.subspan(at + 52), tone.loop_start);          // forward, from
    put_le32(header.subspan(at + 56), tone.loop_end - 1);        // to its last sample
    at += 8 + kSmplBytes;
  }
  put_id(p + at, "data");
  put_le32(header.subspan(at + 4), tone.size);
  return at + 8;
}

namespace {

class WavWriter final : public SampleWriter {
 public:
  std::string_view extension() const override { return ".WAV"; }

  void write(File& out, std::span<std::uint8_t> stage, const ToneEntry& tone, Console& console,
             const PcmSource& pcm) const override {
    if (tone.has_loop() && !tone.loop_inside_data()) warn(console, msg::kWavLoopOutside);
    std::array<std::uint8_t, 128> header{};
    const std::size_t length = build_wav_header(header, tone, tone.loop_inside_data());
    BlockWriter writer(out, stage, std::span(header).first(length));
    // WAV data are offset-binary, as the bank holds them.
    put_tone(writer, pcm, false);
    // A chunk of odd length is padded to an even one.
    if (tone.size & 1) writer.put(std::array<std::uint8_t, 1>{0});
    writer.finish();
  }
};

const WavWriter kWavWriter;

}  // namespace

const SampleWriter& wav_writer() { return kWavWriter; }

}  // namespace korvex
