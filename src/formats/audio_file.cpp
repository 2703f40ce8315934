#include "formats/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "formats/audio_container.h"
#include "formats/instrument_file.h"
#include "sound/arithmetic.h"
#include "sound/crossfade.h"
#include "sound/quantise.h"
#include "sound/trim.h"
#include "sound/loop_finder.h"
#include "sound/resampler.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/quiet_stderr.h"
#include "platform/shared_library.h"

namespace korvex {
namespace {

// libsndfile and the codecs behind it, loaded when the first audio file is
// met: runs on raw, FPV and bank files never load them.
struct Sndfile {
  decltype(&::sf_open_virtual) open_virtual = nullptr;
  decltype(&::sf_close) close = nullptr;
  decltype(&::sf_command) command = nullptr;
  decltype(&::sf_error) error = nullptr;
  decltype(&::sf_readf_double) readf_double = nullptr;
};

// nullptr when the library is not installed or lacks a function.
const Sndfile* sndfile_library() {
  return library_functions<Sndfile>("sndfile", 1, [](const SharedLibrary& library, Sndfile& f) {
    return library.bind("sf_open_virtual", f.open_virtual) && library.bind("sf_close", f.close) &&
           library.bind("sf_command", f.command) && library.bind("sf_error", f.error) &&
           library.bind("sf_readf_double", f.readf_double);
  });
}

// Whether the libsndfile loaded lists MPEG among its formats.
bool reads_mpeg(const Sndfile& sf) {
  int count = 0;
  sf.command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int k = 0; k < count; ++k) {
    SF_FORMAT_INFO format{};
    format.format = k;
    if (sf.command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format) == 0 && (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
      return true;
    }
  }
  return false;
}

// Full scale, and a hair over it that rounding of a value at it may give.
constexpr double kFullScale = 1.0 + 1e-9;

// The most of an MPEG file its decoder may leave unread (a tag at its end),
// where it knows no length.
constexpr std::uint64_t kMpegUnread = 65536;

// libsndfile reads and writes through the tool's own File, so it sees only
// the bytes, never a name from which it could guess a format.
struct Io {
  File* file;
  bool failed = false;
  // A BW64 file has the layout of RF64, which is the name libsndfile knows
  // it by: its first four bytes are read as "RF64".
  bool bw64 = false;
  // Where the stream begins: an MP3 behind a run of zero bytes is shown
  // from its first frame on.
  std::uint64_t start = 0;
  // An MPEG decoder that can find the end of the file estimates the
  // stream's length from the first frame's bitrate, and stops there: a
  // variable bitrate without a frame count in a tag then links cut short.
  // Not told where the end is, it decodes every frame (a frame count in
  // an Info or Xing tag still gives the exact length).
  bool hide_end = false;
  // Where the sound ends, where bytes that are none of it follow: the
  // decoder is shown the sound and then a terminator (a zero byte) there.
  std::optional<std::uint64_t> end;
  // How far into the file the decoder has read.
  std::uint64_t furthest = 0;
};

sf_count_t io_length(void* user) {
  const auto* io = static_cast<Io*>(user);
  auto size = io->file->size();
  if (size && io->end) size = std::min(*size, *io->end + 1);
  return size && *size >= io->start ? static_cast<sf_count_t>(*size - io->start) : -1;
}

sf_count_t io_tell(void* user) {
  const auto* io = static_cast<Io*>(user);
  const auto at = io->file->position();
  return at && *at >= io->start ? static_cast<sf_count_t>(*at - io->start) : -1;
}

sf_count_t io_seek(sf_count_t offset, int whence, void* user) {
  auto* io = static_cast<Io*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = io_tell(user);
  if (whence == SEEK_END) {
    if (io->hide_end) return -1;
    base = io_length(user);
  }
  if (base < 0 || base + offset < 0) return -1;
  return io->file->seek(io->start + static_cast<std::uint64_t>(base + offset)) ? base + offset : -1;
}

sf_count_t io_read(void* data, sf_count_t count, void* user) {
  auto* io = static_cast<Io*>(user);
  if (count <= 0) return 0;
  const auto at = io->file->position();
  auto* bytes = static_cast<std::uint8_t*>(data);
  if (io->end && at && *at >= *io->end) {
    // The terminator in the place of what follows the sound.
    if (*at > *io->end || !io->file->seek(*at + 1)) return 0;
    bytes[0] = 0;
    return 1;
  }
  if (io->end && at) count = std::min<sf_count_t>(count, static_cast<sf_count_t>(*io->end - *at));
  const auto got = io->file->read({bytes, static_cast<std::size_t>(count)});
  if (!got) io->failed = true;
  if (got && at) io->furthest = std::max(io->furthest, *at + *got);
  if (io->bw64 && got && at && *at < 4 && io->start == 0) {
    static constexpr char kRf64[] = "RF64";
    for (std::uint64_t i = *at; i < 4 && i < *at + *got; ++i) bytes[i - *at] = static_cast<std::uint8_t>(kRf64[i]);
  }
  return static_cast<sf_count_t>(got.value_or(0));
}

sf_count_t io_write(const void* data, sf_count_t count, void* user) {
  auto* io = static_cast<Io*>(user);
  if (count <= 0) return 0;
  if (!io->file->write({static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count)})) {
    io->failed = true;
    return 0;
  }
  return count;
}

