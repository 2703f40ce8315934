/*
 * Fills the page template in one pass and writes it to NAME.HTM: plain text goes out as it stands,
 * and each known mark is replaced by text, by JSON facts or by the bank in Base64. Everything
 * passes through one block writer in template order, so the large parts are never held whole in
 * memory. Loop suggestions and the Base64 copy are both read from the open bank file through the
 * run's shared copy buffer, one after the other. The output is committed only once the last text
 * is written and the writer is finished.
 */
#include "page/bank_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/output.h"
#include "sound/loop_finder.h"
#include "formats/pcm.h"
#include "lists/json_text.h"
#include "page/page_assets.h"
#include "platform/characters.h"

namespace korvex {
namespace {

// Outside bytes (a name) as HTML text: UTF-8 as it is, other bytes as
// U+FFFD, the markup characters escaped.
std::string html_text(std::string_view bytes) {
  // Only the first byte of a character is tested. That is enough, as the lead byte of a longer
  // UTF-8 sequence is 0xC2 or above and cannot equal a markup character.
  std::string out;
  append_as_utf8(out, bytes, [](std::string& text, std::string_view character) {
    switch (character.front()) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      case '"': text += "&quot;"; break;
      default: text.append(character);
    }
  });
  return out;
}


// Base64 of a stream of bytes, handed over in pieces.
class Base64 {
 public:
  // Pieces may have any length: one or two bytes left over at the end of a piece wait in carry_
  // for the next, so padding can appear only at the very end. finish() must follow the last put(),
  // or those bytes are lost.
  explicit Base64(BlockWriter& out) : out_(out) {}
  void put(std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) {
      carry_[used_++] = b;
      if (used_ == 3) emit(3);
    }
    // The text is passed on after every piece, so it grows to about four thirds of one piece and
    // not of the whole file.
    flush_text();
  }
  void finish() {
    if (used_ > 0) emit(used_);
    flush_text();
  }

 private:
  // Packs the bytes into the top of a 24-bit value and cuts it into four 6-bit digits, with '='
  // for digits that have no byte behind them. One byte 0x4D gives v = 0x4D0000, digits 19 and 16,
  // so "TQ==".
  void emit(std::size_t n) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::uint32_t v = (std::uint32_t{carry_[0]} << 16) | (n > 1 ? std::uint32_t{carry_[1]} << 8 : 0) |
                            (n > 2 ? std::uint32_t{carry_[2]} : 0);
    text_ += kDigits[(v >> 18) & 63];
    text_ += kDigits[(v >> 12) & 63];
    text_ += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    text_ += n > 2 ? kDigits[v & 63] : '=';
    used_ = 0;
    carry_ = {};
  }
  void flush_text() {
    out_.put({reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()});
    text_.clear();
  }
  BlockWriter& out_;
  std::array<std::uint8_t, 3> carry_{};
  // Bytes waiting in carry_: 0 to 2 between calls, as the third is encoded at once.
  std::size_t used_ = 0;
  std::string text_;
};

// Holds references only, so the run, the bank file and the writer must outlive it.
class PageWriter {
 public:
  PageWriter(Run& run, File& bank_file, BlockWriter& out) : run_(run), bank_file_(bank_file), out_(out) {}

