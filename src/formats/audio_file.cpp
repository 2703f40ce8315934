#include "formats/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/file.h"
#include "shell/errors.h"

namespace korvex {
namespace {

// libsndfile reads and writes through the tool's own File, so it sees only
// the bytes, never a name from which it could guess a format.
struct Io {
  File* file;
  bool failed = false;
};

sf_count_t io_length(void* user) {
  const auto size = static_cast<Io*>(user)->file->size();
  return size ? static_cast<sf_count_t>(*size) : -1;
}

sf_count_t io_tell(void* user) {
  const auto at = static_cast<Io*>(user)->file->position();
  return at ? static_cast<sf_count_t>(*at) : -1;
}

sf_count_t io_seek(sf_count_t offset, int whence, void* user) {
  auto* io = static_cast<Io*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = io_tell(user);
  if (whence == SEEK_END) base = io_length(user);
  if (base < 0 || base + offset < 0) return -1;
  return io->file->seek(static_cast<std::uint64_t>(base + offset)) ? base + offset : -1;
}

sf_count_t io_read(void* data, sf_count_t count, void* user) {
  auto* io = static_cast<Io*>(user);
  if (count <= 0) return 0;
  const auto got = io->file->read({static_cast<std::uint8_t*>(data), static_cast<std::size_t>(count)});
  if (!got) io->failed = true;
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

// libsndfile shortens a data chunk that runs past the end of the file and
// says so in its log ("data : 1024 (should be 556)"): such a file was cut.
bool data_chunk_was_cut(SNDFILE* sndfile) {
  std::string log(8192, '\0');
  sf_command(sndfile, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::size_t start = 0;
  while (start < log.size() && log[start] != '\0') {
    const std::size_t end = std::min(log.find('\n', start), log.size());
    const std::string_view line = std::string_view(log).substr(start, end - start);
    const bool data_line = line.rfind("data :", 0) == 0 || line.rfind("SSND :", 0) == 0;
    if (data_line && line.find("should be") != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

// One mono value in [-1, 1] (or beyond, for float data) to offset-binary.
std::uint8_t to_pcm8(double value) {
  if (std::isnan(value)) value = 0;
  const double scaled = value * 128.0;
  long step = 0;
  if (scaled <= -128.0) {
    step = -128;
  } else if (scaled >= 127.5) {
    step = 127;
  } else {
    step = std::lround(scaled);
  }
  return static_cast<std::uint8_t>(step + 128);
}

}  // namespace

struct AudioDecoder::Impl {
  Io io;
  SNDFILE* sndfile = nullptr;
  SF_INFO info{};
  std::string name;
  std::optional<AudioLoop> loop;
  ~Impl() {
    if (sndfile != nullptr) sf_close(sndfile);
  }
  [[noreturn]] void broken() const { fatal_error(ERR_AUDIO, Detail::file(name)); }
};

AudioDecoder::AudioDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioDecoder::AudioDecoder(AudioDecoder&&) noexcept = default;
AudioDecoder& AudioDecoder::operator=(AudioDecoder&&) noexcept = default;
AudioDecoder::~AudioDecoder() = default;

std::optional<AudioDecoder> AudioDecoder::open(File& file, std::string_view name) {
  if (!file.seek(0)) fatal_error(ERR_READ);
  auto impl = std::make_unique<Impl>();
  impl->io.file = &file;
  impl->name = std::string(name);
  SF_VIRTUAL_IO io = virtual_io();
  impl->sndfile = sf_open_virtual(&io, SFM_READ, &impl->info, &impl->io);
  if (impl->io.failed) fatal_error(ERR_READ);
  if (impl->sndfile == nullptr) {
    if (sf_error(nullptr) != SF_ERR_UNRECOGNISED_FORMAT) impl->broken();
    if (!file.seek(0)) fatal_error(ERR_READ);
    return std::nullopt;
  }
  if (impl->info.samplerate > 65535) fatal_error(ERR_AUDIO_RATE, Detail::file(name));
  if (impl->info.channels < 1 || impl->info.samplerate < 1 || impl->info.frames > 0xFFFFFFFF ||
      data_chunk_was_cut(impl->sndfile)) {
    impl->broken();
  }
  SF_INSTRUMENT instrument{};
  if (sf_command(impl->sndfile, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
    const int count = std::clamp(instrument.loop_count, 0, 16);
    for (int k = 0; k < count; ++k) {
      if (instrument.loops[k].mode != SF_LOOP_FORWARD) continue;
      impl->loop = AudioLoop{instrument.loops[k].start, instrument.loops[k].end};
      break;
    }
  }
  return AudioDecoder(std::move(impl));
}

std::uint16_t AudioDecoder::rate() const { return static_cast<std::uint16_t>(impl_->info.samplerate); }

std::optional<AudioLoop> AudioDecoder::loop() const { return impl_->loop; }

std::uint32_t AudioDecoder::decode(std::span<std::uint8_t> buffer, const PcmSink& sink) {
  const auto channels = static_cast<std::size_t>(impl_->info.channels);
  const std::size_t frames_per_read = std::max<std::size_t>(1, std::min(buffer.size(), 65536 / channels));
  std::vector<double> values(frames_per_read * channels);
  std::uint64_t total = 0;
  while (true) {
    const sf_count_t got = sf_readf_double(impl_->sndfile, values.data(), static_cast<sf_count_t>(frames_per_read));
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      double sum = 0;
      for (std::size_t c = 0; c < channels; ++c) sum += values[static_cast<std::size_t>(f) * channels + c];
      buffer[static_cast<std::size_t>(f)] = to_pcm8(sum / static_cast<double>(channels));
    }
    total += static_cast<std::uint64_t>(got);
    if (total > 0xFFFFFFFF) impl_->broken();
    sink(buffer.first(static_cast<std::size_t>(got)));
  }
  if (impl_->io.failed) fatal_error(ERR_READ);
  const bool short_data = impl_->info.frames != SF_COUNT_MAX && total < static_cast<std::uint64_t>(impl_->info.frames);
  if (sf_error(impl_->sndfile) != SF_ERR_NO_ERROR || short_data) impl_->broken();
  return static_cast<std::uint32_t>(total);
}

struct WavWriter::Impl {
  Io io;
  SNDFILE* sndfile = nullptr;
  ~Impl() {
    if (sndfile != nullptr) sf_close(sndfile);
  }
};

WavWriter::WavWriter(File& out, std::uint16_t rate, std::optional<AudioLoop> loop) : impl_(std::make_unique<Impl>()) {
  impl_->io.file = &out;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
  SF_VIRTUAL_IO io = virtual_io();
  impl_->sndfile = sf_open_virtual(&io, SFM_WRITE, &info, &impl_->io);
  if (impl_->sndfile == nullptr) fatal_error(ERR_WRITE);
  if (!loop) return;
  SF_INSTRUMENT instrument{};
  instrument.basenote = 60;
  instrument.key_hi = 127;
  instrument.velocity_hi = 127;
  instrument.loop_count = 1;
  instrument.loops[0].mode = SF_LOOP_FORWARD;
  instrument.loops[0].start = loop->start;
  instrument.loops[0].end = loop->end;
  if (sf_command(impl_->sndfile, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE) {
    fatal_error(ERR_WRITE);
  }
}

WavWriter::~WavWriter() = default;

void WavWriter::write(std::span<const std::uint8_t> pcm) {
  if (pcm.empty()) return;
  const auto count = static_cast<sf_count_t>(pcm.size());
  if (sf_write_raw(impl_->sndfile, pcm.data(), count) != count || impl_->io.failed) fatal_error(ERR_WRITE);
}

void WavWriter::finish() {
  SNDFILE* sndfile = impl_->sndfile;
  impl_->sndfile = nullptr;
  if (sf_close(sndfile) != 0 || impl_->io.failed) fatal_error(ERR_WRITE);
}

}  // namespace korvex
