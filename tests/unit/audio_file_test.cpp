// Audio files through the sample table: what the audio reader decodes,
// and which files it takes at all.
#include "formats/audio_file.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include "formats/audio_container.h"
#include "platform/console.h"
#include "support/appended_pcm.h"
#include "support/audio.h"
#include "support/byte_file.h"
#include "support/fatal.h"
#include "support/fixtures.h"

namespace korvex {
namespace {

using test::AudioFormat;

// Audio files are built in memory, decoded in full and compared with 8-bit samples worked out by
// hand, where 128 is silence. The decoding tests go through one helper that opens the bytes as a
// sample file, lets the sample table choose a reader, reads the tone and then the PCM. An empty
// result means another reader was chosen, while a broken file comes out as a thrown error.
// Recognition by signature is tested separately, on the leading bytes alone.
struct Decoded {
  std::string pcm;
  ToneEntry tone;
};

// The tone and the PCM that a link would take from the file, or nullopt
// when the file is not an audio file.
std::optional<Decoded> decode(const std::string& bytes) {
  test::ByteFile f(bytes);
  std::array<std::uint8_t, kSampleHeadBytes> head{};
  SampleFile sample = open_sample(f.file(), "X.WAV", head);
  const SampleReader& reader = sample_reader(sample);
  // Readers are compared by address, so the table must hand out the same audio reader object that
  // audio_reader() returns.
  if (&reader != &audio_reader()) return std::nullopt;
  StringConsole console;
  std::vector<std::uint8_t> buffer(4);  // several chunks even for short files
  // The tone has to be read first, because its size tells the next step how much PCM to expect.
  Decoded out{"", reader.read_tone(sample, 0, buffer, console)};
  const auto appended = test::appended_pcm(reader, sample, out.tone.size, buffer);
  // An error met while copying PCM is returned, not thrown. Throwing it here lets callers treat it
  // like one raised while reading the tone.
  if (appended.error) throw *appended.error;
  out.pcm = appended.bytes;
  EXPECT_EQ(out.tone.size, out.pcm.size());
  EXPECT_EQ(console.output(), "");
  return out;
}

// Values are taken as int so that bytes above 127 can be listed directly. In a list of char, 255
// would be a narrowing error where char is signed.
std::string bytes_of(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(AudioDecoder, EightBitIsTakenAsItIs) {
  // Every byte value occurs once, so any scaling, offset or sign change would show up.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  const auto got = decode(test::make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025}, all));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->pcm, all);
  EXPECT_EQ(got->tone.rate, 11025);
  EXPECT_FALSE(got->tone.has_loop());
}

TEST(AudioDecoder, WiderSamplesRoundToNearestAndClamp) {
  // Half steps (128, -128) round away from zero.
  const std::vector<short> s16 = {0, 256, 128, -128, 127, 32767, -32768, -32767, 383};
  // Each result is 128 plus the sample divided by 256, rounded and held within 0 to 255. For
  // example, 383 / 256 is 1.496 and gives 129, while 32767 rounds up to 256 and is clamped to 255.
  const std::string expected = bytes_of({128, 129, 129, 127, 128, 255, 0, 0, 129});
  // WAV stores these samples low byte first and AIFF high byte first, yet the results must be the
  // same.
  for (int container : {SF_FORMAT_WAV, SF_FORMAT_AIFF, SF_FORMAT_FLAC}) {
    const auto got = decode(test::make_audio16({container | SF_FORMAT_PCM_16, 1, 44100}, s16));
    ASSERT_TRUE(got) << container;
    EXPECT_EQ(got->pcm, expected) << container;
    EXPECT_EQ(got->tone.rate, 44100);
  }
  // 24-bit values 0.5, -0.5, 0.25 and 0.75 of an 8-bit step, and the lowest.
  const std::vector<int> s24 = {4194304 << 8, -4194304 * 256, 16384 << 8, 49152 << 8, -8388608 * 256};
  auto got = decode(test::make_audio_int({SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000}, s24));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->pcm, bytes_of({192, 64, 128, 129, 0}));
  // Full scale is 1.0, worth 128 steps: 0.25 becomes 128 + 32 = 160, and -0.001 is only -0.128 of
  // a step, so it stays at 128. The values of 2.0 and -2.0 must clamp, not wrap.
  const std::vector<double> floats = {0.5, 2.0, -2.0, 0.25, -0.001};
  got = decode(test::make_audio({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000}, floats));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->pcm, bytes_of({192, 255, 0, 160, 128}));
}

TEST(AudioDecoder, ChannelsAreMixed) {
  // Three frames of left and right, each averaged. The first gives (1000 - 200) / 2 = 400, or 1.56
  // steps, hence 130. In the last the two sides nearly cancel, leaving silence.
  const std::vector<short> stereo = {1000, -200, 32767, 32767, -32768, 32767};
  const auto got = decode(test::make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 16000}, stereo));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->pcm, bytes_of({130, 255, 128}));
}

