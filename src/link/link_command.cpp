#include "link/link_command.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "export/definition_file.h"
#include "formats/audio_file.h"
#include "formats/fpv_header.h"
#include "formats/pcm.h"
#include "formats/pzi_header.h"
#include "link/lfi_list.h"
#include "link/lzi_list.h"
#include "link/text_line.h"
#include "platform/file.h"
#include "shell/errors.h"
#include "shell/file_lookup.h"
#include "shell/messages.h"

namespace korvex {
namespace {

std::string with_bank_extension(std::string path) {
  if (!split_path(path).has_extension) path += ".PZI";
  return path;
}

// The numbers a list line gives; NOT_GIVEN keeps the sample's own.
struct Overrides {
  std::uint16_t rate = kRateNotGiven;
  std::uint32_t loop_start = kLoopNotGiven;
  std::uint32_t loop_end = kLoopNotGiven;
};

// State of one link: the two passes share it.
class Linker {
 public:
  Linker(Run& run, std::uint8_t list_kind) : run_(run), list_kind_(list_kind) {}

  std::size_t count() const { return link_count_; }

  // Reads one sample's header, places it in `slot` and remembers it as list
  // position count().
  void take_sample(std::size_t slot, const std::string& sample_name, const Overrides& list, PcmForm form) {
    run_.console.text(".");
    auto lookup = open_with_search(sample_name, "FPD", ".FPV");
    if (!lookup.file) fatal_error(ERR_OPEN, Detail::file(sample_name));
    ToneEntry entry;
    auto audio = AudioDecoder::open(*lookup.file, sample_name);
    if (audio) {
      entry = audio_entry(*audio);
    } else {
      entry = read_sample_header(*lookup.file, list_kind_, run_.console);
    }
    audio_sizes_[link_count_] = audio ? std::optional(entry.size) : std::nullopt;
    inputs_.push_back(lookup.file->id());
    lookup.file->close();

    if (list.rate != kRateNotGiven) entry.rate = list.rate;
    if (list.loop_start != kLoopNotGiven) entry.loop_start = list.loop_start;
    if (list.loop_end != kLoopNotGiven) entry.loop_end = list.loop_end;
    // The sample's own top moves only its slot, not where its data go.
    entry.top += data_offset_;
    put_tone_entry(run_.buffers.pzi_header, slot, entry);
    run_.buffers.name_table[link_count_] = sample_name;
    pcm_form_table_[link_count_] = form;
    data_offset_ += entry.size;
    ++link_count_;
  }

  void remember_input(const File& file) { inputs_.push_back(file.id()); }

  // Creates the bank, writes the header and appends every sample's data.
  void write_bank(const std::string& bank_path) {
    run_.console.field12(bank_path);
    run_.console.text(msg::kCreating);
    // Replacing one of the files being linked would destroy it before its
    // data are read back.
    if (const auto existing = File::existing_output(bank_path);
        existing && std::find(inputs_.begin(), inputs_.end(), *existing) != inputs_.end()) {
      fatal_error(ERR_SAME_FILE, Detail::file(bank_path));
    }
    auto bank = File::create(bank_path);
    if (!bank) fatal_error(ERR_OPEN, Detail::file(bank_path));
    if (!bank->write(std::span(run_.buffers.pzi_header).first(kPziHeaderBytes))) fatal_error(ERR_WRITE);
    for (std::size_t i = 0; i < link_count_; ++i) append_sample(*bank, i);
    if (!bank->close()) fatal_error(ERR_WRITE);
  }