SF_VIRTUAL_IO virtual_io() { return SF_VIRTUAL_IO{io_length, io_seek, io_read, io_write, io_tell}; }

struct SndfileCloser {
  void operator()(SNDFILE* sndfile) const { sndfile_library()->close(sndfile); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// An audio sample's container, and where its stream begins in the file.
struct AudioStream {
  AudioContainer container;
  std::uint64_t start = 0;
};

// One decoding pass over an audio sample.
class AudioDecoder {
 public:
  // `scale` multiplies every value before the 8-bit step; `dither` adds the
  // list's dither, if it asks for it, to the values that carry signal.
  AudioDecoder(SampleFile& sample, const AudioStream& stream, double scale = 1.0, bool dither = true)
      : sample_(sample), container_(stream.container), scale_(scale),
        dither_(dither && sample.audio.processing.dither) {
    const AudioContainer container = stream.container;
    io_.file = &sample.file;
    io_.start = stream.start;
    io_.hide_end = container == AudioContainer::Mp3;
    io_.end = sound_end(sample.file, container, sample.length);
    io_.bw64 = sample.head.size() >= 4 && std::equal(sample.head.begin(), sample.head.begin() + 4, "BW64");
    if (container == AudioContainer::Mp4 || container_is_cut(sample.file, container, sample.length)) broken();
    // 8SVX and XI, and the IRCAM and AVR files libsndfile does not read
    // (8-bit IRCAM, 16-bit unsigned AVR), are read as their players read
    // them, not through libsndfile.
    const bool own = container == AudioContainer::Svx || container == AudioContainer::Xi;
    if (own || container == AudioContainer::Ircam || container == AudioContainer::Avr) {
      instrument_ = instrument_layout(sample.file, container, sample.length);
    }
    if (own || instrument_) {
      if (!instrument_ || instrument_->cut) broken();
      if (instrument_->rate > 0x7FFFFFFF || instrument_->frames > 0x7FFFFFFFFFFFFFFFULL) broken();
      info_.channels = static_cast<int>(instrument_->channels);
      info_.samplerate = static_cast<int>(instrument_->rate);
      info_.frames = static_cast<sf_count_t>(instrument_->frames);
      instrument_reader_.emplace(sample.file, *instrument_);
    } else {
      frame_limit_ = stated_frame_count(sample.file, container, sample.length);
      if (!sample.file.seek(stream.start)) fatal_error(ERR_READ, Detail::file(sample.name));
      sf_ = sndfile_library();
      if (sf_ == nullptr) broken();
      SF_VIRTUAL_IO io = virtual_io();
      const QuietStderr quiet;
      sndfile_.reset(sf_->open_virtual(&io, SFM_READ, &info_, &io_));
      if (io_.failed) fatal_error(ERR_READ, Detail::file(sample.name));
      // An MP3 that a libsndfile without MPEG (the Windows build's) cannot
      // open is said to be such.
      if (!sndfile_ && container == AudioContainer::Mp3 && !reads_mpeg(*sf_)) {
        fatal_error(ERR_AUDIO, Detail::file(sample.name), msg::kHintNoMpeg);
      }
      if (!sndfile_) broken();
    }
    if (info_.channels < 1 || info_.samplerate < 1) broken();
    // The list's rate is the rate the tone is stored at: the audio is
    // resampled to it. Without one the file's own rate must fit a tone.
    if (!sample.audio.rate && info_.samplerate > 65535) {
      fatal_error(ERR_AUDIO_RATE, Detail::file(sample.name), msg::kAudioRateHint);
    }
    rate_ = sample.audio.rate.value_or(static_cast<std::uint16_t>(info_.samplerate));
    if (rate_ != info_.samplerate) {
      resampler_ = Resampler::create(info_.samplerate, rate_);
      if (!resampler_) fatal_error(ERR_AUDIO_RESAMPLE, Detail::file(sample.name));
    }
  }

  std::uint16_t rate() const { return rate_; }
  // Whether the values are resampled to the stored rate.
  bool resamples() const { return resampler_.has_value(); }
  // The frames the file declares (a stream of unknown length: the most).
  std::uint64_t declared_frames() const { return static_cast<std::uint64_t>(std::max<sf_count_t>(info_.frames, 0)); }

  // The first forward loop of the instrument data (or the one the
  // container keeps itself): start, and one past its last sample.
  // The decoder is mid-stream here: the container's own loop is read
  // elsewhere in the file, and the decoder's place is given back after.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop() {
    if (instrument_) return instrument_->loop;
    const auto place = sample_.file.position();
    auto kept = container_loop(sample_.file, container_, sample_.length);
    if (!place || !sample_.file.seek(*place)) fatal_error(ERR_READ, Detail::file(sample_.name));
    if (kept) return kept;
    SF_INSTRUMENT instrument{};
    if (sf_->command(sndfile_.get(), SFC_GET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE) return std::nullopt;
    const int count = std::clamp(instrument.loop_count, 0, 16);
    for (int k = 0; k < count; ++k) {
      if (instrument.loops[k].mode == SF_LOOP_FORWARD) return std::pair(instrument.loops[k].start, instrument.loops[k].end);
    }
    return std::nullopt;
  }

  // Decodes every frame to `sink`; returns the count. Fewer frames than
  // the container declares mean the data were cut.
  std::uint32_t decode(std::span<std::uint8_t> buffer, const PcmSink& sink) {
    const auto channels = static_cast<std::size_t>(info_.channels);
    std::size_t frames_per_read = std::max<std::size_t>(1, std::min(buffer.size(), 65536 / channels));
    // A short sample needs no larger block than itself; the reads go on
    // until the decoder has no more, whatever the file declared.
    if (info_.frames > 0 && static_cast<std::uint64_t>(info_.frames) < frames_per_read) {
      frames_per_read = static_cast<std::size_t>(info_.frames) + 1;
    }
    std::vector<double> values(frames_per_read * channels);
    std::vector<double> mono(frames_per_read);
    std::uint64_t total = 0;   // frames decoded
    std::uint64_t stored = 0;  // 8-bit values handed on
    // The stored values, in chunks no larger than the buffer.
    Dither dither(sample_.audio.tone);
    const Resampler::Sink store = [&](std::span<const double> out) {
      while (!out.empty()) {
        const std::size_t n = std::min(out.size(), buffer.size());
        for (std::size_t i = 0; i < n; ++i) {
          peak_ = std::max(peak_, std::abs(out[i]));
          // Beyond full scale (a float file past 1, a resampled full-scale
          // wave's overshoot): clipped to it in the 8-bit step.
          if (std::abs(out[i] * scale_) > kFullScale) ++clipped_;
          // Digital silence stays silent: only values that carry signal
          // are dithered.
          const double noise = dither_ && out[i] != 0.0 ? dither.next() : 0.0;
          buffer[i] = to_pcm8(out[i] * scale_, noise);
        }
        stored += n;
        if (stored > 0xFFFFFFFF) broken();
        sink(buffer.first(n));
        out = out.subspan(n);
      }
    };
    const QuietStderr quiet;
    while (true) {
      sf_count_t got = 0;
      if (instrument_reader_) {
        const auto read = instrument_reader_->read(values, frames_per_read);
        if (!read) fatal_error(ERR_READ, Detail::file(sample_.name));
        got = static_cast<sf_count_t>(*read);
      } else {
        got = sf_->readf_double(sndfile_.get(), values.data(), static_cast<sf_count_t>(frames_per_read));
      }
      if (got <= 0) break;
      auto frames = static_cast<std::size_t>(got);
      // Frames past what a compressed file's fact chunk states are padding.
      if (frame_limit_) frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, *frame_limit_ - total));
      if (frames == 0) break;
      for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += values[f * channels + c];
        mono[f] = sum / static_cast<double>(channels);
      }
      total += frames;
      if (resampler_) {
        resampler_->push(std::span<const double>(mono).first(frames), store);
      } else {
        store(std::span<const double>(mono).first(frames));
      }
    }
    if (resampler_) resampler_->finish(store);
    if (io_.failed) fatal_error(ERR_READ, Detail::file(sample_.name));
    if (sndfile_ && sf_->error(sndfile_.get()) != SF_ERR_NO_ERROR) broken();
    // A file without a frame is no tone, as an empty raw sample is none.
    if (total == 0) fatal_error(ERR_READ, Detail::file(sample_.name));
    std::uint64_t declared = static_cast<std::uint64_t>(std::max<sf_count_t>(info_.frames, 0));
    if (frame_limit_) declared = std::min(declared, *frame_limit_);
    // A decoder that knows no length says SF_COUNT_MAX: an MP3 without a
    // frame count in its tag, a WAV written to a pipe.
    const bool short_data = info_.frames != SF_COUNT_MAX && total < declared;
    if (short_data) broken();
    // An MPEG decoder that meets bytes it takes for no frame stops there:
    // where that leaves much of the file unread, the tone would be cut
    // short without a word.
    if (sndfile_ && container_ == AudioContainer::Mp3 && info_.frames == SF_COUNT_MAX) {
      const std::uint64_t unread = sample_.length - std::min(sample_.length, io_.furthest);
      if (unread > std::max<std::uint64_t>(kMpegUnread, sample_.length / 10)) {
        fatal_error(ERR_AUDIO, Detail::file(sample_.name), msg::kHintMpegBreaksOff);
      }
    }
    return static_cast<std::uint32_t>(stored);
  }

  // The file's loop at the rate the tone is stored at: its start rounded,
  // and its length rounded, so that the loop is the closest whole length
  // (the pitch it gives is what counts, more than where it ends).
  // `exact_length` receives the length the loop would have unrounded.
  std::pair<std::uint32_t, std::uint32_t> scaled(std::pair<std::uint32_t, std::uint32_t> loop,
                                                 double& exact_length) const {
    exact_length = static_cast<double>(loop.second) - loop.first;
    if (!resampler_ || loop.first >= loop.second) return loop;
    const double ratio = static_cast<double>(rate_) / info_.samplerate;
    exact_length *= ratio;
    const double start = round_half_away(static_cast<double>(loop.first) * ratio);
    const double end = start + round_half_away(exact_length);
    if (end >= 4294967295.0) return {0xFFFFFFFEU, 0xFFFFFFFEU};
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
  }

  // The largest magnitude among the values decode() has handed on, before
  // the scale.
  double peak() const { return peak_; }
  // How many values the 8-bit step clipped to full scale.
  std::uint64_t clipped() const { return clipped_; }

  // The instrument the tool reads itself, or nullptr.
  const InstrumentLayout* instrument() const { return instrument_ ? &*instrument_ : nullptr; }

  [[noreturn]] void broken() const { fatal_error(ERR_AUDIO, Detail::file(sample_.name)); }

 private:
  SampleFile& sample_;
  AudioContainer container_;
  double scale_ = 1.0;
  bool dither_ = false;
  double peak_ = 0.0;
  std::uint64_t clipped_ = 0;
  const Sndfile* sf_ = nullptr;
  Io io_;
  SF_INFO info_{};
  SndfileHandle sndfile_;
  std::optional<std::uint64_t> frame_limit_;
  // An instrument the tool reads itself (8SVX, XI), instead of libsndfile.
  std::optional<InstrumentLayout> instrument_;
  std::optional<InstrumentReader> instrument_reader_;
  std::uint16_t rate_ = 0;
  std::optional<Resampler> resampler_;
};