TEST(AudioDecoder, ForwardLoopFromInstrumentData) {
  const std::vector<short> s(200, 0);
  const auto got = decode(test::make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(10u, 101u)}, s));
  ASSERT_TRUE(got);
  // Both loop points must come back exactly as they were given to the file builder.
  EXPECT_EQ(got->tone.loop_start, 10u);
  EXPECT_EQ(got->tone.loop_end, 101u);
}

// An AIFF file as an editor writes it, with two markers and an INST chunk
// whose sustain loop (forward) runs from the first to the second.
std::string aiff_with_sustain_loop() {
  auto be16 = [](int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; };
  auto be32 = [&](std::uint32_t v) { return be16(static_cast<int>(v >> 16)) + be16(static_cast<int>(v & 0xFFFF)); };
  auto chunk = [&](const std::string& id, std::string data) {
    // Chunks start at even offsets. The four built below hold 18, 22, 20 and 40 bytes, so none of
    // them needs the padding.
    if (data.size() % 2) data.push_back('\0');
    return id + be32(static_cast<std::uint32_t>(data.size())) + data;
  };
  // 22050 as an 80-bit extended number.
  const std::string rate = std::string("\x40\x0D\xAC\x44", 4) + std::string(6, '\0');
  const std::string comm = be16(1) + be32(16) + be16(16) + rate;
  // Marker 1 stands at frame 3 and marker 2 at frame 12. The names are split from their length
  // byte because "\x03beg" would read b and e as further hex digits.
  const std::string mark = be16(2) + be16(1) + be32(3) + std::string("\x03" "beg", 4) + be16(2) + be32(12) +
                           std::string("\x03" "end", 4);
  // After the six note and velocity bytes come the gain, then the sustain loop as mode 1 from
  // marker 1 to marker 2, then a release loop that is switched off. The loop names markers, not
  // frame positions.
  const std::string inst = std::string("\x3C\x00\x00\x7F\x00\x7F", 6) + be16(0) + be16(1) + be16(1) + be16(2) +
                           be16(0) + be16(0) + be16(0);
  std::string ssnd = be32(0) + be32(0);
  // Sample i is i whole 8-bit steps, so it decodes to 128 + i and shows its own position.
  for (int i = 0; i < 16; ++i) ssnd += be16(i * 256);
  const std::string body = "AIFF" + chunk("COMM", comm) + chunk("MARK", mark) + chunk("INST", inst) + chunk("SSND", ssnd);
  // The outer size counts the form type and all chunks, but not the eight bytes of FORM and the
  // size itself.
  return "FORM" + be32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(AudioDecoder, AiffSustainLoop) {
  const auto got = decode(aiff_with_sustain_loop());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->tone.rate, 22050);
  EXPECT_EQ(got->pcm.size(), 16u);
  EXPECT_EQ(static_cast<unsigned char>(got->pcm[5]), 128 + 5);
  // The loop points are the marker positions 3 and 12, not the marker numbers 1 and 2 stored in
  // the INST chunk.
  EXPECT_EQ(got->tone.loop_start, 3u);
  EXPECT_EQ(got->tone.loop_end, 12u);
}

