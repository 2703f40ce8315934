/*
 * Treats a whole file as PCM when reading and writes PCM without a header, leaving the copying to
 * the shared helpers. The reader accepts any file, so it must be asked after all others.
 */
#include "formats/raw_sample.h"

#include "core/errors.h"
#include "platform/file.h"

namespace korvex {
namespace {

class RawReader final : public SampleReader {
 public:
  bool recognises(const SampleFile&) const override { return true; }

  ToneEntry read_tone(SampleFile& sample, std::uint8_t list_kind, std::span<std::uint8_t>,
                      Console&) const override {
    // A bank's size field has 32 bits; a larger sample would wrap.
    if (sample.length > 0xFFFFFFFF) fatal_error(ERR_READ, Detail::file(sample.name));
    ToneEntry tone;
    tone.size = static_cast<std::uint32_t>(sample.length);
    tone.loop_start = kNoLoop;
    tone.loop_end = kNoLoop;
    // A headerless file cannot tell its rate, so the kind of list decides: kind 1 gives
    // kLziRawRate, any other kDefaultRate.
    tone.rate = list_kind == 1 ? kLziRawRate : kDefaultRate;
    tone.form = PcmForm::PN;
    return tone;
  }

  void append_pcm(SampleFile& sample, std::uint32_t size, bool flip, std::span<std::uint8_t>,
                  BlockWriter& out) const override {
    // The data start at offset 0, as there is no header to skip.
    append_stored_pcm(sample, 0, size, flip, out);
  }
};

class Pc8Writer final : public SampleWriter {
 public:
  std::string_view extension() const override { return ".PC8"; }

  void write(File& out, std::span<std::uint8_t> stage, const ToneEntry&, Console&,
             const PcmSource& pcm) const override {
    // The empty header means that the first byte written is already PCM.
    write_sample_file(out, stage, {}, pcm);
  }
};

const RawReader kRawReader;
const Pc8Writer kPc8Writer;

}  // namespace

const SampleReader& raw_reader() { return kRawReader; }

const SampleWriter& pc8_writer() { return kPc8Writer; }

}  // namespace korvex