// The stream of an audio sample: its container by its signature, or, for
// an MP3 without a tag, by its frames and its name.
std::optional<AudioStream> stream_of(const SampleFile& sample) {
  if (const auto container = audio_container(sample.head)) return AudioStream{*container, 0};
  if (const auto start = mpeg_audio_stream_start(sample.file, sample.length, sample.head, sample.name)) {
    return AudioStream{AudioContainer::Mp3, *start};
  }
  return std::nullopt;
}

// How an audio sample's tone is made of its decoded values: their scale
// (--normalize), the stretch of the 8-bit values that is kept (--trim drops
// the runs of the midpoint at either end, but never a part of the loop),
// and the file's loop at the stored rate, before the trim.
struct Shape {
  double scale = 1.0;
  std::uint32_t lead = 0;
  std::uint32_t size = 0;
  std::uint32_t decoded = 0;  // all the values, before --trim
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  double exact_loop_length = 0;  // the loop's length at the stored rate, unrounded
  bool resampled = false;
  std::uint16_t rate = 0;  // the stored rate
  std::optional<InstrumentLayout> instrument;  // an instrument the tool reads itself
  std::uint64_t clipped = 0;  // values clipped to full scale in the 8-bit step
};

// Decodes the sample as often as its processing needs to know its shape:
// once, or once more for the peak that --normalize scales to. The trim
// looks at the values without dither.
Shape shape_of(SampleFile& sample, const AudioStream& stream, std::span<std::uint8_t> buffer) {
  const AudioProcessing& processing = sample.audio.processing;
  Shape shape;
  if (processing.normalize) {
    AudioDecoder measure(sample, stream, 1.0, false);
    measure.decode(buffer, [](std::span<std::uint8_t>) {});
    shape.scale = normalising_scale(measure.peak());
  }
  AudioDecoder audio(sample, stream, shape.scale, false);
  shape.resampled = audio.resamples();
  shape.rate = audio.rate();
  if (audio.instrument() != nullptr) shape.instrument = *audio.instrument();
  const auto file_loop = audio.loop();
  if (file_loop) shape.loop = audio.scaled(*file_loop, shape.exact_loop_length);
  SoundExtent sound;
  std::uint64_t at = 0;
  // Kept for the second pass where it will decode the same values.
  const bool keep = !processing.dither && sample.audio.decode_budget != nullptr && !sample.audio.decoded;
  auto kept_values = keep ? std::make_shared<std::vector<std::uint8_t>>() : nullptr;
  // As long as the file says it is, where that fits.
  if (kept_values && audio.declared_frames() > 0 && audio.declared_frames() <= *sample.audio.decode_budget) {
    kept_values->reserve(static_cast<std::size_t>(audio.declared_frames()));
  }
  audio.decode(buffer, [&](std::span<std::uint8_t> data) {
    if (processing.trim) sound.see(data);
    at += data.size();
    if (kept_values) {
      // (What is held, the vector's growth included, stays in the budget.)
      const std::size_t need = kept_values->size() + data.size();
      if (need > *sample.audio.decode_budget) {
        kept_values.reset();
      } else {
        if (need > kept_values->capacity()) {
          kept_values->reserve(static_cast<std::size_t>(
              std::min<std::uint64_t>(*sample.audio.decode_budget, std::max<std::uint64_t>(need, 2 * kept_values->capacity()))));
        }
        kept_values->insert(kept_values->end(), data.begin(), data.end());
      }
    }
  });
  shape.decoded = static_cast<std::uint32_t>(at);
  shape.clipped = audio.clipped();
  if (kept_values) {
    *sample.audio.decode_budget -= kept_values->size();
    kept_values->shrink_to_fit();
    sample.audio.decoded = std::move(kept_values);
  }
  if (shape.loop && file_loop) {
    // A loop to the end of the file stays one when resampling rounds its end
    // one value past the data; without resampling the file's own numbers
    // must fit.
    auto& [start, end] = *shape.loop;
    if (shape.resampled && file_loop->first < file_loop->second && file_loop->second <= audio.declared_frames() &&
        end == std::uint64_t{shape.decoded} + 1) {
      end = shape.decoded;
    }
  }
  if (!processing.trim) {
    shape.size = shape.decoded;
    return shape;
  }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> loop;
  if (shape.loop) loop = std::pair<std::uint64_t, std::uint64_t>(shape.loop->first, shape.loop->second);
  const Stretch kept = trimmed(sound, loop);
  // Silence throughout leaves nothing: no tone, as an empty sample is none.
  if (kept.size == 0) fatal_error(ERR_READ, Detail::file(sample.name), msg::kHintTrimmedToNothing);
  shape.lead = static_cast<std::uint32_t>(kept.lead);
  shape.size = static_cast<std::uint32_t>(kept.size);
  return shape;
}

