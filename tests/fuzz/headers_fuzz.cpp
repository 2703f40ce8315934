// The headers: the input as a .PZI header (loading, listing rows, every
// definition kind, FPV headers of its slots, conversion to P86 slots), as a
// .P86 header (loading, conversion to PZI slots) and as a sample file (an
// audio file, an .FPV file or a raw sample).
#include <algorithm>
#include <vector>

#include "convert/convert_command.h"
#include "export/definition_file.h"
#include "export/info_command.h"
#include "formats/audio_file.h"
#include "formats/fpv_header.h"
#include "formats/p86_header.h"
#include "formats/pzi_header.h"
#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "platform/file.h"
#include "shell/errors.h"

namespace {

using namespace korvex;

std::vector<std::uint8_t> padded(const std::uint8_t* data, std::size_t size, std::size_t to) {
  std::vector<std::uint8_t> buffer(to, 0);
  std::copy_n(data, std::min(size, to), buffer.begin());
  return buffer;
}

void pzi(const std::uint8_t* data, std::size_t size, Console& console) {
  auto header = padded(data, size, 2400);
  ToneUsedTable used{};
  try {
    check_pzi_header(header, used);
  } catch (const FatalError&) {
  }
  for (std::size_t n = 0; n < kToneCount; ++n) {
    (void)format_tone_row(n, get_tone_entry(header, n));
    std::vector<std::uint8_t> fpv(272);
    build_fpv_header(fpv, tone_slot(std::span<const std::uint8_t>(header), n), console);
  }
  used.fill(1);
  for (auto kind : {DefinitionKind::MMI, DefinitionKind::LAI, DefinitionKind::LQI, DefinitionKind::LZI}) {
    (void)format_definition_file(kind, "FUZZ", header, used);
  }
  std::vector<std::uint8_t> p86(1616);
  init_p86_header(p86);
  try {
    pzi_to_p86_entries(p86, header);
  } catch (const FatalError&) {
  }
}

void p86(const std::uint8_t* data, std::size_t size, Console& console) {
  const auto header = padded(data, size, 1616);
  std::vector<std::uint8_t> out(2400);
  init_pzi_header(out);
  try {
    check_p86_header(header);
    p86_to_pzi_entries(header, out, console);
  } catch (const FatalError&) {
  }
}

void sample(std::string_view bytes, Console& console) {
  fuzz::write_file("SAMPLE", bytes);
  {
    auto file = File::open_read((fuzz::scratch_dir() / "SAMPLE").string());
    try {
      if (auto audio = AudioDecoder::open(*file, "SAMPLE")) {
        std::vector<std::uint8_t> buffer(4096);
        (void)audio->decode(buffer, [](std::span<const std::uint8_t>) {});
      }
    } catch (const FatalError&) {
    }
  }
  for (std::uint8_t kind : {0, 1}) {
    auto file = File::open_read((fuzz::scratch_dir() / "SAMPLE").string());
    try {
      (void)read_sample_header(*file, kind, console);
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
