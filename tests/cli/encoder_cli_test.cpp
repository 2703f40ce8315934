// Audio files as everyday encoders write them (sox, lame, flac, made at
// test time), and the edge cases of their containers: each is linked with
// the frames its decoder gives, or refused, and never linked as raw noise.
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "support/audio.h"
#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;
constexpr std::size_t kHeader = 2336;
const std::string kBuilding = "ＰＺＩヘッダー作成中";

// The tone that `file` links to, from a one-line list; nullopt when the
// link fails.
std::optional<Slot> linked(const Sandbox& box, const std::string& file, std::string* console = nullptr) {
  box.write("S.LFI", "#OUT\n#" + file + "\n");
  const auto r = box.run({"L", "S"}, {{"KORVEX_CHARSET", "utf-8"}}, {"OUT.PZI"});
  EXPECT_EQ(r.err, "") << file;
  if (console != nullptr) *console = r.out;
  if (r.status != 0) return std::nullopt;
  const std::string bank = box.read("OUT.PZI");
  return Slot{get32(bank, 32), get32(bank, 36), get32(bank, 40), get32(bank, 44),
              static_cast<std::uint16_t>(static_cast<unsigned char>(bank[48]) | static_cast<unsigned char>(bank[49]) << 8)};
}

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

TEST(Encoders, FilesThatRealEncodersWrite) {
  for (const std::string tool : {"sox", "lame", "flac", "oggenc", "opusenc"}) {
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  Sandbox box;
  // Half a second at 22050 Hz: 11025 frames.
  ASSERT_EQ(box.run_shell("sox -n -r 22050 -b 16 -c 1 A.WAV synth 0.5 sine 440 && "
                          "sox A.WAV -b 24 -c 2 STEREO.WAV && sox A.WAV A.AIFF && "
                          "sox A.WAV -e ima-adpcm IMA.WAV && sox A.WAV -e ms-adpcm MS.WAV && "
                          "flac --silent -o A.FLAC A.WAV && lame --quiet A.WAV INFO.MP3 && "
                          "lame --quiet -t A.WAV BARE.MP3 && lame --quiet --add-id3v2 A.WAV ID3.MP3 && "
                          "oggenc -Q A.WAV -o A.OGG && opusenc --quiet A.WAV A.OPUS")
                .status,
            0);
  struct Case {
    std::string file;
    bool exact;  // the frame count is half a second exactly (an MP3 decoder adds its padding)
    std::uint16_t rate = 22050;
  };
  for (const auto& c : std::vector<Case>{{"A.WAV", true},
                                          {"STEREO.WAV", true},
                                          {"A.AIFF", true},
                                          {"IMA.WAV", true},
                                          {"MS.WAV", true},
                                          {"A.FLAC", true},
                                          {"A.OGG", true},
                                          {"A.OPUS", true, 24000},  // Opus decodes at one of its own rates
                                          {"INFO.MP3", false},
                                          {"BARE.MP3", false},
                                          {"ID3.MP3", false}}) {
    const auto tone = linked(box, c.file);
    ASSERT_TRUE(tone) << c.file;
    EXPECT_EQ(tone->rate, c.rate) << c.file;
    if (c.exact) {
      EXPECT_EQ(tone->size, c.rate / 2u) << c.file;
    } else {
      EXPECT_GE(tone->size, 11025u) << c.file;
      EXPECT_LT(tone->size, 11025u + 4 * 1152) << c.file;
    }
  }
}


TEST(Encoders, ContainerEdges) {
  const std::vector<short> pcm(4000, 1000);
  Sandbox box;
  // A WAV streamed to a pipe: all ones in the RIFF and data sizes.
  std::string streamed = make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000}, pcm);
  streamed.replace(4, 4, le32(0xFFFFFFFF));
  streamed.replace(streamed.find("data") + 4, 4, le32(0xFFFFFFFF));
  box.write("STREAM.WAV", streamed);
  auto tone = linked(box, "STREAM.WAV");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->size, 4000u);
  // A data size that is not all ones still promises its bytes.
  std::string promising = make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000}, pcm);
  promising.replace(promising.find("data") + 4, 4, le32(0xFFFFFFF0));
  box.write("CUT.WAV", promising);
  EXPECT_FALSE(linked(box, "CUT.WAV"));
  // BW64 is RF64 by another name.
  const std::string rf64 = make_audio16({SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, 8000}, pcm);
  box.write("A.RF64", rf64);
  const auto from_rf64 = linked(box, "A.RF64");
  const std::string rf64_bank = box.read("OUT.PZI");
  box.write("A.BW64", "BW64" + rf64.substr(4));
  const auto from_bw64 = linked(box, "A.BW64");
  ASSERT_TRUE(from_rf64 && from_bw64);
  EXPECT_EQ(box.read("OUT.PZI"), rf64_bank);
  EXPECT_EQ(from_bw64->size, 4000u);
}

