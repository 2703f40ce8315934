/*
 * Encodes and decodes whole audio files in memory by giving libsndfile callbacks over a byte
 * string in place of a file. The writers share one path that opens a handle, sets the loop if
 * there is one, runs the caller's write step and closes; they differ only in the libsndfile call
 * that takes their samples. Reading goes back through the same callbacks and collects the header
 * fields, the stored data bytes and the loop. A failed open throws with libsndfile's own message.
 */
#include "support/audio.h"

#include <sndfile.h>

#include <cstring>
#include <stdexcept>

namespace korvex::test {
namespace {

// Reads, writes and seeks share the one position, and libsndfile holds a plain pointer to this
// object, so it must outlive the handle.
struct Memory {
  std::string bytes;
  sf_count_t pos = 0;
};

sf_count_t m_length(void* u) { return static_cast<sf_count_t>(static_cast<Memory*>(u)->bytes.size()); }
sf_count_t m_tell(void* u) { return static_cast<Memory*>(u)->pos; }
// A whence other than SEEK_SET or SEEK_CUR counts from the end: with 44 bytes, an offset of -4
// lands on 40. The result is not held to the length.
sf_count_t m_seek(sf_count_t off, int whence, void* u) {
  auto* m = static_cast<Memory*>(u);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m_length(u);
  m->pos = base + off;
  return m->pos;
}
sf_count_t m_read(void* p, sf_count_t n, void* u) {
  auto* m = static_cast<Memory*>(u);
  const sf_count_t left = m_length(u) - m->pos;
  // Past the end `left` is negative, and the lower bound turns that into a read of 0 bytes. With
  // 10 bytes, position 8 and n = 4, the read gives 2.
  const sf_count_t k = std::max<sf_count_t>(0, std::min(n, left));
  std::memcpy(p, m->bytes.data() + m->pos, static_cast<std::size_t>(k));
  m->pos += k;
  return k;
}
sf_count_t m_write(const void* p, sf_count_t n, void* u) {
  auto* m = static_cast<Memory*>(u);
  const auto end = static_cast<std::size_t>(m->pos + n);
  // Grows but never shrinks, so going back to rewrite a header field keeps the data behind it.
  if (m->bytes.size() < end) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->pos, p, static_cast<std::size_t>(n));
  m->pos += n;
  return n;
}

template <typename Write>
std::string make(const AudioFormat& format, Write write) {
  SF_VIRTUAL_IO io{m_length, m_seek, m_read, m_write, m_tell};
  Memory memory;
  SF_INFO info{};
  info.samplerate = format.rate;
  info.channels = format.channels;
  info.format = format.format;
  SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (f == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  if (format.loop) {
    SF_INSTRUMENT inst{};
    // The braces leave the low key and velocity at 0, so with 127 as the upper ends the instrument
    // covers the full MIDI range.
    inst.basenote = 60;
    inst.key_hi = 127;
    inst.velocity_hi = 127;
    inst.loop_count = 1;
    inst.loops[0].mode = SF_LOOP_FORWARD;
    inst.loops[0].start = format.loop->first;
    inst.loops[0].end = format.loop->second;
    sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst);
  }
  write(f);
  // Closing completes the file, header included, so the bytes may be taken only after it.
  sf_close(f);
  return memory.bytes;
}

}  // namespace

std::string make_audio(const AudioFormat& format, const std::vector<double>& samples) {
  return make(format, [&](SNDFILE* f) {
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    // libsndfile counts frames here, not samples: 6 values in 2 channels are 3 frames. Values that
    // do not fill a last frame are dropped by the division.
    sf_writef_double(f, samples.data(), static_cast<sf_count_t>(samples.size() / format.channels));
  });
}

std::string make_audio_raw(const AudioFormat& format, const std::string& bytes) {
  return make(format, [&](SNDFILE* f) { sf_write_raw(f, bytes.data(), static_cast<sf_count_t>(bytes.size())); });
}

std::string make_audio_int(const AudioFormat& format, const std::vector<int>& samples) {
  return make(format, [&](SNDFILE* f) {
    sf_writef_int(f, samples.data(), static_cast<sf_count_t>(samples.size() / format.channels));
  });
}

std::string make_audio16(const AudioFormat& format, const std::vector<short>& samples) {
  return make(format, [&](SNDFILE* f) {
    sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size() / format.channels));
  });
}

AudioRead read_audio(const std::string& bytes) {
  SF_VIRTUAL_IO io{m_length, m_seek, m_read, m_write, m_tell};
  Memory memory{bytes};
  SF_INFO info{};
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (f == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  AudioRead out{info.samplerate, info.channels, info.frames, info.format, {}, {}};
  // Makes room for one byte per sample, as 8-bit data needs; the next resize cuts the string to
  // what was really read.
  out.raw.resize(static_cast<std::size_t>(info.frames * info.channels));
  out.raw.resize(static_cast<std::size_t>(sf_read_raw(f, out.raw.data(), static_cast<sf_count_t>(out.raw.size()))));
  SF_INSTRUMENT inst{};
  // Without an instrument that has a loop, `loop` stays empty; of several loops only the first is
  // taken.
  if (sf_command(f, SFC_GET_INSTRUMENT, &inst, sizeof inst) == SF_TRUE && inst.loop_count > 0) {
    out.loop = std::make_pair(inst.loops[0].start, inst.loops[0].end);
  }
  sf_close(f);
  return out;
}

}  // namespace korvex::test