// Decodes every value, handing on to `sink` only those from `begin` up to
// `end`.
void decode_stretch(AudioDecoder& audio, std::span<std::uint8_t> buffer, std::uint64_t begin, std::uint64_t end,
                    const PcmSink& sink) {
  std::uint64_t at = 0;
  audio.decode(buffer, [&](std::span<std::uint8_t> data) {
    const std::uint64_t from = std::max(at, begin), to = std::min(at + data.size(), end);
    if (from < to) sink(data.subspan(static_cast<std::size_t>(from - at), static_cast<std::size_t>(to - from)));
    at += data.size();
  });
}

// The cents by which a loop of `rounded` values plays off the pitch of one
// of `exact` values.
double cents_between(double exact, std::uint32_t rounded) {
  return 1200.0 * natural_log(exact / rounded) / natural_log(2.0);
}

// Passes the stored values on, the `count` before the loop's end
// crossfaded into the `count` before its start: those are kept as they
// pass, the ones before the end held until the last of them has come.
class CrossfadingSink {
 public:
  CrossfadingSink(PcmSink next, std::uint64_t start, std::uint64_t end, std::uint64_t count)
      : next_(std::move(next)), start_(start), end_(end), count_(count) {}

  void operator()(std::span<std::uint8_t> data) {
    const std::uint64_t from = at_, to = at_ + data.size();
    at_ = to;
    // The values before the start, kept.
    const std::uint64_t keep_from = std::max(from, start_ - count_), keep_to = std::min(to, start_);
    if (keep_from < keep_to) {
      const auto kept = data.subspan(static_cast<std::size_t>(keep_from - from), static_cast<std::size_t>(keep_to - keep_from));
      before_start_.insert(before_start_.end(), kept.begin(), kept.end());
    }
    const std::uint64_t hold = end_ - count_;
    if (from < hold) next_(data.first(static_cast<std::size_t>(std::min(to, hold) - from)));
    const std::uint64_t held_from = std::max(from, hold), held_to = std::min(to, end_);
    if (held_from < held_to) {
      const auto part = data.subspan(static_cast<std::size_t>(held_from - from), static_cast<std::size_t>(held_to - held_from));
      held_.insert(held_.end(), part.begin(), part.end());
      if (held_.size() == count_) {
        crossfade(held_, before_start_);
        next_(held_);
      }
    }
    if (to > end_) {
      const std::uint64_t after = std::max(from, end_);
      next_(data.subspan(static_cast<std::size_t>(after - from)));
    }
  }

