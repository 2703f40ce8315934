// The instruments of the Amiga and tracker era that the tool decodes itself,
// as their players read them: IFF 8SVX and 16SV (a stereo one as its two
// blocks, one octave of a multi-octave one, never the BODY's pad byte) and
// FastTracker 2 XI (its rate from the sample's relative note and finetune,
// its loop, its delta-coded 8- or 16-bit values).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "formats/audio_container.h"

namespace korvex {

class File;

// How an instrument's values are stored.
enum class InstrumentCoding {
  Signed8,        // 8SVX
  Signed16Big,    // 16SV
  Unsigned16Big,  // AVR of 16-bit unsigned values
  Delta8,         // XI, 8-bit: each byte the difference to the value before
  Delta16Little,  // XI, 16-bit: each little-endian word the difference
};

// Where an instrument's values are and what plays them.
struct InstrumentLayout {
  InstrumentCoding coding = InstrumentCoding::Signed8;
  std::uint64_t offset = 0;          // of the first channel's first value
  std::uint64_t frames = 0;          // the values of each channel
  unsigned channels = 1;             // two: the left block, then the right
  bool interleaved = false;          // or the channels' values in turn (IRCAM)
  std::uint64_t channel_stride = 0;  // bytes from one channel's block to the next
  std::uint32_t rate = 0;
  // Start, and one past the loop's last frame. An 8SVX one-shot part and
  // repeat part past 32 bits give an end past any data.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  bool cut = false;  // the file ends before the values its header gives
  // What the tone leaves out, said in warnings.
  unsigned octaves = 1;           // 8SVX: the octaves the file holds; the last is linked
  unsigned samples_left_out = 0;  // XI: the samples after the first
  bool ping_pong = false;         // XI: a ping-pong loop, linked as forward
};

// The layout of an 8SVX, 16SV or XI file, or of an IRCAM file of 8-bit
// values or an AVR file of 16-bit unsigned ones (which libsndfile does not
// read); nullopt for any other container
// and for a file whose values are not in a form above (a compressed 8SVX
// file, an XI file without a sample, an IRCAM file of wider values).
std::optional<InstrumentLayout> instrument_layout(File& file, AudioContainer container, std::uint64_t length);

// The values of an instrument, in large reads, as doubles in [-1, 1).
class InstrumentReader {
 public:
  InstrumentReader(File& file, const InstrumentLayout& layout) : file_(file), layout_(layout) {}

  // Up to `frames` frames into `out`, interleaved (frames × channels
  // values); 0 after the last. nullopt when a read fails.
  std::optional<std::size_t> read(std::span<double> out, std::size_t frames);

 private:
  File& file_;
  InstrumentLayout layout_;
  std::uint64_t done_ = 0;  // frames handed on
  int previous_ = 0;        // the last value of a delta-coded sample
  std::vector<std::uint8_t> bytes_;
};

}  // namespace korvex
