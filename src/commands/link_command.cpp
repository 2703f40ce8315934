#include "commands/link_command.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file_lookup.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/text_line.h"
#include "formats/audio_container.h"
#include "formats/file_kind.h"
#include "formats/pzi_header.h"
#include "formats/raw_sample.h"
#include "formats/sample_table.h"
#include "sound/crossfade.h"
#include "lists/definition_file.h"
#include "lists/lfi_list.h"
#include "lists/lzi_list.h"
#include "platform/file.h"
#include "platform/process.h"

namespace korvex {
namespace {

// A bank line that names nothing (a bare '#') would build a bank called
// ".PZI": no list means that.
std::string bank_path_of(std::string name, const File& list) {
  if (name.find_first_not_of(" \t") == std::string::npos) fatal_error(ERR_NO_BANK_NAME, Detail::file(list.label()));
  if (!split_path(name).has_extension) name += ".PZI";
  return name;
}

// The numbers a list line gives; NOT_GIVEN keeps the sample's own.
struct Overrides {
  std::uint16_t rate = kRateNotGiven;
  std::uint32_t loop_start = kLoopNotGiven;
  std::uint32_t loop_end = kLoopNotGiven;
  // An .LFI rate field's whole number, which is cut to 16 bits.
  std::optional<std::uint32_t> rate_value;
  TextAfterNumbers text_after{};
  NumberOverflows overflow{};
};

// Descriptors a link holds besides its samples: the standard three, the
// list, the bank and its temporary, folders being read, libraries loading.
constexpr std::size_t kFilesBesideSamples = 32;

// The warnings of the first pass, shown once its line of dots is done.
struct Remark {
  ListPlace place;  // the list line the warning is about
  std::string message;
  std::string name;
};

// What the first pass learnt of one sample, by list position. The file
// stays open from the first pass to the second (128 at most), so that it is
// looked up and opened once, unless the process may not hold that many
// files open; the second pass then opens it again, and takes it only if it
// is still the same file. Either way the second pass copies exactly the
// size the first measured.
struct LinkedSample {
  std::size_t slot = 0;      // in the bank's header
  std::string name;          // as written in the list
  std::string display_name;  // as the link line shows it
  ListPlace place;           // the list line that names it
  std::optional<File> file;  // nullopt between the passes when not kept open
  FileId id;
  const SampleReader* reader = nullptr;
  std::uint32_t size = 0;
  PcmForm form = PcmForm::PN;
  AudioRequest audio;
  std::uint64_t length = 0;
  std::array<std::uint8_t, kSampleHeadBytes> head{};
  std::size_t head_size = 0;
  std::string signature;
  bool signature_at_end = false;
};

// State of one link: the two passes share it.
class Linker {
 public:
  // Room for every slot at once: the samples never move while the first
  // pass grows the table.
  Linker(Run& run, std::uint8_t list_kind)
      : run_(run), list_kind_(list_kind), keep_open_(can_hold_open_files(kToneCount + kFilesBesideSamples)) {
    samples_.reserve(kToneCount);
  }

  std::size_t count() const { return samples_.size(); }

  // Reads one sample's header and places it in `slot`.
  void take_sample(std::size_t slot, const std::string& sample_name, const Overrides& list, PcmForm list_form,
                   const ListPlace& place) {
    place_ = place;
    run_.console.text(".");
    auto lookup = open_with_search(sample_name, "FPD", ".FPV", &run_.directories);
    if (!lookup.file) fatal_error(ERR_OPEN, Detail::file(sample_name), not_found_hint(sample_name, "FPD", {".FPV"}, &run_.directories));
    lookup.file->set_label(sample_name);
    run_.remember(*lookup.file);
    std::array<std::uint8_t, kSampleHeadBytes> head{};
    SampleFile sample = open_sample(*lookup.file, sample_name, head);
    // An audio file is stored at the list's rate; the other kinds take it
    // as a label.
    if (list.rate != kRateNotGiven && list.rate != 0) sample.audio.rate = list.rate;
    sample.audio.processing = run_.processing;
    sample.audio.tone = static_cast<std::uint8_t>(slot);
    sample.audio.decode_budget = &decode_budget_;
    const SampleReader& reader = sample_reader(sample);
    ToneEntry entry = reader.read_tone(sample, list_kind_, run_.buffers.copy_buffer, run_.console);
    for (std::string& remark : sample.remarks) note(std::move(remark), sample_name);
    // A file named as audio that no audio reader took is most likely a
    // format or an encoding the tool does not know: its bytes become noise.
    if (&reader == &raw_reader() && has_audio_extension(sample_name)) note(std::string(msg::kWarnAudioAsRaw), sample_name);

    if (reader.takes_list_form()) entry.form = list_form;
    if (list.rate != kRateNotGiven) entry.rate = list.rate;
    if (list.loop_start != kLoopNotGiven) entry.loop_start = list.loop_start;
    if (list.loop_end != kLoopNotGiven) entry.loop_end = list.loop_end;
    note_list_slips(list, entry, sample_name);
    note_tone_place(entry, sample_name);
    // Decoded audio alone is crossfaded: an .FPV or raw sample links as
    // its bytes are.
    if (!reader.takes_list_form() && run_.processing.crossfade) plan_crossfade(entry, sample.audio, sample_name);
    // Said once a run, at the first of them.
    if (reader.takes_list_form() && run_.processing.crossfade && !said_raw_not_crossfaded_) {
      said_raw_not_crossfaded_ = true;
      note(std::string(msg::kWarnRawNotCrossfaded), sample_name);
    }
    // The sample's own top moves only its slot, not where its data go. A
    // place past 32 bits cannot be stored: it would name another tone's data.
    if (data_offset_ + entry.top > 0xFFFFFFFF) fatal_error(ERR_READ, Detail::file(sample_name));
    entry.top += static_cast<std::uint32_t>(data_offset_);
    bank_.slots[slot] = entry;
    const FileId id = lookup.file->id();
    if (!keep_open_) lookup.file.reset();
    samples_.push_back(LinkedSample{slot, sample_name, lookup.display_name, place, std::move(lookup.file), id, &reader,
                                    entry.size,
                                    entry.form, sample.audio, sample.length, head, sample.head.size(),
                                    sample.signature, sample.signature_at_end});
    data_offset_ += entry.size;
  }