TEST(Encoders, RawLookAlikesAndLoopsThatDoNotFit) {
  const std::string as_raw = "オーディオファイルの名前ですが、オーディオファイルとして読めません。RAWデータとしてリンクします。";
  Sandbox box;
  // One valid MPEG frame header, then noise: a raw sample, and one named
  // like an MP3 says so. Two in a row make no MP3 of a file named .PC8.
  const std::string one = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x11') + tone_bytes(500, 3);
  std::string two = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x11');
  two += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x22') + tone_bytes(500, 3);
  box.write("ONE.MP3", one);
  std::string console;
  auto tone = linked(box, "ONE.MP3", &console);
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->size, one.size());
  EXPECT_EQ(tone->rate, 16540);
  EXPECT_NE(console.find("Warning:" + as_raw + ":ONE.MP3\n"), std::string::npos) << console;
  box.write("TWO.PC8", two);
  tone = linked(box, "TWO.PC8", &console);
  ASSERT_TRUE(tone);
  EXPECT_EQ(console.find("Warning:"), std::string::npos);
  // A loop from the file that is no stretch of its data is dropped, with a
  // word; one that is, is kept.
  const std::string dropped = "オーディオファイルのループが音色データの外にあります。ループなしでリンクします。";
  const std::vector<short> pcm(4000, 1000);
  struct Case {
    std::uint32_t start, end;
    bool kept;
  };
  // (An end one past the data is no stretch of it either: the allowance of
  // one value is for the rounding of a resampled loop only.)
  for (const auto& c : std::vector<Case>{
           {1000, 200001, false}, {3000, 1000, false}, {1000, 3000, true}, {1000, 4000, true}, {1000, 4001, false}}) {
    box.write("L.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::make_pair(c.start, c.end)}, pcm));
    tone = linked(box, "L.WAV", &console);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->loop_start, c.kept ? c.start : NL) << c.start << ".." << c.end;
    EXPECT_EQ(console.find(dropped) != std::string::npos, !c.kept) << console;
  }
}

// The list's rate on an audio file is the rate it is stored at: the audio
// is resampled to it, its loop scaled with it.
TEST(Encoders, ListRateResamplesAudio) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  Sandbox box;
  ASSERT_EQ(box.run_shell("sox -n -r 44100 -b 16 -c 1 X.WAV synth 1 sine 440 vol 0.9 && "
                          "sox X.WAV -t f64 REF.F64 rate -v 16000 && "
                          "sox -n -r 96000 -b 24 -c 2 H.WAV synth 0.25 sine 1000")
                .status,
            0);
  auto tone = linked(box, "X.WAV,16000");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->rate, 16000);
  EXPECT_NEAR(static_cast<double>(tone->size), 16000.0, 1.0);
  // Against sox's own very-high-quality resampling, before any 8-bit step.
  const std::string bank = box.read("OUT.PZI");
  const std::string reference = box.read("REF.F64");
  const std::size_t n = std::min<std::size_t>(tone->size, reference.size() / 8);
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double want = 0;
    std::memcpy(&want, reference.data() + 8 * i, 8);
    const double got = (static_cast<unsigned char>(bank[kHeader + i]) - 128) / 128.0;
    signal += want * want;
    noise += (got - want) * (got - want);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 40.0);
  // 96 kHz, which no tone can hold, fits once the list gives a rate.
  tone = linked(box, "H.WAV,22050");
  ASSERT_TRUE(tone);
  EXPECT_NEAR(static_cast<double>(tone->size), 24000.0 * 22050 / 96000, 1.0);
  // The edges of a tone's rate: a second at 1 Hz, and at 65535 Hz.
  tone = linked(box, "X.WAV,65535");
  ASSERT_TRUE(tone);
  EXPECT_NEAR(static_cast<double>(tone->size), 65535.0, 1.0);
  box.write("E.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000}, std::vector<short>(8000, 1000)));
  tone = linked(box, "E.WAV,1");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->size, 1u);
  // A loop read from the file, scaled to the new rate.
  box.write("L.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::make_pair(1000u, 3000u)},
                                  std::vector<short>(4000, 1000)));
  tone = linked(box, "L.WAV,16000");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->size, 8000u);
  EXPECT_EQ(tone->loop_start, 2000u);
  EXPECT_EQ(tone->loop_end, 6000u);
  // Raw samples and .FPV files only take the rate as a label.
  box.write("R.PC8", tone_bytes(300, 1));
  tone = linked(box, "R.PC8,8000");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->size, 300u);
}