 private:
  PcmSink next_;
  std::uint64_t start_, end_, count_;
  std::uint64_t at_ = 0;
  std::vector<std::uint8_t> before_start_, held_;
};

class AudioReader final : public SampleReader {
 public:
  bool recognises(const SampleFile& sample) const override { return stream_of(sample).has_value(); }

  // The whole file is decoded here, so a broken one is refused before the
  // bank is created and the size is that of the data that will follow.
  ToneEntry read_tone(SampleFile& sample, std::uint8_t, std::span<std::uint8_t> buffer, Console&) const override {
    const AudioStream stream = *stream_of(sample);
    const Shape shape = shape_of(sample, stream, buffer);
    sample.audio.decoded_lead = shape.lead;
    if (shape.clipped > 0) {
      sample.remarks.push_back(std::to_string(shape.clipped) + std::string(msg::kWarnClipped));
    }
    ToneEntry tone{0, shape.size, kNoLoop, kNoLoop, shape.rate};
    if (shape.instrument) note_left_out(sample, *shape.instrument);
    if (!shape.loop) {
      if (sample.audio.processing.autoloop) found_loop(sample, stream, shape, buffer, tone);
      return tone;
    }
    // Moved with the data that --trim drops.
    const auto [start, end] = *shape.loop;
    tone.loop_start = start >= shape.lead ? start - shape.lead : kNoLoop;
    tone.loop_end = end >= shape.lead ? end - shape.lead : 0;
    // A loop that is no stretch of the data (past its end, an end before
    // its start, as some editors and copies leave them) is dropped.
    if (!tone.loop_inside_data()) {
      tone.loop_start = kNoLoop;
      tone.loop_end = kNoLoop;
      sample.remarks.emplace_back(msg::kWarnAudioLoopDropped);
      return tone;
    }
    if (shape.instrument && shape.instrument->ping_pong) sample.remarks.emplace_back(msg::kWarnPingPongLoop);
    // A resampled loop whose whole length still plays noticeably off pitch:
    // the list rate at which its length would be exact is named.
    const std::uint32_t length = tone.loop_end - tone.loop_start;
    const double cents = cents_between(shape.exact_loop_length, length);
    if (shape.resampled && (cents > kLoopPitchCents || cents < -kLoopPitchCents)) {
      const double exact_rate = static_cast<double>(tone.rate) * length / shape.exact_loop_length;
      char figures[64];
      std::snprintf(figures, sizeof figures, "%+.1f", cents);
      const auto rate = static_cast<unsigned long>(exact_rate + 0.5);
      sample.remarks.push_back(std::string(msg::kWarnLoopPitch) + figures + std::string(msg::kWarnLoopPitchRate) +
                               std::to_string(rate) + std::string(msg::kWarnLoopPitchTail));
    }
    return tone;
  }