  const PziBank& bank() const { return bank_; }

  // A warning about the list line of the sample being taken.
  void note(std::string message, std::string name) { note_at(place_, std::move(message), std::move(name)); }
  void note_at(const ListPlace& place, std::string message, std::string name) {
    remarks_.push_back({place, std::move(message), std::move(name)});
  }

  // A line without '#' is a remark; one that names a sample file was most
  // likely meant as a sample line.
  void note_remark_naming_a_file(const std::string& line, const ListPlace& place) {
    const std::string name = line.substr(0, line.find_last_not_of(" \t") + 1);
    if (open_with_search(name, "FPD", ".FPV", &run_.directories).file) {
      note_at(place, std::string(msg::kWarnRemarkNamesFile), name);
    }
  }

  // Tones whose slot runs past the data the bank holds, once every
  // sample's size is known.
  void note_tones_past_data() {
    for (const LinkedSample& sample : samples_) {
      const ToneEntry& entry = bank_.slots[sample.slot];
      if (std::uint64_t{entry.top} + entry.size > data_offset_) {
        note_at(sample.place, std::string(msg::kWarnTonePastData), sample.name);
      }
    }
  }

  // The warnings of the first pass, after its line of dots.
  void show_remarks() const {
    for (const Remark& remark : remarks_) warn(run_.console, remark.place, remark.message, Detail::file(remark.name));
  }

  // Creates the bank, writes the header and appends every sample's data.
  void write_bank(const std::string& bank_path) {
    run_.console.field12(bank_path);
    run_.console.text(msg::kCreating);
    // Replacing one of the files being linked would destroy it before its
    // data are read back: the output refuses the files the run has read.
    Output bank(run_, bank_path);
    refuse_to_replace_other_files(bank_path);
    auto& header = run_.buffers.pzi_header;
    encode_pzi_header(bank_, header);
    // A disk without room for the header fails here, before any sample is linked.
    BlockWriter writer(bank.file(), run_.buffers.stage_buffer, std::span(header).first(kPziHeaderBytes));
    for (LinkedSample& sample : samples_) append_sample(writer, sample);
    writer.finish();
    bank.commit();
  }

