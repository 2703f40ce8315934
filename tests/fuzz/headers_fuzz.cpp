// The headers: the input as a .PZI header (loading, listing rows, every
// definition kind, FPV headers of its slots, conversion to P86 slots), as a
// .P86 header (loading, conversion to PZI slots) and as a sample file (an
// audio file, an .FPV file or a raw sample).
#include <algorithm>
#include <vector>

#include "commands/convert_command.h"
#include "commands/info_command.h"
#include "core/errors.h"
#include "core/run.h"
#include "formats/fpv_header.h"
#include "formats/p86_header.h"
#include "formats/pzi_header.h"
#include "formats/sample_table.h"
#include "fuzz/fuzz_support.h"
#include "lists/definition_file.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/output_file.h"

namespace {

using namespace korvex;

std::vector<std::uint8_t> padded(const std::uint8_t* data, std::size_t size, std::size_t to) {
  std::vector<std::uint8_t> buffer(to, 0);
  std::copy_n(data, std::min(size, to), buffer.begin());
  return buffer;
}

void pzi(const std::uint8_t* data, std::size_t size, Console& console) {
  auto header = padded(data, size, WorkBuffers::kPziHeaderSize);
  // The slots as they stand, whether or not the magic passes.
  PziBank bank;
  for (std::size_t n = 0; n < kToneCount; ++n) bank.slots[n] = get_tone_entry(header, n);
  try {
    (void)decode_pzi_header(header);
  } catch (const FatalError&) {
  }
  for (std::size_t n = 0; n < kToneCount; ++n) {
    (void)format_tone_row(n, bank.slots[n]);
    std::vector<std::uint8_t> fpv(kFpvHeaderBytes);
    build_fpv_header(fpv, bank.slots[n], console);
  }
  ToneUsedTable used;
  used.fill(1);
  for (auto kind : {DefinitionKind::MMI, DefinitionKind::LAI, DefinitionKind::LQI, DefinitionKind::LZI}) {
    (void)format_definition_file(kind, "FUZZ", bank, used);
  }
  try {
    (void)pzi_to_p86_entries(bank);
  } catch (const FatalError&) {
  }
}

void p86(const std::uint8_t* data, std::size_t size, Console& console) {
  const auto header = padded(data, size, WorkBuffers::kP86HeaderSize);
  try {
    (void)p86_to_pzi_entries(decode_p86_header(header), console);
  } catch (const FatalError&) {
  }
}

// The input as a sample of each list kind: its tone, then its PCM.
void sample(std::string_view bytes, Console& console) {
  fuzz::write_file("SAMPLE", bytes);
  std::vector<std::uint8_t> buffer(4096);
  for (std::uint8_t kind : {0, 1}) {
    auto file = File::open_read((fuzz::scratch_dir() / "SAMPLE").string());
    try {
      std::array<std::uint8_t, kSampleHeadBytes> head{};
      SampleFile sample = open_sample(*file, "SAMPLE", head);
      const SampleReader& reader = sample_reader(sample);
      const ToneEntry tone = reader.read_tone(sample, kind, buffer, console);
      auto out = OutputFile::create((fuzz::scratch_dir() / "PCM").string());
      std::vector<std::uint8_t> stage(kPageBytes);
      BlockWriter writer(out->file(), stage);
      reader.append_pcm(sample, tone.size, tone.form == PcmForm::PN, buffer, writer);
      writer.finish();
    } catch (const FatalError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringConsole console;
  pzi(data, size, console);
  p86(data, size, console);
  sample(fuzz::as_text(data, size), console);
  return 0;
}
