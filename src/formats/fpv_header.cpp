/*
 * Turns a tone's values into a 256-byte "FSPP" header and back, and offers both directions through
 * the common sample reader and writer interfaces. When reading, the header is parsed into a
 * ToneEntry and the PCM behind it is copied in a separate call. When writing, the header is built
 * in a local array and handed on together with the PCM source. The reader and writer have no
 * fields, so one constant object of each is handed out by reference.
 */
#include "formats/fpv_header.h"

#include <algorithm>

#include "core/errors.h"
#include "core/messages.h"
#include "formats/bytes.h"
#include "platform/console.h"
#include "platform/file.h"

namespace korvex {
namespace {

constexpr std::size_t kFpvTop = 4;
constexpr std::size_t kFpvLength = 6;     // loop end, or size for a tone without loop
constexpr std::size_t kFpvLoopStart = 8;
constexpr std::size_t kFpvRateCode = 11;
constexpr std::size_t kFpvLoopFlag = 14;  // 0xFF looped, 0x01 no loop
constexpr std::size_t kFpvBlocks = 16;    // four copies of kFpvBlock
constexpr std::array<std::uint8_t, 8> kFpvBlock = {0x7F, 0x5F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55};
// The size from which the header's 16-bit fields can no longer hold it.
constexpr std::uint32_t kFpvSizeLimit = 0x8000;
// The writer chooses among the first seven codes only.
constexpr std::size_t kWritableRateCodes = 7;

class FpvReader final : public SampleReader {
 public:
  // The signature alone decides here; read_fpv_header() checks the length later.
  bool recognises(const SampleFile& sample) const override { return sample.signature == "FSPP"; }

  ToneEntry read_tone(SampleFile& sample, std::uint8_t, std::span<std::uint8_t>, Console&) const override {
    ToneEntry tone = read_fpv_header(sample);
    // read_fpv_header() does not set the form, so it is filled in here.
    tone.form = PcmForm::PN;
    return tone;
  }

  void append_pcm(SampleFile& sample, std::uint32_t size, bool flip, std::span<std::uint8_t>,
                  BlockWriter& out) const override {
    append_stored_pcm(sample, kFpvHeaderBytes, size, flip, out);
  }
};

class FpvWriter final : public SampleWriter {
 public:
  std::string_view extension() const override { return ".FPV"; }

  void write(File& out, std::span<std::uint8_t> stage, const ToneEntry& tone, Console& console,
             const PcmSource& pcm) const override {
    std::array<std::uint8_t, kFpvHeaderBytes> header{};
    build_fpv_header(header, tone, console);
    write_sample_file(out, stage, header, pcm, [&] {
      if (tone.size >= kFpvSizeLimit) warn(console, msg::kFpvOver32k);
    });
  }
};

const FpvReader kFpvReader;
const FpvWriter kFpvWriter;

}  // namespace

void build_fpv_header(std::span<std::uint8_t> header, const ToneEntry& tone, Console& console) {
  // Must come first: byte 15 and bytes 48 to 255 are not written below and keep this 0xFF.
  std::fill_n(header.begin(), kFpvHeaderBytes, std::uint8_t{0xFF});
  const char signature[] = "FSPP";
  std::copy_n(signature, 4, header.begin());
  put_le16(header.subspan(kFpvTop), 0);
  put_le16(header.subspan(kFpvLength), static_cast<std::uint16_t>(tone.loop_end));
  put_le16(header.subspan(kFpvLoopStart), static_cast<std::uint16_t>(tone.loop_start));
  header[10] = 0;

  std::uint8_t code = kDefaultRateCode;
  // A code is the rate's index in the table, so 22050 gives 2. The eighth rate, 4130, can be read
  // but is not searched here: it draws the warning and keeps code 3.
  const auto writable = std::span(RateTable).first(kWritableRateCodes);
  const auto found = std::find(writable.begin(), writable.end(), tone.rate);
  if (found == writable.end()) {
    warn(console, msg::kFpvRateUnsupported);
  } else {
    code = static_cast<std::uint8_t>(found - writable.begin());
  }
  header[kFpvRateCode] = code;
  header[12] = 0;
  header[13] = 0;

  header[kFpvLoopFlag] = 0xFF;
  // Replaces the loop fields stored above, so it has to follow them: a tone of 5000 bytes without
  // a loop gets flag 1, start 0 and length 5000.
  if (!tone.has_loop()) {
    header[kFpvLoopFlag] = 0x01;
    put_le16(header.subspan(kFpvLoopStart), 0);
    put_le16(header.subspan(kFpvLength), static_cast<std::uint16_t>(tone.size));
  }
  for (std::size_t i = 0; i < 4; ++i) {
    // The copies begin at 16, 24, 32 and 40 and end before 48.
    std::copy(kFpvBlock.begin(), kFpvBlock.end(), header.begin() + kFpvBlocks + 8 * i);
  }
}

ToneEntry read_fpv_header(SampleFile& sample) {
  // The signature alone does not make a header: the fields and the data
  // behind them must be there.
  if (sample.length < kFpvHeaderBytes || sample.head.size() <= kFpvLoopFlag) {
    fatal_error(ERR_READ, Detail::file(sample.name));
  }
  const auto head = sample.head;
  ToneEntry tone;
  tone.top = get_le16(head.subspan(kFpvTop));
  // The length check above keeps this subtraction from wrapping, and this one keeps the cast below
  // from losing bits.
  if (sample.length - kFpvHeaderBytes > 0xFFFFFFFF) fatal_error(ERR_READ, Detail::file(sample.name));
  tone.size = static_cast<std::uint32_t>(sample.length - kFpvHeaderBytes);
  tone.loop_start = get_le16(head.subspan(kFpvLoopStart));
  // Comes from the file's length; the header's field at 6 is not read.
  tone.loop_end = tone.size;
  const std::uint8_t code = head[kFpvRateCode];
  tone.rate = kDefaultRate;
  if (code < RateTable.size()) {
    tone.rate = RateTable[code];
  } else {
    sample.remarks.emplace_back(msg::kFpvRateCodeUnknown);
  }
  // Any flag other than 1 keeps the loop.
  if (head[kFpvLoopFlag] == 1) {
    tone.loop_start = kNoLoop;
    tone.loop_end = kNoLoop;
  }
  return tone;
}

const SampleReader& fpv_reader() { return kFpvReader; }

const SampleWriter& fpv_writer() { return kFpvWriter; }

}  // namespace korvex