 private:
  // What the list asked for that builds a bank it can hardly have meant.
  // The bank is built as the list says all the same: these are warnings.
  void note_list_slips(const Overrides& list, const ToneEntry& entry, const std::string& name) {
    static constexpr std::array<msg::Message, 3> kFields = {msg::kFieldRate, msg::kFieldLoopStart,
                                                                msg::kFieldLoopEnd};
    for (std::size_t k = 0; k < kFields.size(); ++k) {
      if (list.text_after[k]) note(std::string(kFields[k]) + std::string(msg::kWarnTextAfterNumber), name);
    }
    if (list.rate_value) {
      const auto value = static_cast<std::int32_t>(*list.rate_value);
      if (value > 0xFFFF || value < -1 || list.overflow[kRateField]) {
        note(std::string(msg::kWarnRateWraps) + std::to_string(list.rate) + std::string(msg::kWarnRateWrapsTail), name);
      }
    }
    for (const std::size_t k : {kLoopStartField, kLoopEndField}) {
      if (list.overflow[k]) note(std::string(kFields[k]) + std::string(msg::kWarnNumberOverflow), name);
    }
    if (list.rate != kRateNotGiven && !entry.exists()) note(std::string(msg::kWarnRateZero), name);
    const bool loop_from_list = list.loop_start != kLoopNotGiven || list.loop_end != kLoopNotGiven;
    if (!loop_from_list) return;
    // One point from the list, and the other not in the tone (not given,
    // or given as -1, "no point"): a half loop. Both -1 say "no loop"; a
    // point past 32 bits has had its word.
    const bool start_alone = list.loop_start != kLoopNotGiven && list.loop_start != kNoLoop &&
                             entry.loop_end == kNoLoop && !list.overflow[kLoopEndField];
    const bool end_alone = list.loop_end != kLoopNotGiven && list.loop_end != kNoLoop &&
                           entry.loop_start == kNoLoop && !list.overflow[kLoopStartField];
    if (start_alone || end_alone) {
      note(std::string(start_alone ? msg::kWarnLoopStartOnly : msg::kWarnLoopEndOnly), name);
    } else if (entry.has_both_loop_points() && !entry.loop_inside_data()) {
      note(std::string(entry.loop_start >= entry.loop_end ? msg::kWarnLoopOrder : msg::kWarnLoopPastData), name);
    }
  }

  // The crossfade that the tone's final loop takes: --crossfade's length
  // (milliseconds at the stored rate), cut to the loop's length and start.
  void plan_crossfade(const ToneEntry& entry, AudioRequest& audio, const std::string& name) {
    const CrossfadeLength& asked = *run_.processing.crossfade;
    if (!entry.loop_inside_data()) {
      note(std::string(msg::kWarnNoLoopToCrossfade), name);
      return;
    }
    const std::uint64_t wanted =
        asked.milliseconds ? (std::uint64_t{asked.count} * entry.rate + 500) / 1000 : std::uint64_t{asked.count};
    const std::size_t fit = crossfade_length(static_cast<std::size_t>(wanted), entry.loop_start, entry.loop_end);
    if (fit < wanted) {
      note(std::string(msg::kWarnCrossfadeCut) + std::to_string(fit) + std::string(msg::kWarnCrossfadeCutTail), name);
    }
    audio.loop = std::pair(entry.loop_start, entry.loop_end);
    audio.crossfade = static_cast<std::uint32_t>(fit);
  }

  // Where a tone's slot says its data are: an .FPV file's own top moves
  // only the slot, and may put the tone past the bank's data.
  void note_tone_place(const ToneEntry& entry, const std::string& name) {
    if (entry.top != 0) note(std::string(msg::kWarnSampleTop), name);
  }

  // A bank line that names some other file (a sample, a text) would
  // replace it with the bank: only a bank or an empty file may go.
  void refuse_to_replace_other_files(const std::string& bank_path) {
    auto existing = File::open_existing_output(bank_path, &run_.directories);
    if (!existing) return;
    std::array<std::uint8_t, 3> magic{};
    const auto got = existing->read(magic);
    if (got && *got == 0) return;
    if (!got || *got < magic.size() || magic[0] != 'P' || magic[1] != 'Z' || magic[2] != 'I') {
      fatal_error(ERR_NOT_A_BANK, Detail::file(bank_path));
    }
  }

  void append_sample(BlockWriter& bank, LinkedSample& linked) {
    run_.console.field12(linked.display_name);
    run_.console.text(msg::kLinking);
    if (!linked.file) {
      auto lookup = open_with_search(linked.name, "FPD", ".FPV", &run_.directories);
      if (!lookup.file) fatal_error(ERR_OPEN, Detail::file(linked.display_name));
      // The data are copied as the first pass read the file; another file
      // put in its place meanwhile cannot give them.
      if (lookup.file->id() != linked.id) fatal_error(ERR_READ, Detail::file(linked.display_name));
      linked.file = std::move(lookup.file);
    }
    linked.file->set_label(linked.display_name);
    SampleFile sample{*linked.file,
                      linked.display_name,
                      linked.length,
                      std::span(linked.head).first(linked.head_size),
                      linked.signature,
                      linked.signature_at_end,
                      linked.audio,
                      {}};
    linked.reader->append_pcm(sample, linked.size, linked.form == PcmForm::PN, run_.buffers.copy_buffer, bank);
    linked.file.reset();
    // (The values kept from the first pass go once they are written.)
    if (linked.audio.decoded) decode_budget_ += linked.audio.decoded->size();
    linked.audio.decoded.reset();
  }