  bool takes_list_form() const override { return false; }

  void append_pcm(SampleFile& sample, std::uint32_t size, bool flip, std::span<std::uint8_t> buffer,
                  BlockWriter& out) const override {
    const PcmSink put = [&](std::span<std::uint8_t> data) { out.put(data, flip); };
    std::optional<CrossfadingSink> crossfading;
    if (sample.audio.crossfade > 0 && sample.audio.loop) {
      crossfading.emplace(put, sample.audio.loop->first, sample.audio.loop->second, sample.audio.crossfade);
    }
    const PcmSink sink = crossfading ? PcmSink([&](std::span<std::uint8_t> data) { (*crossfading)(data); }) : put;
    // The values the first pass kept: the stretch it linked, as they are.
    if (sample.audio.decoded) {
      const auto& values = *sample.audio.decoded;
      if (sample.audio.decoded_lead + std::uint64_t{size} > values.size()) fatal_error(ERR_AUDIO, Detail::file(sample.name));
      const auto all = std::span<const std::uint8_t>(values).subspan(sample.audio.decoded_lead, size);
      // (In pieces of the buffer's size, as a decode hands them on.)
      for (std::size_t at = 0; at < all.size(); at += buffer.size()) {
        const auto piece = all.subspan(at, std::min(buffer.size(), all.size() - at));
        std::copy(piece.begin(), piece.end(), buffer.begin());
        sink(buffer.first(piece.size()));
      }
      return;
    }
    const AudioStream stream = *stream_of(sample);
    const AudioProcessing& processing = sample.audio.processing;
    Shape shape;
    if (processing.normalize || processing.trim) shape = shape_of(sample, stream, buffer);
    AudioDecoder audio(sample, stream, shape.scale);
    if (!processing.trim) {
      if (audio.decode(buffer, sink) != size) audio.broken();
      return;
    }
    // Only the stretch that the first pass kept.
    if (shape.size != size) audio.broken();
    decode_stretch(audio, buffer, shape.lead, std::uint64_t{shape.lead} + shape.size, sink);
  }

