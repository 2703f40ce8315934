/*
 * Builds the page as one forward stream of text: constant head, style and script pieces with the
 * bank's name, a summary and one section per defined tone set between them. write_bank_page drives
 * it and PageWriter writes each section, sending the tone's bytes from the bank through Base64 and
 * Envelope in one read, so no whole tone is held in memory. Because the envelope is complete only
 * after that read, the WAV data stand before the drawing in each section. All output goes through
 * one BlockWriter, so the order of calls is the order of the file.
 */
#include "lists/bank_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "core/output.h"
#include "formats/pcm.h"
#include "formats/wav_file.h"
#include "platform/characters.h"

namespace korvex {
namespace {

// Ends inside the open title element, so the escaped bank name must follow directly. The content
// policy refuses every load by default and admits just inline style, inline script and data: or
// blob: media; a page part that fetched a file would be blocked by it.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; media-src data: blob:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

// Closes the title and ends inside the open h1, where the name is written a second time. The class
// names styled here are the ones tone_section writes, so a rename has to be made in both places.
constexpr std::string_view kStyle = R"(</title>
<style>
:root { color-scheme: light dark; --ink: #1b1b1b; --paper: #fdfdfb; --wave: #25598f; --loop: rgba(214, 120, 20, 0.22);
  --mark: #b35a00; --end: #8a1f62; --rule: #c9c9c4; --dim: #5b5b57; }
@media (prefers-color-scheme: dark) {
  :root { --ink: #ececE8; --paper: #161616; --wave: #7db4ec; --loop: rgba(255, 170, 60, 0.25); --mark: #ffb25c;
    --end: #ef8fd0; --rule: #444; --dim: #a8a8a2; }
}
body { margin: 0; font: 1rem/1.45 system-ui, sans-serif; color: var(--ink); background: var(--paper); }
header, main { max-width: 70rem; margin: 0 auto; padding: 0 1rem; }
h1 { font-size: 1.6rem; margin: 1rem 0 0.2rem; overflow-wrap: anywhere; }
header p { margin: 0.2rem 0; color: var(--dim); }
.tone { border-top: 1px solid var(--rule); padding: 0.8rem 0; display: grid; gap: 0.4rem 1rem;
  grid-template-columns: minmax(12rem, 18rem) 1fr; align-items: center; }
.tone h2 { font-size: 1.1rem; margin: 0; }
.tone dl { margin: 0; display: grid; grid-template-columns: auto 1fr; gap: 0 0.6rem; font-size: 0.9rem; }
.tone dt { color: var(--dim); } .tone dd { margin: 0; font-variant-numeric: tabular-nums; }
.tone svg { width: 100%; height: 6rem; background: color-mix(in srgb, var(--paper) 92%, var(--ink)); border-radius: 4px; }
.tone svg path { stroke: var(--wave); stroke-width: 1; fill: none; vector-effect: non-scaling-stroke; }
.tone svg .loop { fill: var(--loop); } .tone svg .point { stroke: var(--mark); stroke-width: 2; vector-effect: non-scaling-stroke; }
.tone svg .end { stroke: var(--end); stroke-width: 2; stroke-dasharray: 4 3; vector-effect: non-scaling-stroke; }
.tone .outside { color: var(--mark); font-weight: 600; }
.tone .buttons { grid-column: 1 / -1; display: flex; gap: 0.5rem; flex-wrap: wrap; }
button { font: inherit; padding: 0.3rem 0.9rem; border-radius: 4px; border: 1px solid var(--rule); background: transparent; color: var(--ink); }
button:focus-visible { outline: 3px solid var(--mark); outline-offset: 2px; }
button[aria-pressed="true"] { background: var(--loop); }
@media (max-width: 40rem) { .tone { grid-template-columns: 1fr; } }
</style>
</head>
<body>
<header>
<h1>)";

// Finds its data through what tone_section writes: the class "tone", the script element "wav", the
// data-play buttons and the data-rate, data-size and data-loop attributes. Loop points arrive as
// byte offsets; with 8-bit mono samples a byte is a sample, so dividing by the rate gives seconds:
// 8270 at 16540 Hz is 0.5. The cache keeps the decoding promise and not its result, so two quick
// clicks on one tone share one decoding. The audio context is made at the first click, since
// browsers hold back sound until the user acts.
constexpr std::string_view kScript = R"(</main>
<script>
"use strict";
// Each tone's WAV file, decoded once per audio context.
const decoded = new WeakMap();
function bytesOf(section) {
  const text = section.querySelector("script.wav").textContent.trim();
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes.buffer;
}
function bufferOf(context, section) {
  let cache = decoded.get(context);
  if (!cache) decoded.set(context, cache = new Map());
  if (!cache.has(section)) cache.set(section, context.decodeAudioData(bytesOf(section)));
  return cache.get(section);
}
// The driver's way of looping: from the start through the loop end, then
// the loop region again and again until stopped.
function sourceFor(context, buffer, section, looped) {
  const source = context.createBufferSource();
  source.buffer = buffer;
  if (looped && section.dataset.loop === "inside") {
    const rate = Number(section.dataset.rate);
    source.loop = true;
    source.loopStart = Number(section.dataset.loopStart) / rate;
    source.loopEnd = Number(section.dataset.loopEnd) / rate;
  }
  source.connect(context.destination);
  return source;
}
let context = null;
const playing = new Set();
function stopAll() {
  for (const entry of playing) { entry.source.stop(); entry.button.setAttribute("aria-pressed", "false"); }
  playing.clear();
}
async function play(section, looped, button) {
  context = context || new AudioContext();
  const source = sourceFor(context, await bufferOf(context, section), section, looped);
  const entry = { source, button };
  playing.add(entry);
  button.setAttribute("aria-pressed", "true");
  source.onended = () => { playing.delete(entry); button.setAttribute("aria-pressed", "false"); };
  source.start();
}
document.addEventListener("click", (event) => {
  const button = event.target.closest("button[data-play]");
  if (button) play(button.closest(".tone"), button.dataset.play === "loop", button);
});
document.addEventListener("keydown", (event) => { if (event.key === "Escape") stopAll(); });
// Every row and waveform there, each tone's WAV decoded, and the looping
// player built as its button builds it.
async function selftest() {
  const report = { rows: 0, waveforms: 0, tones: [] };
  const sections = document.querySelectorAll(".tone");
  report.rows = sections.length;
  report.waveforms = document.querySelectorAll(".tone svg path").length;
  const offline = new OfflineAudioContext(1, 1, 44100);
  for (const section of sections) {
    const tone = { number: Number(section.dataset.number), expected: Number(section.dataset.size) / Number(section.dataset.rate) };
    try {
      const buffer = await bufferOf(offline, section);
      tone.duration = buffer.duration;
      const source = sourceFor(offline, buffer, section, true);
      tone.loop = source.loop;
      tone.loopStart = source.loopStart;
      tone.loopEnd = source.loopEnd;
    } catch (error) {
      tone.error = String(error);
    }
    report.tones.push(tone);
  }
  return report;
}
// With #selftest the page checks itself; a test reads the report from here.
if (location.hash === "#selftest") window.korvexSelftest = selftest();
</script>
</body>
</html>
)";

// Outside bytes (a name) as HTML text: UTF-8 as it is, other bytes as
// U+FFFD, the markup characters escaped.
std::string html_text(std::string_view bytes) {
  std::string out;
  // Looking at the first byte is enough: the four markup characters are single ASCII bytes, and no
  // byte of a longer UTF-8 character has an ASCII value. A name such as A&B becomes A&amp;B.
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

std::string hex32(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Base64 of a stream of bytes, handed over in pieces.
class Base64 {
 public:
  explicit Base64(BlockWriter& out) : out_(out) {}
  // Pieces may have any length. One or two bytes left over wait in carry_ for the next call, so
  // the WAV header and the tone's data join without padding between them. The text is passed on
  // after each piece, which bounds text_ by the piece's size.
  void put(std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) {
      carry_[used_++] = b;
      if (used_ == 3) emit(3);
    }
    flush_text();
  }
  // Call once, after the last put(): it pads the final group, and '=' in the middle of the text
  // would make atob fail.
  void finish() {
    if (used_ > 0) emit(used_);
    flush_text();
  }

 private:
  // Packs up to three bytes into 24 bits and writes them as four 6-bit digits, with '=' for digits
  // that no byte reaches. The single byte 0x4D gives 0x4D0000, digits 19, 16, 0, 0, written as
  // "TQ==".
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
  std::size_t used_ = 0;
  std::string text_;
};

// A tone's min/max envelope over kWaveColumns columns, gathered as its
// bytes pass, drawn as one path of vertical strokes 0..100 high.
class Envelope {
 public:
  explicit Envelope(std::uint32_t size) : size_(size) {
    // Both start values lie outside 0..255, so the first sample replaces them, and a high_ still
    // at -1 marks a column without samples.
    low_.fill(256);
    high_.fill(-1);
  }
  void add(std::span<const std::uint8_t> data) {
    for (const std::uint8_t v : data) {
      // Scales the sample's position to a column: in a tone of 1000 bytes, sample 500 falls in 500
      // * 256 / 1000 = 128. The column stays below kWaveColumns as long as no more than size_
      // bytes are added. With a size of 0 this would divide by zero, so tone_section adds nothing
      // for an empty tone.
      const auto column = static_cast<std::size_t>(at_ * kWaveColumns / size_);
      // The sample before starts the column, so that the strokes join up.
      if (high_[column] < 0 && previous_ >= 0) low_[column] = high_[column] = previous_;
      low_[column] = std::min<int>(low_[column], v);
      high_[column] = std::max<int>(high_[column], v);
      previous_ = v;
      ++at_;
    }
  }
  std::string path() const {
    std::string path;
    for (std::size_t x = 0; x < kWaveColumns; ++x) {
      // A tone shorter than kWaveColumns leaves gaps: 4 bytes fill just columns 0, 64, 128 and
      // 192.
      if (high_[x] < 0) continue;
      // SVG's y axis points down, so the highest sample gives the smallest y: 255 maps to 0, 128
      // to 50 and 0 to 100. A column whose samples are all equal would be a stroke of no length,
      // so bottom is kept at least one unit below top.
      const int top = 100 - high_[x] * 100 / 255, bottom = std::max(100 - low_[x] * 100 / 255, top + 1);
      char stroke[48];
      std::snprintf(stroke, sizeof stroke, "M%zu %dV%d", x, top, bottom);
      path += stroke;
    }
    return path;
  }

 private:
  std::uint32_t size_;
  // 64 bits wide, so that the product with kWaveColumns cannot overflow for any 32-bit tone size.
  std::uint64_t at_ = 0;
  int previous_ = -1;
  std::array<int, kWaveColumns> low_{}, high_{};
};

// Holds references only, so the run, the bank file and the writer must outlive it.
class PageWriter {
 public:
  PageWriter(Run& run, File& bank_file, BlockWriter& out) : run_(run), bank_file_(bank_file), out_(out) {}

  void text(std::string_view s) { out_.put({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }

  // Hands the tone's bytes, as the bank holds them, to `sink`.
  void read_tone(const ToneEntry& tone, const PcmSink& sink) {
    // A tone's top counts from the end of the bank header; widening it first keeps the sum from
    // wrapping at 32 bits. Reading uses copy_buffer while the writer was given stage_buffer,
    // because the sink writes to the page while the piece read is still in use.
    if (!read_pcm(bank_file_, kPziHeaderBytes + std::uint64_t{tone.top}, tone.size, run_.buffers.copy_buffer, sink)) {
      fatal_error(ERR_READ, Detail::file(bank_file_.label()));
    }
  }

  void tone_section(std::size_t n, const ToneEntry& tone) {
    // Three cases follow from this: no loop, a loop within the tone's data, and one that points
    // outside. Just the second is drawn and gets a loop button, and the script loops on "inside"
    // alone.
    const bool inside = tone.has_loop() && tone.loop_inside_data();
    const char* loop_kind = !tone.has_loop() ? "none" : inside ? "inside" : "outside";
    char duration[32];
    // Milliseconds, one byte being one sample: 8270 bytes at 16540 Hz give 500.0.
    std::snprintf(duration, sizeof duration, "%.1f", static_cast<double>(tone.size) * 1000.0 / tone.rate);
    // The text stops within the last dd tag, before its '>', so that the outside case can still
    // add a class attribute. Each branch below has to close the tag itself.
    std::string s = "<section class=\"tone\" id=\"tone-" + std::to_string(n) + "\" data-number=\"" +
                    std::to_string(n) + "\" data-rate=\"" + std::to_string(tone.rate) + "\" data-size=\"" +
                    std::to_string(tone.size) + "\" data-loop=\"" + loop_kind + "\" data-loop-start=\"" +
                    std::to_string(tone.loop_start) + "\" data-loop-end=\"" + std::to_string(tone.loop_end) +
                    "\">\n<div><h2>Tone " + std::to_string(n) + "</h2>\n<dl><dt>top</dt><dd>" + hex32(tone.top) +
                    "</dd><dt>size</dt><dd>" + std::to_string(tone.size) + " bytes</dd><dt>rate</dt><dd>" +
                    std::to_string(tone.rate) + " Hz</dd><dt>duration</dt><dd>" + duration + " ms</dd><dt>loop</dt><dd";
    if (!tone.has_loop()) {
      s += ">none</dd>";
    } else if (inside) {
      char loop[64];
      std::snprintf(loop, sizeof loop, ">%u to %u</dd>", tone.loop_start, tone.loop_end);
      s += loop;
    } else {
      s += " class=\"outside\">outside its data (start " + hex32(tone.loop_start) + ", end " + hex32(tone.loop_end) +
           "): not drawn, and not looped</dd>";
    }
    s += "</dl></div>\n";
    text(s);
    // The tone as an 8-bit WAV file (the bank's bytes are its data), read
    // once: its envelope is gathered on the way.
    text("<script type=\"application/octet-stream\" class=\"wav\">");
    // The array is the largest room a header may take; just the header_length bytes that were
    // built go into the page.
    std::array<std::uint8_t, kWavHeaderRoom> header{};
    const std::size_t header_length = build_wav_header(header, tone, false);
    // Base64 text holds no '<', so the data cannot end the script element around them, and
    // browsers do not run a script element of this type.
    Base64 base64(out_);
    Envelope envelope(tone.size);
    base64.put(std::span(header).first(header_length));
    if (tone.size > 0) {
      read_tone(tone, [&](std::span<std::uint8_t> data) {
        base64.put(data);
        envelope.add(data);
      });
    }
    // RIFF chunks are padded to an even length, so a tone of 5 bytes gets a sixth one of silence.
    // It bypasses the envelope, which counts exactly tone.size samples.
    if (tone.size % 2 == 1) base64.put(std::array<std::uint8_t, 1>{kPcm8Silence});
    // Must come before the next text(), or the last digits would land behind the closing tag.
    base64.finish();
    text("</script>\n");
    s = "<svg viewBox=\"0 0 " + std::to_string(kWaveColumns) +
         " 100\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"Waveform of tone " + std::to_string(n) + "\">";
    // Maps the loop points to the drawing's columns, with fractions: in a tone of 1024 bytes, a
    // loop from 256 to 1024 is shaded from 64.00 to 256.00. An end equal to the size also gets the
    // class "end", drawn dashed in its own colour. The size check guards the divisions.
    if (inside && tone.size > 0) {
      const double from = static_cast<double>(tone.loop_start) * kWaveColumns / tone.size;
      const double to = static_cast<double>(tone.loop_end) * kWaveColumns / tone.size;
      char marks[256];
      std::snprintf(marks, sizeof marks,
                    "<rect class=\"loop\" x=\"%.2f\" y=\"0\" width=\"%.2f\" height=\"100\"/>"
                    "<line class=\"point\" x1=\"%.2f\" y1=\"0\" x2=\"%.2f\" y2=\"100\"/>"
                    "<line class=\"%s\" x1=\"%.2f\" y1=\"0\" x2=\"%.2f\" y2=\"100\"/>",
                    from, to - from, from, from, tone.loop_end == tone.size ? "point end" : "point", to, to);
      s += marks;
    }
    // The loop marks go out before the path because SVG paints in document order, which puts the
    // waveform on top of the shading.
    text(s);
    if (tone.size > 0) text("<path d=\"" + envelope.path() + "\"/>");
    text("</svg>\n<div class=\"buttons\">");
    // An empty tone keeps its section and its figures but has nothing to play, so it gets no
    // button.
    if (tone.size > 0) {
      char buttons[160];
      std::snprintf(buttons, sizeof buttons, "<button type=\"button\" data-play=\"once\">Play tone %zu</button>", n);
      text(buttons);
      if (inside) {
        std::snprintf(buttons, sizeof buttons,
                      "<button type=\"button\" data-play=\"loop\">Play tone %zu looped</button>", n);
        text(buttons);
      }
    }
    text("</div>\n</section>\n");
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
  run.console.field12(file_name);
  run.console.text(msg::kCreating);
  Output out(run, file_name);
  BlockWriter writer(out.file(), run.buffers.stage_buffer);
  PageWriter page(run, bank_file, writer);
  std::size_t tones = 0;
  // Counted ahead of the sections, since the summary stands above them in the page; a slot without
  // a tone adds 0.
  for (std::size_t n = 0; n < kToneCount; ++n) tones += bank.tone(n).has_value();
  // All bytes behind the header, whether or not a tone covers them.
  const std::uint64_t data_size = bank_file.size_at_open() - kPziHeaderBytes;
  const std::string name = html_text(bank_name);
  page.text(kHead);
  page.text(name);
  page.text(kStyle);
  char summary[128];
  std::snprintf(summary, sizeof summary, "</h1>\n<p>%zu %s, %llu bytes of data</p>\n", tones,
                tones == 1 ? "tone" : "tones", static_cast<unsigned long long>(data_size));
  page.text(name);
  page.text(summary);
  page.text("<p>Tab to a tone's button, Space or Enter to play it, Esc to stop all.</p>\n</header>\n<main>\n");
  for (std::size_t n = 0; n < kToneCount; ++n) {
    if (const auto tone = bank.tone(n)) page.tone_section(n, *tone);
  }
  page.text(kScript);
  // The writer is finished before the output is committed, so that the commit covers the whole
  // page. A fatal error while reading a tone leaves this function before either call.
  writer.finish();
  out.commit();
}

}  // namespace korvex