  Run& run_;
  std::uint8_t list_kind_;
  bool said_raw_not_crossfaded_ = false;
  // What the first pass may keep of the tones it decodes, for the second.
  static constexpr std::uint64_t kDecodeBudget = std::uint64_t{64} << 20;
  std::uint64_t decode_budget_ = kDecodeBudget;
  PziBank bank_;
  std::uint64_t data_offset_ = 0;
  std::vector<LinkedSample> samples_;
  std::vector<Remark> remarks_;
  ListPlace place_;  // the list line being linked
  bool keep_open_;
};

std::string link_lfi_list(FileReader& list, Linker& linker, Run& run) {
  const std::string& label = list.file().label();
  std::size_t line_number = 0;
  const LfiLine bank_line = parse_lfi_line(list, line_number);
  // A list without a '#' line names no bank.
  if (bank_line.result == LfiLine::End) fatal_error(ERR_READ, Detail::file(label), msg::kHintNoBankLine);
  const std::string bank_path = bank_path_of(bank_line.name, list.file());
  while (true) {
    const LfiLine line = parse_lfi_line(list, line_number);
    for (const LfiLine::Remark& remark : line.remarks) linker.note_remark_naming_a_file(remark.text, {label, remark.line});
    if (line.result == LfiLine::End) break;
    if (linker.count() == kToneCount) {
      // A bank holds 128 tones: the rest of the list is left out, and said
      // so at the first line left out.
      std::size_t dropped = 1;
      while (parse_lfi_line(list, line_number).result != LfiLine::End) ++dropped;
      linker.note_at({label, line.line}, std::string(msg::kWarnTonesDropped) + std::to_string(dropped), label);
      break;
    }
    const PcmForm form = extension_is(line.name, ".PPI") ? PcmForm::PP : PcmForm::PN;
    const std::size_t tone = linker.count();
    Overrides numbers{line.rate, line.loop_start, line.loop_end, std::nullopt, line.text_after, line.overflow};
    if (line.result == LfiLine::WithNumbers) numbers.rate_value = line.rate_value;
    linker.take_sample(tone, line.name, numbers, form, {label, line.line});
    run.tone_used[tone] = 1;
  }
  return bank_path;
}

std::string link_lzi_list(FileReader& list, Linker& linker, Run& run) {
  std::string bank_line;
  std::size_t line_number = 0;
  do {
    if (read_list_line(list, bank_line)) {
      fatal_error(ERR_READ, Detail::file(list.file().label()), msg::kHintEmptyList);
    }
    ++line_number;
  } while (bank_line.empty());
  const std::string bank_path = bank_path_of(bank_line, list.file());
  std::string sample_name;
  while (linker.count() < kToneCount) {
    const LziLine line = parse_lzi_line(list, sample_name, run.tone_used, line_number);
    if (line.end) break;
    linker.take_sample(line.tone, sample_name,
                       Overrides{line.rate, line.loop_start, line.loop_end, std::nullopt, line.text_after, line.overflow},
                       line.pcm_form, {list.file().label(), line_number});
  }
  return bank_path;
}

}  // namespace

void cmd_link(Run& run, std::string_view file_name, char option) {
  std::uint8_t list_kind = extension_is(file_name, ".LZI") ? 1 : 0;
  auto list = open_with_search(file_name, "", ".LFI", &run.directories);
  if (!list.file) {
    list = open_with_search(file_name, "", ".LZI", &run.directories);
    if (!list.file) fatal_error(ERR_OPEN, Detail::file(file_name), not_found_hint(file_name, "", {".LFI", ".LZI"}, &run.directories));
    list_kind = 1;
  }

  run.console.text(msg::kPziHeaderBuilding);
  // A bank or an audio file given as the list says what it is.
  {
    std::array<std::uint8_t, 64> head{};
    const auto got = list.file->read_at(0, head);
    const FileKind kind = file_kind(std::span(head).first(got.value_or(0)), list.file->size_at_open(), file_name);
    if (kind == FileKind::PziBank || kind == FileKind::CutPziBank || kind == FileKind::P86Bank || kind == FileKind::Audio) {
      fatal_error(ERR_NOT_TEXT, Detail::file(list.file->label()), kind_hint('L', kind, file_name));
    }
    // A bank's page is text with lines that begin with '#' (its style
    // sheet's), but no list.
    if (kind == FileKind::Page) {
      fatal_error(ERR_NOT_A_LIST, Detail::file(list.file->label()), kind_hint('L', kind, file_name));
    }
  }
  Linker linker(run, list_kind);
  run.remember(*list.file);
  std::string bank_path;
  {
    // Editors of today may save a list with a byte order mark, or as UTF-16.
    const TextEncoding encoding = start_text_file(*list.file);
    FileReader reader(*list.file, encoding);
    bank_path = list_kind == 1 ? link_lzi_list(reader, linker, run) : link_lfi_list(reader, linker, run);
  }
  run.console.text("\n");
  list.file->close();
  linker.note_tones_past_data();
  linker.show_remarks();

  linker.write_bank(bank_path);
  write_definition_file(run, option, split_path(bank_path).name, linker.bank());
  run.console.text(msg::kDone);
}

}  // namespace korvex