 private:
  void append_sample(File& bank, std::size_t i) {
    auto lookup = open_with_search(run_.buffers.name_table[i], "FPD", ".FPV");
    run_.console.field12(lookup.display_name);
    run_.console.text(msg::kLinking);
    if (!lookup.file) fatal_error(ERR_OPEN, Detail::file(lookup.display_name));
    File& sample = *lookup.file;
    // A name matched without regard to case may now find the new bank.
    if (sample.id() == bank.id()) fatal_error(ERR_SAME_FILE, Detail::file(lookup.display_name));
    if (audio_sizes_[i]) {
      // Decoded audio is in the bank's convention already, whatever the list says.
      auto audio = AudioDecoder::open(sample, lookup.display_name);
      const auto frames = audio ? audio->decode(run_.buffers.copy_buffer, file_sink(bank)) : 0;
      if (!audio || frames != *audio_sizes_[i]) fatal_error(ERR_AUDIO, Detail::file(lookup.display_name));
      return;
    }
    const SampleKind kind = sample_signature(sample);
    if (kind == SampleKind::Empty) fatal_error(ERR_READ);
    if (!sample.seek(kind == SampleKind::Fpv ? kFpvHeaderBytes : 0)) fatal_error(ERR_READ);
    copy_pcm(sample, bank, run_.buffers.copy_buffer, kCopyChunk, pcm_form_table_[i]);
  }

  // The whole file is decoded once here, so a broken one is refused before
  // the bank is created and the size is that of the data that will follow.
  ToneEntry audio_entry(AudioDecoder& audio) {
    ToneEntry entry{0, 0, kNoLoop, kNoLoop, audio.rate()};
    if (const auto loop = audio.loop()) {
      entry.loop_start = loop->start;
      entry.loop_end = loop->end;
    }
    entry.size = audio.decode(run_.buffers.copy_buffer, [](std::span<const std::uint8_t>) {});
    return entry;
  }

  Run& run_;
  std::uint8_t list_kind_;
  std::array<std::optional<std::uint32_t>, kToneCount> audio_sizes_{};
  std::uint32_t data_offset_ = 0;
  std::size_t link_count_ = 0;
  std::array<PcmForm, kToneCount> pcm_form_table_{};
  std::vector<FileId> inputs_;
};

std::string link_lfi_list(FileReader& list, Linker& linker, Run& run) {
  const LfiLine bank_line = parse_lfi_line(list);
  // A list without a '#' line names no bank.
  if (bank_line.result == LfiLine::End) fatal_error(ERR_READ);
  const std::string bank_path = with_bank_extension(bank_line.name);
  while (true) {
    const LfiLine line = parse_lfi_line(list);
    if (line.result == LfiLine::End || linker.count() == kToneCount) break;
    const PcmForm form = extension_is(line.name, ".PPI") ? PcmForm::PP : PcmForm::PN;
    const std::size_t tone = linker.count();
    linker.take_sample(tone, line.name, Overrides{line.rate, line.loop_start, line.loop_end}, form);
    run.tone_used[tone] = 1;
  }
  return bank_path;
}

std::string link_lzi_list(FileReader& list, Linker& linker, Run& run) {
  std::string bank_line;
  do {
    if (read_text_line(list, bank_line, 81)) fatal_error(ERR_READ);
  } while (bank_line.empty());
  const std::string bank_path = with_bank_extension(bank_line);
  std::string sample_name;
  while (linker.count() < kToneCount) {
    const LziLine line = parse_lzi_line(list, sample_name, run.tone_used);
    if (line.end) break;
    linker.take_sample(line.tone, sample_name, Overrides{line.rate, line.loop_start, line.loop_end}, line.pcm_form);
  }
  return bank_path;
}

}  // namespace

void cmd_link(Run& run, std::string_view file_name, std::string_view command_word) {
  std::uint8_t list_kind = extension_is(file_name, ".LZI") ? 1 : 0;
  auto list = open_with_search(file_name, "", ".LFI");
  if (!list.file) {
    list = open_with_search(file_name, "", ".LZI");
    if (!list.file) fatal_error(ERR_OPEN, Detail::file(file_name));
    list_kind = 1;
  }

  init_pzi_header(run.buffers.pzi_header);
  run.console.text(msg::kPziHeaderBuilding);
  Linker linker(run, list_kind);
  linker.remember_input(*list.file);
  std::string bank_path;
  {
    FileReader reader(*list.file);
    bank_path = list_kind == 1 ? link_lzi_list(reader, linker, run) : link_lfi_list(reader, linker, run);
  }
  run.console.text("\n");
  list.file->close();

  linker.write_bank(bank_path);

  const char letter = second_char(command_word);
  if (letter != 'Z' && letter != 'z') write_definition_file(run, letter, split_path(bank_path).name);
  run.console.text(msg::kDone);
}

}  // namespace korvex