  // Nothing is escaped here: the caller passes text already fit for its place in the page.
  void text(std::string_view s) { out_.put({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }

  // The slots and each tone's suggested loops (for tones of at least
  // kLoopFinderShortest samples, over the last kLoopFinderWindow of them).
  void facts(std::string_view bank_name, std::string_view base_name, const PziBank& bank, std::uint64_t data_size) {
    std::string s = "{\"name\": " + json_string(bank_name, true) + ", \"listName\": " + json_string(std::string(base_name) + ".LZI", true) +
                    ", \"base\": [";
    // The name's raw bytes as numbers, which keeps them exact even where they are not UTF-8: 0x83
    // 0x5C becomes 131,92. Without the cast, a signed char would print 0x83 as -125.
    for (std::size_t i = 0; i < base_name.size(); ++i) {
      if (i > 0) s += ',';
      s += std::to_string(static_cast<unsigned char>(base_name[i]));
    }
    s += "], \"dataSize\": " + std::to_string(data_size) + ", \"slots\": [";
    for (std::size_t n = 0; n < kToneCount; ++n) {
      const ToneEntry& t = bank.slots[n];
      // Five 32-bit numbers of at most ten digits, with brackets and commas, take 57 characters at
      // most.
      char slot[96];
      std::snprintf(slot, sizeof slot, "%s[%u,%u,%u,%u,%u]", n ? "," : "", t.top, t.size, t.loop_start, t.loop_end,
                    unsigned{t.rate});
      s += slot;
    }
    s += "], \"suggestions\": {";
    text(s);
    bool first = true;
    std::vector<std::uint8_t> tail;
    for (std::size_t n = 0; n < kToneCount; ++n) {
      const auto tone = bank.tone(n);
      if (!tone || tone->size < kLoopFinderShortest) continue;
      const std::uint32_t length = std::min<std::uint32_t>(tone->size, kLoopFinderWindow);
      // Where the window begins within the tone: 0 for a tone that fits in it whole. It is handed
      // to suggest_loops along with the samples.
      const std::uint32_t from = tone->size - length;
      tail.clear();
      // Counted in 64 bits, so that a large offset from the header cannot wrap round and pass the
      // size test below.
      const std::uint64_t at = kPziHeaderBytes + std::uint64_t{tone->top} + from;
      // A tone that runs past the bank's end has no suggestions.
      if (at + length > bank_file_.size_at_open()) continue;
      if (!read_pcm(bank_file_, at, length, run_.buffers.copy_buffer,
                    [&](std::span<std::uint8_t> data) { tail.insert(tail.end(), data.begin(), data.end()); })) {
        fatal_error(ERR_READ, Detail::file(bank_file_.label()));
      }
      const auto found = suggest_loops(tail, tone->rate, from);
      if (found.empty()) continue;
      // The comma depends on what was written, not on the tone's number: if only tones 3 and 7
      // have loops, the keys are "3" and then ", "7"", with no comma in front of the first.
      s = first ? "\"" : ", \"";
      s += std::to_string(n);
      s += "\": [";
      for (std::size_t k = 0; k < found.size(); ++k) {
        // A quiet loop carries its level against the loudest part (dB).
        char quiet[32] = "";
        if (found[k].level < kQuietLoop) std::snprintf(quiet, sizeof quiet, ",%.1f", level_db(found[k].level));
        char one[128];
        std::snprintf(one, sizeof one, "%s[%u,%u,%.6g,%.3f%s]", k ? "," : "", found[k].start, found[k].end,
                      found[k].error, found[k].periods, quiet);
        s += one;
      }
      text(s + "]");
      first = false;
    }
    text("}}");
  }

  // The bank's whole file, as it is on the disk, in Base64.
  void bytes() {
    Base64 base64(out_);
    if (!read_pcm(bank_file_, 0, bank_file_.size_at_open(), run_.buffers.copy_buffer,
                  [&](std::span<std::uint8_t> data) { base64.put(data); })) {
      fatal_error(ERR_READ, Detail::file(bank_file_.label()));
    }
    base64.finish();
  }

 private:
  Run& run_;
  File& bank_file_;
  BlockWriter& out_;
};

}  // namespace

void write_bank_page(Run& run, File& bank_file, std::string_view base_name, std::string_view bank_name,
                     const PziBank& bank) {
  const std::string file_name = std::string(base_name) + ".HTM";
  // The name waits in the console until the text after it sends both, so a console that fails does
  // so before the output is opened.
  run.console.field12(file_name);
  run.console.text(msg::kCreating);
  Output out(run, file_name);
  BlockWriter writer(out.file(), run.buffers.stage_buffer);
  PageWriter page(run, bank_file, writer);
  // The bank must hold at least its header, as the subtraction is unsigned.
  const std::uint64_t data_size = bank_file.size_at_open() - kPziHeaderBytes;
  // Escaped for the marks that stand in HTML. facts() takes the raw names instead, because JSON
  // has its own escaping.
  const std::string name = html_text(bank_name);
  const std::string base = html_text(base_name);
  // The template, each of its @MARK@s filled in wherever it stands.
  std::string_view rest = page::kTemplate;
  // Only the template is searched: what replaces a mark goes straight to the writer, so a bank
  // named "@BASE@" is shown as that and not filled in again.
  for (auto open = rest.find('@'); open != std::string_view::npos; open = rest.find('@')) {
    const auto close = rest.find('@', open + 1);
    // A last '@' without a partner is plain text, written with the remainder after the loop.
    if (close == std::string_view::npos) break;
    const std::string_view mark = rest.substr(open + 1, close - open - 1);
    page.text(rest.substr(0, open));
    if (mark == "TITLE" || mark == "BANK") {
      page.text(name);
    } else if (mark == "BASE") {
      page.text(base);
    } else if (mark == "LIST") {
      page.text(base + ".LZI");
    } else if (mark == "STYLE") {
      page.text(page::kStyle);
    } else if (mark == "FACTS") {
      page.facts(bank_name, base_name, bank, data_size);
    } else if (mark == "BYTES") {
      page.bytes();
    } else if (mark == "CORE") {
      page.text(page::kCore);
    } else if (mark == "UI") {
      // The parts are joined with nothing between them, in the order they must run.
      for (const std::string_view part : page::kInterface) page.text(part);
    } else {
      // No mark: the first '@' is text, and the second may open one.
      page.text(rest.substr(open, close - open));
      rest.remove_prefix(close);
      continue;
    }
    rest.remove_prefix(close + 1);
  }
  page.text(rest);
  // The writer's last block must reach the file before commit() puts the file in place.
  writer.finish();
  out.commit();
}

}  // namespace korvex