TEST(AudioContainer, KnownByItsSignatureOnly) {
  struct Case {
    std::string head;
    std::optional<AudioContainer> container;
  };
  const std::string four = std::string(4, '\x10');
  // Entries with zero bytes give an explicit length, since a plain literal would end at the first
  // zero. Many rejected heads are near misses of accepted ones: a changed form type, a missing
  // terminator, or an ID3 size byte with its high bit set.
  const std::vector<Case> cases = {
      {"RIFF" + four + "WAVE", AudioContainer::Riff},
      {"RF64" + four + "WAVE", AudioContainer::Riff},
      {"BW64" + four + "WAVE", AudioContainer::Riff},
      {"RIFX" + four + "WAVE", AudioContainer::Rifx},
      {"FORM" + four + "AIFF", AudioContainer::Aiff},
      {"FORM" + four + "AIFC", AudioContainer::Aiff},
      {std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16), AudioContainer::Wave64},
      {"fLaC", AudioContainer::Flac},
      {"OggS", AudioContainer::Ogg},
      {"caff", AudioContainer::Caf},
      {".snd", AudioContainer::Au},
      {std::string("ID3\x03\x00\x00\x00\x00\x01\x7F", 10), AudioContainer::Mp3},
      {std::string("\x00\x00\x00\x20" "ftypM4A ", 12), AudioContainer::Mp4},
      // The sample formats of the DOS and Amiga era and their kin.
      {"Creative Voice File\x1A\x1A\x00", AudioContainer::Voc},
      {"FORM" + four + "8SVX", AudioContainer::Svx},
      {"FORM" + four + "16SV", AudioContainer::Svx},
      {std::string("\x64\xA3\x02\x00", 4), AudioContainer::Ircam},
      {std::string("\x00\x03\xA3\x64", 4), AudioContainer::Ircam},
      {"NIST_1A\n   1024\n", AudioContainer::Nist},
      {" paf", AudioContainer::Paf},
      {"fap ", AudioContainer::Paf},
      {"2BIT", AudioContainer::Avr},
      {"Extended Instrument: ", AudioContainer::Xi},
      {"PVF1\n", AudioContainer::Pvf},
      {"MATLAB 5.0 MAT-file", AudioContainer::Mat5},
      {"ALawSoundFile**", AudioContainer::Wve},
      // Streams and look-alikes are raw samples.
      {"\xFF\xE3\x49\x51", std::nullopt},
      {"\xFF\xFE\xFD\xFF", std::nullopt},
      {"\x01\x04\x00\x00", std::nullopt},
      {"\x7F\x7D", std::nullopt},
      {"RIFF" + four + "AVI ", std::nullopt},
      {"FORM" + four + "ILBM", std::nullopt},
      {"Creative Voice File", std::nullopt},
      {std::string("\x64\xA3\x05\x00", 4), std::nullopt},
      {"NIST_1B\n", std::nullopt},
      {"Extended Instrument", std::nullopt},
      {std::string("ID3\x05\x00\x00\x00\x00\x01\x7F", 10), std::nullopt},
      {std::string("ID3\x03\x00\x00\x00\x80\x01\x7F", 10), std::nullopt},
      {"RIF", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
    EXPECT_EQ(audio_container(bytes), c.container) << c.head;
  }
}

TEST(AudioDecoder, OtherFilesAreNotAudio) {
  // These inputs must lead to a different reader without an error; a throw from decode would fail
  // the test as well.
  for (const std::string& bytes : {std::string("abc"), test::tone_bytes(3000, 1), test::fpv_file("xyz", 0, 0, 3, 1),
                                   test::pzi_bank({}), std::string("\x01\x04" "abcdefgh")}) {
    EXPECT_FALSE(decode(bytes)) << bytes.size();
  }
}

TEST(AudioDecoder, BrokenFilesAndRates) {
  // 500 samples of 16 bits make 1000 bytes of data, so a cut at 600 falls inside the data and one
  // at 30 inside the header.
  const std::string wav = test::make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050}, std::vector<short>(500, 7));
  const std::string flac =
      test::make_audio16({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050}, std::vector<short>(5000, 7));
  struct Case {
    std::string bytes;
    ErrorCode code;
  };
  const std::vector<Case> cases = {
      {wav.substr(0, 600), ERR_AUDIO},   // data cut short
      {wav.substr(0, 30), ERR_AUDIO},    // header cut short
      {flac.substr(0, flac.size() / 2), ERR_AUDIO},
      {test::make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 96000}, {1, 2}), ERR_AUDIO_RATE},
  };
  for (const auto& c : cases) {
    // The error may come from reading the tone or from copying the PCM; decode throws in both
    // cases, so one check covers them.
    const auto error = test::fatal_error_of([&] { decode(c.bytes); });
    ASSERT_TRUE(error) << "accepted " << c.bytes.size() << " bytes";
    EXPECT_EQ(error->code, c.code);
    // The error must carry the file name that decode gave when opening the sample.
    EXPECT_EQ(error->detail.value, "X.WAV");
  }
  // The largest rate that fits in 16 bits is still accepted, in contrast to the 96000 refused
  // above.
  EXPECT_TRUE(decode(test::make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 65535}, {1, 2})));
}

}  // namespace
}  // namespace korvex
