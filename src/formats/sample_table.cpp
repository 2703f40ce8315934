/*
 * Chooses how a sample file is read or written and holds the copying that the formats share.
 * open_sample gathers the length, the first bytes and a four-character signature; sample_reader
 * then asks each reader in turn whether it recognises the file, and the chosen one gives the tone.
 * For writing, a letter picks the writer, and write_sample_file puts out header and PCM through
 * one BlockWriter.
 */
#include "formats/sample_table.h"

#include <array>

#include "core/errors.h"
#include "core/text_line.h"
#include "formats/audio_file.h"
#include "formats/fpv_header.h"
#include "formats/raw_sample.h"
#include "formats/wav_file.h"
#include "platform/file.h"

namespace korvex {
namespace {

// The readers in the order they are asked. Raw comes last: it takes any file.
const std::array<const SampleReader*, 3>& readers() {
  static const std::array<const SampleReader*, 3> table = {&audio_reader(), &fpv_reader(), &raw_reader()};
  return table;
}

struct WriterRow {
  char letter;
  const SampleWriter* writer;
};

const std::array<WriterRow, 3>& writers() {
  static const std::array<WriterRow, 3> table = {{{'\0', &pc8_writer()}, {'F', &fpv_writer()}, {'W', &wav_writer()}}};
  return table;
}

}  // namespace

SampleFile open_sample(File& file, std::string_view name, std::span<std::uint8_t> head_buffer) {
  SampleFile sample{file, std::string(name), 0, {}, {}, false, {}, {}};
  sample.length = file.size_at_open();
  const auto got = file.read(head_buffer.first(std::min(head_buffer.size(), kSampleHeadBytes)));
  if (!got) fatal_error(ERR_READ, Detail::file(name));
  // A view into the caller's buffer, which must therefore outlive the sample.
  sample.head = head_buffer.first(*got);
  // The signature is what the list-line reader gives for a line of four
  // characters. CRs can push it past the head; the reader then runs over
  // the file itself.
  if (const auto line = leading_text(sample.head, 4, *got == sample.length)) {
    sample.signature = line->text;
    sample.signature_at_end = line->at_end;
  } else {
    // The head has already been read, so the file must go back to its start before the line reader
    // runs.
    if (!file.seek(0)) fatal_error(ERR_READ, Detail::file(name));
    FileReader reader(file);
    sample.signature_at_end = read_text_line(reader, sample.signature, 4);
  }
  return sample;
}

const SampleReader& sample_reader(const SampleFile& sample) {
  // A file that ends within its signature is refused before any reader is asked, even the raw one.
  if (sample.signature_at_end) fatal_error(ERR_READ, Detail::file(sample.name));
  for (const SampleReader* reader : readers()) {
    if (reader->recognises(sample)) return *reader;
  }
  return raw_reader();
}

ToneEntry read_sample_header(File& file, std::string_view name, std::uint8_t list_kind, std::span<std::uint8_t> buffer,
                             Console& console) {
  std::array<std::uint8_t, kSampleHeadBytes> head{};
  SampleFile sample = open_sample(file, name, head);
  const ToneEntry tone = sample_reader(sample).read_tone(sample, list_kind, buffer, console);
  // Remarks are printed after read_tone has returned, so that those it adds are included.
  for (const std::string& remark : sample.remarks) warn(console, remark, Detail::file(sample.name));
  return tone;
}

const SampleWriter& sample_writer(char letter) {
  for (const WriterRow& row : writers()) {
    if (row.letter == letter) return *row.writer;
  }
  // An unknown letter gets the .PC8 writer, as '\0' does.
  return pc8_writer();
}

void append_stored_pcm(SampleFile& sample, std::uint64_t offset, std::uint32_t size, bool flip, BlockWriter& out) {
  // The size is passed as a count, so a file that ends early is an error here and not a shorter
  // tone. Bytes before the gap may already be written.
  if (!out.put_from(sample.file, offset, size, flip)) fatal_error(ERR_READ, Detail::file(sample.name));
}

void put_tone(BlockWriter& writer, const PcmSource& pcm, bool flip) {
  if (!writer.put_from(pcm.file, pcm.offset, pcm.size, flip)) fatal_error(ERR_READ, Detail::file(pcm.file.label()));
}

void write_sample_file(File& out, std::span<std::uint8_t> stage, std::span<const std::uint8_t> header,
                       const PcmSource& pcm, const std::function<void()>& after_header) {
  BlockWriter writer(out, stage, header);
  // Runs once the header is staged and room for it was found, but before any PCM; the header may
  // not be on disk yet.
  if (after_header) after_header();
  // The bank's PCM is offset-binary and sample files are two's complement, hence the flip.
  put_tone(writer, pcm, true);
  writer.finish();
}

}  // namespace korvex