// The link's options process audio files only when asked, wherever they
// stand on the command line, and never an .FPV or raw sample.
TEST(Encoders, NormalizeDitherAndTrim) {
  Sandbox box;
  // A quiet tone (peak 1/16 of full scale), with a tenth of a second of
  // silence on either side and a loop inside the sound.
  std::vector<short> pcm(2205, 0);
  for (int i = 0; i < 4410; ++i) pcm.push_back(static_cast<short>(2048 * std::sin(i * 0.125)));
  pcm.insert(pcm.end(), 2205, 0);
  box.write("Q.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(3000u, 5000u)}, pcm));
  box.write("R.PC8", tone_bytes(300, 1));
  box.write("S.LFI", "#OUT\n#Q.WAV\n#R.PC8\n");
  auto bank_with = [&](std::vector<std::string> args) {
    const auto r = box.run(args, {}, {"OUT.PZI"});
    EXPECT_EQ(r.status, 0) << args[0];
    return box.read("OUT.PZI");
  };
  auto codes = [](const std::string& bank, std::size_t size) {
    return std::set<char>(bank.begin() + kHeader, bank.begin() + static_cast<std::ptrdiff_t>(kHeader + size)).size();
  };
  const std::string plain = bank_with({"L", "S"});
  EXPECT_LT(codes(plain, 8820), 40u);
  const std::string normalized = bank_with({"L", "--normalize", "S"});
  EXPECT_GT(codes(normalized, 8820), 200u);
  EXPECT_EQ(normalized.substr(kHeader + 8820), plain.substr(kHeader + 8820));  // the raw sample as it was
  const std::string dithered = bank_with({"L", "S", "--dither"});
  EXPECT_NE(dithered, plain);
  EXPECT_EQ(bank_with({"L", "S", "--dither"}), dithered);  // the same noise every time
  EXPECT_EQ(dithered.size(), plain.size());
  // Trimmed: the silence at either end goes, and the loop moves with the data.
  const std::string trimmed = bank_with({"L", "--trim", "S"});
  const std::uint32_t size = get32(trimmed, 36);
  EXPECT_NEAR(size, 4410.0, 2.0);
  const auto lead = static_cast<std::uint32_t>(plain.find_first_not_of('\x80', kHeader) - kHeader);
  EXPECT_EQ(trimmed.substr(kHeader, size), plain.substr(kHeader + lead, size));
  EXPECT_EQ(get32(trimmed, 40), 3000u - lead);
  EXPECT_EQ(get32(trimmed, 44) - get32(trimmed, 40), 2000u);
  // The trim never cuts into a loop: a loop in the leading silence keeps
  // the silence from its start on.
  box.write("Q.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(100u, 200u)}, pcm));
  const auto r = box.run({"L", "S", "--trim"}, {{"KORVEX_CHARSET", "utf-8"}}, {"OUT.PZI"});
  EXPECT_EQ(r.out.find("Warning:"), std::string::npos) << r.out;
  const std::string from_loop = box.read("OUT.PZI");
  EXPECT_EQ(get32(from_loop, 40), 0u);
  EXPECT_EQ(get32(from_loop, 44), 100u);
  EXPECT_EQ(get32(from_loop, 36), size + lead - 100);
  EXPECT_EQ(from_loop.substr(kHeader, get32(from_loop, 36)), plain.substr(kHeader + 100, get32(from_loop, 36)));
  // Sound that ends before the loop does (or runs into the trailing
  // silence): the trim stops at the loop's end. Trimmed to exactly the
  // last sound less the first, plus one.
  std::vector<short> loud(1000, 1000);
  loud.insert(loud.end(), 500, 0);
  for (const std::uint32_t end : {1000u, 1001u, 1200u}) {
    box.write("Q.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(10u, end)}, loud));
    const auto cut = box.run({"L", "S", "--trim"}, {{"KORVEX_CHARSET", "utf-8"}}, {"OUT.PZI"});
    const std::string bank = box.read("OUT.PZI");
    EXPECT_EQ(get32(bank, 36), end) << end;
    EXPECT_EQ(get32(bank, 40), 10u) << end;
    EXPECT_EQ(get32(bank, 44), end) << end;
    EXPECT_EQ(cut.out.find("Warning:"), std::string::npos) << cut.out;
  }
  // A loop that starts right after the leading silence, which goes.
  std::vector<short> late(300, 0);
  late.insert(late.end(), 700, 1000);
  box.write("Q.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(300u, 1000u)}, late));
  ASSERT_EQ(box.run({"L", "S", "--trim"}, {}, {"OUT.PZI"}).status, 0);
  const std::string after = box.read("OUT.PZI");
  EXPECT_EQ(get32(after, 36), 700u);
  EXPECT_EQ(get32(after, 40), 0u);
  EXPECT_EQ(get32(after, 44), 700u);
  // An option no command knows, or one given to another command: the usage.
  const std::string usage = "\n\033[36musage\033[37m : KORVEX {command} {Filename}\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"L", "S", "--normalise"},
                                              std::vector<std::string>{"I", "OUT", "--trim"},
                                              std::vector<std::string>{"--dither"}}) {
    const auto bad = box.run(args);
    EXPECT_EQ(bad.status, 1) << args[0];
    EXPECT_NE(bad.out.find(usage), std::string::npos) << args[0];
  }
}

}  // namespace
}  // namespace korvex::test