 private:
  // How far a resampled loop may play off its pitch without a word.
  static constexpr double kLoopPitchCents = 5.0;

  // What an instrument holds that its tone leaves out: the octaves of an
  // 8SVX file before its last, the samples of an XI file after its first.
  static void note_left_out(SampleFile& sample, const InstrumentLayout& instrument) {
    if (instrument.octaves > 1) {
      std::string text(msg::kWarnOctavesLeftOut);
      text += '1';
      if (instrument.octaves > 2) {
        text += '-';
        text += std::to_string(instrument.octaves - 1);
      }
      sample.remarks.push_back(std::move(text));
    }
    if (instrument.samples_left_out > 0) {
      sample.remarks.push_back(std::string(msg::kWarnSamplesLeftOut) + std::to_string(instrument.samples_left_out));
    }
  }

  // --autoloop: the finder's best loop over the end of the tone as it is
  // stored (after any trim), said in a warning line.
  static void found_loop(SampleFile& sample, const AudioStream& stream, const Shape& shape,
                         std::span<std::uint8_t> buffer, ToneEntry& tone) {
    const std::uint64_t end = std::uint64_t{shape.lead} + shape.size;
    const std::uint64_t from = end - std::min<std::uint64_t>(shape.size, kLoopFinderWindow);
    std::vector<std::uint8_t> tail;
    tail.reserve(static_cast<std::size_t>(end - from));
    if (sample.audio.decoded && sample.audio.decoded->size() >= end) {
      tail.assign(sample.audio.decoded->begin() + static_cast<std::ptrdiff_t>(from),
                  sample.audio.decoded->begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      AudioDecoder audio(sample, stream, shape.scale);
      decode_stretch(audio, buffer, from, end,
                     [&](std::span<std::uint8_t> part) { tail.insert(tail.end(), part.begin(), part.end()); });
    }
    const auto found = suggest_loops(tail, tone.rate, static_cast<std::uint32_t>(from - shape.lead), 1);
    if (found.empty()) {
      sample.remarks.emplace_back(msg::kWarnNoSteadyPart);
      return;
    }
    const LoopSuggestion& best = found.front();
    tone.loop_start = best.start;
    tone.loop_end = best.end;
    char seam[32];
    std::snprintf(seam, sizeof seam, "%.1f", seam_error_db(best.error));
    std::string text = std::string(msg::kWarnAutoloop) + std::to_string(tone.loop_start) +
                       std::string(msg::kWarnAutoloopTo) + std::to_string(tone.loop_end) +
                       std::string(msg::kWarnAutoloopSeam) + seam;
    if (best.periods > 0) {
      char periods[32];
      std::snprintf(periods, sizeof periods, "%.2f", best.periods);
      text += std::string(msg::kWarnAutoloopDbAnd) + periods + std::string(msg::kWarnAutoloopPeriods);
    } else {
      text += msg::kWarnAutoloopDb;
    }
    // A quiet loop says how quiet: its level below the loudest part.
    if (best.level < kQuietLoop) {
      char below[32];
      std::snprintf(below, sizeof below, "%.1f", -level_db(best.level));
      text.pop_back();  // the closing ')'
      text += std::string(msg::kWarnAutoloopQuiet) + below + std::string(msg::kWarnAutoloopQuietDb);
    }
    sample.remarks.push_back(text + std::string(msg::kWarnAutoloopTail));
  }
};

const AudioReader kAudioReader;

}  // namespace

const SampleReader& audio_reader() { return kAudioReader; }

}  // namespace korvex
