// Audio files as everyday encoders write them (sox, lame, flac, made at
// test time), and the edge cases of their containers: each is linked with
// the frames its decoder gives, or refused, and never linked as raw noise.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "support/audio.h"
#include "support/fixtures.h"
#include "support/sandbox.h"
#include "sound/loop_finder.h"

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
  // Two seconds of noise at 22050 Hz: 44100 frames, which no codec packs
  // into its first read.
  ASSERT_EQ(box.run_shell("sox -n -r 22050 -b 16 -c 1 A.WAV synth 2 pinknoise vol 0.5 && "
                          "sox A.WAV -b 24 -c 2 STEREO.WAV && sox A.WAV A.AIFF && "
                          "sox A.WAV -e ima-adpcm IMA.WAV && sox A.WAV -e ms-adpcm MS.WAV && "
                          "flac --silent -o A.FLAC A.WAV && lame --quiet A.WAV INFO.MP3 && "
                          "lame --quiet -t A.WAV BARE.MP3 && lame --quiet --add-id3v2 A.WAV ID3.MP3 && "
                          "oggenc -Q A.WAV -o A.OGG && opusenc --quiet A.WAV A.OPUS")
                .status,
            0);
  struct Case {
    std::string file;
    bool exact;  // the frame count is two seconds exactly (an MP3 decoder adds its padding)
    std::uint16_t rate = 22050;
    bool lossless = false;  // the same bytes as the WAV
  };
  ASSERT_TRUE(linked(box, "A.WAV"));
  const std::string wav_pcm = box.read("OUT.PZI").substr(kHeader);
  for (const auto& c : std::vector<Case>{{"A.WAV", true, 22050, true},
                                          {"STEREO.WAV", true, 22050, true},
                                          {"A.AIFF", true, 22050, true},
                                          {"IMA.WAV", true},
                                          {"MS.WAV", true},
                                          {"A.FLAC", true, 22050, true},
                                          {"A.OGG", true},
                                          {"A.OPUS", true, 24000},  // Opus decodes at one of its own rates
                                          {"INFO.MP3", false},
                                          {"BARE.MP3", false},
                                          {"ID3.MP3", false}}) {
    const auto tone = linked(box, c.file);
    ASSERT_TRUE(tone) << c.file;
    EXPECT_EQ(tone->rate, c.rate) << c.file;
    if (c.exact) {
      EXPECT_EQ(tone->size, c.rate * 2u) << c.file;
    } else {
      EXPECT_GE(tone->size, 44100u) << c.file;
      EXPECT_LT(tone->size, 44100u + 4 * 1152) << c.file;
    }
    if (c.lossless) {
      EXPECT_TRUE(box.read("OUT.PZI").substr(kHeader) == wav_pcm) << c.file;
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
  // A .snd written to a pipe says "unknown size" with all ones, and is read
  // to its end; an AIFF has no such form: all ones there promise 4 GiB.
  std::string au = make_audio16({SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, 8000}, pcm);
  au.replace(8, 4, std::string(4, '\xFF'));
  box.write("STREAM.AU", au);
  tone = linked(box, "STREAM.AU");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->size, 4000u);
  std::string aiff = make_audio16({SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000}, pcm);
  aiff.replace(aiff.find("SSND") + 4, 4, std::string(4, '\xFF'));
  box.write("CUT.AIFF", aiff);
  EXPECT_FALSE(linked(box, "CUT.AIFF"));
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
  EXPECT_NE(console.find("Warning:" + list_place("S.LFI", 2) + as_raw + ":ONE.MP3\n"), std::string::npos) << console;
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

// MPEG audio only where the file says so: an encoder's tag (Info, as lame
// writes it, mono and stereo, whose tag stands at different offsets) or an
// ID3v2 tag whatever the name; a bare stream only when named as MPEG
// audio, then even of one to three frames or behind zero bytes.
TEST(Encoders, MpegAudioWhereTheFileSaysSo) {
  for (const std::string tool : {"sox", "lame"}) {
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  Sandbox box;
  ASSERT_EQ(box.run_shell("sox -n -r 44100 -b 16 -c 1 M.WAV synth 0.5 sine 440 && "
                          "sox -n -r 44100 -b 16 -c 2 S.WAV synth 0.5 sine 440 && "
                          "sox -n -r 44100 -b 16 -c 1 HAT.WAV synth 0.03 whitenoise && "
                          "sox -n -r 44100 -b 16 -c 1 ONE.WAV synth 0.01 whitenoise && "
                          "lame --quiet M.WAV MONO.PC8 && lame --quiet S.WAV STEREO.PC8 && "
                          "lame --quiet -t --add-id3v2 M.WAV ID3.PC8 && lame --quiet -t M.WAV BARE.mp3 && "
                          "lame --quiet -t HAT.WAV HAT.mp3 && lame --quiet -t ONE.WAV ONE.mp3 && "
                          "lame --quiet -t -m m --resample 22.05 HAT.WAV LOW.Mp2 && "
                          "lame --quiet -m m --resample 22.05 -b 64 M.WAV LOW.PC8 && "
                          "lame --quiet --resample 22.05 -b 64 S.WAV LOWST.PC8 && "
                          "lame --quiet -t --resample 8 M.WAV EIGHT.mp3 && "
                          "lame --quiet -t --resample 11.025 S.WAV ELEVEN.mp3 && "
                          "lame --quiet -t --id3v2-only --tt tagged M.WAV ID3ONLY.mp3 && "
                          "{ head -c 1000 /dev/zero; cat ID3ONLY.mp3; } > ZEROID3.mp3 && "
                          "{ head -c 1000 /dev/zero; cat BARE.mp3; } > ZEROS.mp3 && cp BARE.mp3 BARE.PC8")
                .status,
            0);
  // A VBRI tag (as Fraunhofer's encoders write it) 36 bytes into a first
  // frame of 417 bytes, before a bare stream.
  const std::string stream = box.read("BARE.mp3");
  std::string vbri = std::string("\xFF\xFB\x90\x64", 4) + std::string(32, '\0') + "VBRI";
  vbri += std::string(417 - vbri.size(), '\0');
  box.write("VBRI.PC8", vbri + stream);
  // The first frame of the bare stream alone is the whole file: 144 bytes
  // a kbit/s at 44.1 kHz, one more with its padding bit.
  const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  const auto h2 = static_cast<unsigned char>(stream[2]);
  box.write("LONE.mp3", stream.substr(0, static_cast<std::size_t>(144 * kbps[h2 >> 4] * 1000 / 44100 + ((h2 >> 1) & 1))));
  struct Case {
    std::string file;
    std::uint16_t rate;  // 0: a raw sample
    std::uint32_t frames = 0;  // with an encoder's tag, exactly the source's
  };
  for (const auto& c : std::vector<Case>{{"MONO.PC8", 44100, 22050},
                                          {"STEREO.PC8", 44100, 22050},
                                          {"ID3.PC8", 44100},
                                          {"BARE.mp3", 44100},
                                          {"HAT.mp3", 44100},
                                          {"ONE.mp3", 44100},
                                          {"LOW.Mp2", 22050},
                                          {"ZEROS.mp3", 44100},
                                          // MPEG-2 side information (an Info tag 17 or 9 bytes in), mono and stereo
                                          {"LOW.PC8", 22050},
                                          {"LOWST.PC8", 22050},
                                          // MPEG-2.5
                                          {"EIGHT.mp3", 8000},
                                          {"ELEVEN.mp3", 11025},
                                          {"VBRI.PC8", 44100},
                                          {"ZEROID3.mp3", 44100},
                                          // A lone frame decodes to its 1152 samples.
                                          {"LONE.mp3", 44100, 1152},
                                          {"BARE.PC8", 0}}) {
    std::string console;
    const auto tone = linked(box, c.file, &console);
    ASSERT_TRUE(tone) << c.file << console;
    // Full-scale noise decodes a hair past full scale in places: said as
    // clipped (HAT, ONE), and nothing else is said.
    const std::string clipped = "個のサンプルが最大の振幅をこえていたので、8 ビットの端の値に切り詰めました。";
    const auto warning = console.find("Warning");
    if (c.file == "HAT.mp3" || c.file == "ONE.mp3" || c.file == "LOW.Mp2") {
      EXPECT_TRUE(warning == std::string::npos || console.find(clipped) != std::string::npos) << console;
    } else {
      EXPECT_EQ(warning, std::string::npos) << console;
    }
    if (c.rate == 0) {
      EXPECT_EQ(tone->rate, 16540) << c.file;
      EXPECT_EQ(tone->size, box.read(c.file).size()) << c.file;
      continue;
    }
    EXPECT_EQ(tone->rate, c.rate) << c.file;
    if (c.frames != 0) {
      EXPECT_EQ(tone->size, c.frames) << c.file;
    }
    EXPECT_GT(tone->size, 0u) << c.file;
  }
  // Behind its zero bytes a stream decodes as it does without them.
  linked(box, "BARE.mp3");
  const std::string bare = box.read("OUT.PZI");
  linked(box, "ZEROS.mp3");
  EXPECT_EQ(box.read("OUT.PZI"), bare);
}

// An MPEG stream without a frame count in a tag (lame -t, ffmpeg to a
// pipe) is as long as its frames, at any bitrate: a variable one gives no
// length to estimate from the first frame. ffmpeg's decoder is the oracle.
TEST(Encoders, MpegWithoutAFrameCountIsAsLongAsItsFrames) {
  for (const std::string tool : {"sox", "lame", "ffmpeg"}) {
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  Sandbox box;
  std::string script = "sox -n -r 44100 -b 16 S.WAV synth 0.5 sine 440 sine 660 gain -3";
  std::vector<std::string> files;
  for (const std::string rate : {"8", "22.05", "44.1"}) {
    for (const std::string mode : {"m", "j"}) {
      const std::string name = "V" + rate + mode + ".MP3";
      script += " && lame --quiet -t -V 4 -m " + mode + " --resample " + rate + " S.WAV " + name;
      files.push_back(name);
    }
  }
  for (const std::string channels : {"1", "2"}) {
    const std::string name = "PIPE" + channels + ".MP3";
    script += " && ffmpeg -v quiet -i S.WAV -ac " + channels + " -c:a libmp3lame -q:a 4 -f mp3 - > " + name;
    files.push_back(name);
  }
  ASSERT_EQ(box.run_shell(script).status, 0);
  for (const auto& file : files) {
    ASSERT_EQ(box.run_shell("ffmpeg -v quiet -i " + file + " -ac 1 -f u8 " + file + ".u8").status, 0);
    const auto frames = box.read(file + ".u8").size();
    const auto tone = linked(box, file);
    ASSERT_TRUE(tone) << file;
    EXPECT_EQ(tone->size, frames) << file;
  }
}

// An MPEG stream without a frame count that breaks off at bytes of junk
// (that look like a frame header of another layer) is refused, never
// linked cut short without a word; junk in its last tenth (a tag) is left.
TEST(Encoders, MpegThatBreaksOffIsRefused) {
  for (const std::string tool : {"sox", "lame"}) {
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  Sandbox box;
  ASSERT_EQ(box.run_shell("sox -n -r 44100 -b 16 S.WAV synth 20 sine 440 && lame --quiet -b 128 -t S.WAV S.MP3").status, 0);
  const std::string mp3 = box.read("S.MP3");
  // Where frame `n` begins: 128 kbit/s at 44.1 kHz, 417 bytes and a padding byte.
  const auto frame_at = [&](std::size_t n) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < n && at + 4 <= mp3.size(); ++k) {
      const bool padded = (static_cast<unsigned char>(mp3[at + 2]) & 0x02) != 0;
      at += 417 + (padded ? 1 : 0);
    }
    return at;
  };
  const std::string junk("\xFF\xFD\x90\x64\x00\x00\x00\x00", 8);
  const std::size_t early = frame_at(100);
  box.write("JUNK.MP3", mp3.substr(0, early) + junk + mp3.substr(early));
  box.write("S.LFI", "#OUT\n#JUNK.MP3\n");
  const auto r = box.run({"L", "S"}, english_environment());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("its MPEG frames break off before the end of the file"), std::string::npos) << r.out;
  EXPECT_FALSE(box.exists("OUT.PZI"));
  EXPECT_TRUE(linked(box, "S.MP3"));
}

// A file shorter than its header says is refused, for every format whose
// header says it; IRCAM, PAF and PVF say nothing, and what is there links.
// A file of no frames is no tone.
TEST(Encoders, CutFilesAreRefused) {
  for (const std::string tool : {"sox", "lame"}) {
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  Sandbox box;
  ASSERT_EQ(box.run_shell("sox -n -r 8000 -b 16 -c 1 A16.WAV synth 0.25 sine 440 && sox A16.WAV -b 8 A8.WAV && "
                          "lame --quiet A16.WAV INFO.MP3")
                .status,
            0);
  struct Case {
    std::string type;
    int bits;
    bool declares = true;
  };
  const std::string cut = "オーディオファイルが正しく読み込めません。";
  for (const auto& c : std::vector<Case>{{"wav", 16},  {"aiff", 16}, {"aifc", 16}, {"au", 16},     {"caf", 16},
                                          {"w64", 16},  {"flac", 16}, {"voc", 8},   {"voc", 16},    {"8svx", 8},
                                          {"nist", 8},  {"nist", 16}, {"avr", 8},   {"avr", 16},    {"mat5", 16},
                                          {"wve", 8},   {"ogg", 16},  {"sf", 16, false}, {"paf", 16, false},
                                          {"pvf", 16, false}}) {
    for (const std::string channels : {"1", "2"}) {
      std::string whole = "W";
      whole += std::to_string(c.bits);
      whole += channels;
      whole += ".";
      whole += c.type;
      ASSERT_EQ(box.run_shell("sox A" + std::to_string(c.type == "wve" ? 16 : c.bits) + ".WAV -c " + channels +
                              " -b " + std::to_string(c.bits) + " -t " + c.type + " " + whole)
                    .status,
                0)
          << whole;
      const auto full = linked(box, whole);
      ASSERT_TRUE(full) << whole;
      EXPECT_EQ(full->size, 2000u) << whole;
      const std::string bytes = box.read(whole);
      for (const std::size_t less : {1, 2, 100}) {
        const std::string name = "CUT" + std::to_string(less) + "." + c.type;
        box.write(name, bytes.substr(0, bytes.size() - less));
        box.write("S.LFI", "#OUT\n#" + name + "\n");
        std::filesystem::remove(box.path() / "OUT.PZI");
        const auto r = box.run({"L", "S"}, {}, {"OUT.PZI"});
        if (c.declares) {
          EXPECT_EQ(r.status, 1) << whole << " less " << less;
          EXPECT_NE(r.out.find(sjis(error_line(cut, name))), std::string::npos) << whole << " less " << less;
          EXPECT_FALSE(box.exists("OUT.PZI"));
        } else {
          EXPECT_EQ(r.status, 0) << whole << " less " << less;
        }
      }
    }
  }
  // An Info tag's frame count is kept to as well.
  const std::string info = box.read("INFO.MP3");
  box.write("CUTINFO.MP3", info.substr(0, info.size() - 200));
  EXPECT_FALSE(linked(box, "CUTINFO.MP3"));
  // A header-only NIST file and a WAV whose data chunk is empty hold no
  // frame: "cannot read the file", as of an empty raw sample.
  const std::string nist = box.read("W161.nist");
  const std::string no_frames = "ファイルが読み込めません。";
  std::string empty_nist = nist.substr(0, 1024);
  empty_nist.replace(empty_nist.find("sample_count -i 2000"), 20, "sample_count -i 0   ");
  // A header that says it is 0 bytes long would have its own text read as
  // samples: refused as broken.
  std::string sizeless = nist;
  sizeless.replace(sizeless.find("   1024\n"), 8, "      0\n");
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"HEAD.NIST", nist.substr(0, 1024)},
           {"SIZE0.NIST", sizeless},
           {"ZERO.NIST", empty_nist},
           {"EMPTY.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000}, {})}}) {
    box.write(name, bytes);
    box.write("S.LFI", "#OUT\n#" + name + "\n");
    std::filesystem::remove(box.path() / "OUT.PZI");
    const auto r = box.run({"L", "S"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.out.find(sjis(error_line(name == "HEAD.NIST" || name == "SIZE0.NIST" ? cut : no_frames, name))),
              std::string::npos)
        << name;
    EXPECT_FALSE(box.exists("OUT.PZI"));
  }
}

// The sample formats of the DOS and Amiga era, as sox writes them: each
// links at its rate, its length and its 8-bit values (an 8-bit source, so
// every format holds it exactly); a list rate resamples it like any audio.
TEST(Encoders, FormatsOfTheTrackerEra) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  Sandbox box;
  // Two seconds: more than any decoder's first read of its file.
  ASSERT_EQ(box.run_shell("sox -n -r 22050 -b 8 -c 1 SRC.WAV synth 2 sine 441 vol 0.8 && "
                          "sox SRC.WAV -b 8 -t voc A.VOC && sox SRC.WAV -b 8 -t 8svx A.8SVX && "
                          "sox SRC.WAV -b 16 -t sf A.SF && sox SRC.WAV -b 8 -t nist A.NIST && "
                          "sox SRC.WAV -b 8 -t paf A.PAF && sox SRC.WAV -b 8 -t avr A.AVR && "
                          "sox SRC.WAV -b 8 -e signed-integer -t ircam A.IRC && "
                          "sox SRC.WAV -b 16 -e unsigned-integer -t avr U.AVR")
                .status,
            0);
  const auto source = linked(box, "SRC.WAV");
  ASSERT_TRUE(source);
  const std::string pcm = box.read("OUT.PZI").substr(kHeader);
  ASSERT_EQ(pcm.size(), 44100u);
  struct Case {
    std::string file;
    std::uint16_t rate;
  };
  // VOC stores a time constant: 22050 Hz comes back as 1000000 / 45.
  for (const auto& c : std::vector<Case>{{"A.VOC", 22222}, {"A.8SVX", 22050}, {"A.SF", 22050}, {"A.NIST", 22050},
                                          {"A.PAF", 22050}, {"A.AVR", 22050},
                                          // 8-bit IRCAM and 16-bit unsigned AVR, which libsndfile does not read
                                          {"A.IRC", 22050}, {"U.AVR", 22050}}) {
    std::string console;
    const auto tone = linked(box, c.file, &console);
    ASSERT_TRUE(tone) << c.file << console;
    EXPECT_EQ(console.find("Warning"), std::string::npos) << console;
    EXPECT_EQ(tone->rate, c.rate) << c.file;
    EXPECT_EQ(tone->size, 44100u) << c.file;
    EXPECT_TRUE(box.read("OUT.PZI").substr(kHeader) == pcm) << c.file;
    const auto resampled = linked(box, c.file + ",11025");
    ASSERT_TRUE(resampled) << c.file;
    EXPECT_EQ(resampled->rate, 11025) << c.file;
    EXPECT_NEAR(static_cast<double>(resampled->size), 44100.0 * 11025 / c.rate, 1.0) << c.file;
  }
  // Bytes after a VOC's terminator are none of its sound, nor a text block
  // after its last block of sound (a 16-bit one, whose size sox writes
  // short).
  box.write("TAIL.VOC", box.read("A.VOC") + "trailing bytes");
  const auto tail = linked(box, "TAIL.VOC");
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->size, 44100u);
  EXPECT_TRUE(box.read("OUT.PZI").substr(kHeader) == pcm);
  ASSERT_EQ(box.run_shell("sox SRC.WAV -b 16 -t voc B16.VOC").status, 0);
  const std::string b16 = box.read("B16.VOC");
  ASSERT_EQ(b16.back(), '\0');
  const std::string text = "a comment of the tool that made it";
  box.write("TEXT.VOC", b16.substr(0, b16.size() - 1) + "\x05" + std::string{static_cast<char>(text.size() + 1), '\0', '\0'} +
                            text + std::string(1, '\0') + std::string(1, '\0'));
  const auto texted = linked(box, "TEXT.VOC");
  ASSERT_TRUE(texted);
  EXPECT_EQ(texted->size, 44100u);
  const std::string plain16 = [&] {
    const auto plain = linked(box, "B16.VOC");
    return plain ? box.read("OUT.PZI") : std::string();
  }();
  ASSERT_TRUE(linked(box, "TEXT.VOC"));
  EXPECT_TRUE(box.read("OUT.PZI") == plain16);
  // An 8SVX instrument made by hand: a one-shot part of 100 frames, then a
  // repeat part of 60, which is the loop.
  std::string body = "8SVX";
  std::string vhdr = std::string("\x00\x00\x00\x64" "\x00\x00\x00\x3C" "\x00\x00\x00\x00", 12) +
                     std::string("\x3E\x80\x01\x00\x00\x01\x00\x00", 8);  // 16000 Hz, one octave, no compression
  body += "VHDR" + std::string("\x00\x00\x00\x14", 4) + vhdr;
  std::string signed_pcm;
  for (int k = 0; k < 160; ++k) signed_pcm.push_back(static_cast<char>((k * 37) % 200 - 100));
  body += "BODY" + std::string("\x00\x00\x00\xA0", 4) + signed_pcm;
  const std::uint32_t size = static_cast<std::uint32_t>(body.size());
  box.write("LOOP.IFF", "FORM" + std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                                             static_cast<char>(size >> 8), static_cast<char>(size)} + body);
  const auto instrument = linked(box, "LOOP.IFF");
  ASSERT_TRUE(instrument);
  EXPECT_EQ(instrument->rate, 16000);
  EXPECT_EQ(instrument->size, 160u);
  EXPECT_EQ(instrument->loop_start, 100u);
  EXPECT_EQ(instrument->loop_end, 160u);
  std::string unsigned_pcm = signed_pcm;
  for (char& b : unsigned_pcm) b = static_cast<char>(static_cast<unsigned char>(b) ^ 0x80);
  EXPECT_EQ(box.read("OUT.PZI").substr(kHeader), unsigned_pcm);
}

// An IFF 8SVX instrument as the Amiga plays it, made by hand: a VHDR of
// the one-shot and repeat lengths, the rate and the octave count, a CHAN
// of 6 for stereo, and the BODY (its size odd when the values are).
// `before_body` goes between the VHDR and the BODY; `form` is 8SVX or 16SV,
// `compression` VHDR's last byte.
std::string svx(std::uint32_t one_shot, std::uint32_t repeat, std::uint16_t rate, std::uint8_t octaves,
                const std::string& body, bool stereo = false, const std::string& before_body = "",
                const std::string& form = "8SVX", char compression = '\0') {
  std::string chunks = form;
  chunks += "VHDR" + be32(20) + be32(one_shot) + be32(repeat) + be32(0) +
            std::string{static_cast<char>(rate >> 8), static_cast<char>(rate & 0xFF), static_cast<char>(octaves), compression} +
            be32(0x10000);
  if (stereo) chunks += "CHAN" + be32(4) + be32(6);
  chunks += before_body;
  chunks += "BODY" + be32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) chunks += '\0';
  return "FORM" + be32(static_cast<std::uint32_t>(chunks.size())) + chunks;
}

// Signed 8-bit values to the bank's offset-binary.
std::string unsigned_of(const std::string& values) {
  std::string out = values;
  for (char& b : out) b = static_cast<char>(static_cast<unsigned char>(b) ^ 0x80);
  return out;
}

TEST(Encoders, AmigaInstrumentsAsTheAmigaPlaysThem) {
  Sandbox box;
  std::string left, right, mixed;
  for (int k = 0; k < 301; ++k) {
    const int a = (k * 37) % 200 - 100, b = (k * 11) % 160 - 80;
    left.push_back(static_cast<char>(a));
    right.push_back(static_cast<char>(b));
    // The mean of the two, rounded half away from zero, as every stereo file is mixed.
    const int sum = a + b;
    mixed.push_back(static_cast<char>(sum >= 0 ? (sum + 1) / 2 : -((-sum + 1) / 2)));
  }
  const std::string octaves_left_out = "オーディオファイルには複数のオクターブがあります。最後の、いちばん長いオクターブだけをリンクします。除いたオクターブ: ";
  const std::string dropped = "オーディオファイルのループが音色データの外にあります。ループなしでリンクします。";
  // The left values as 16-bit, big-endian.
  std::string sixteen;
  for (const char v : left) sixteen += std::string{v, '\0'};
  // Three octaves of a 10 + 20 value first octave: 30, 60 and 120 values.
  std::string three;
  for (int k = 0; k < 210; ++k) three.push_back(static_cast<char>(k < 90 ? 99 : k - 150));
  struct Case {
    std::string what, file;
    std::uint32_t size, loop_start, loop_end;
    std::string pcm;     // signed
    std::string warning;  // "" for none
  };
  const std::vector<Case> cases = {
      // Stereo: the left block, then the right, mixed like any stereo file.
      {"stereo", svx(0, 0, 8000, 1, left + right, true), 301, NL, NL, mixed, ""},
      // An odd BODY: its pad byte is no value.
      {"odd", svx(0, 0, 8000, 1, left), 301, NL, NL, left, ""},
      // The last octave, with its loop scaled to it; the others said.
      {"octaves", svx(10, 20, 8000, 3, three), 120, 40, 120, three.substr(90), octaves_left_out + "1-2:I.IFF"},
      // A one-shot and repeat part past 32 bits: a loop past the data.
      {"overflow", svx(0xFFFFFF00, 0x200, 8000, 1, left), 301, NL, NL, left, dropped + ":I.IFF"},
      // A chunk of odd size before the BODY: its pad byte is skipped.
      {"odd chunk first", svx(0, 0, 8000, 1, left, false, "NAME" + be32(3) + "abc" + std::string(1, '\0')), 301, NL, NL,
       left, ""},
      // The last octave cut to the BODY: 60 of its 120 values are there.
      {"octaves cut", svx(10, 20, 8000, 3, three.substr(0, 150)), 60, NL, NL, three.substr(90, 60),
       octaves_left_out + "1-2:I.IFF"},
      // 16-bit values, most significant byte first.
      {"16SV", svx(0, 0, 8000, 1, sixteen, false, "", "16SV"), 301, NL, NL, left, ""},
  };
  for (const auto& c : cases) {
    box.write("I.IFF", c.file);
    std::string console;
    const auto tone = linked(box, "I.IFF", &console);
    ASSERT_TRUE(tone) << c.what;
    EXPECT_EQ(tone->rate, 8000) << c.what;
    EXPECT_EQ(tone->size, c.size) << c.what;
    EXPECT_EQ(tone->loop_start, c.loop_start) << c.what;
    EXPECT_EQ(tone->loop_end, c.loop_end) << c.what;
    EXPECT_TRUE(box.read("OUT.PZI").substr(kHeader) == unsigned_of(c.pcm)) << c.what;
    const auto warning = console.find("Warning:");
    if (c.warning.empty()) {
      EXPECT_EQ(warning, std::string::npos) << c.what << console;
    } else {
      EXPECT_NE(console.find("Warning:" + list_place("S.LFI", 2) + c.warning + "\n"), std::string::npos) << c.what << console;
    }
  }
  // A BODY that runs past the end of the file is cut.
  const std::string whole = svx(0, 0, 8000, 1, left);
  box.write("I.IFF", whole.substr(0, whole.size() - 10));
  EXPECT_FALSE(linked(box, "I.IFF"));
  // Fibonacci-delta values are no 8-bit samples.
  box.write("I.IFF", svx(0, 0, 8000, 1, left, false, "", "8SVX", '\x01'));
  EXPECT_FALSE(linked(box, "I.IFF"));
  // Seventeen octaves would hold 65,536 times the first: no instrument.
  box.write("I.IFF", svx(10, 20, 8000, 17, three));
  EXPECT_FALSE(linked(box, "I.IFF"));
}

// A FastTracker 2 instrument (XI) made by hand: a header of 298 bytes, a
// header of 40 for each sample, then each sample's delta-coded values.
struct XiSample {
  std::uint32_t frames;
  std::uint32_t loop_start = 0, loop_length = 0;  // in frames
  int loop_type = 0;                              // 0 none, 1 forward, 2 ping-pong
  bool sixteen = false;
  std::int8_t finetune = 0, relative_note = 0;
};

std::string xi(const std::vector<XiSample>& samples, const std::vector<int>& values) {
  std::string file = "Extended Instrument: " + std::string(22, 'n') + "\x1A" + std::string(20, 't') + "\x02\x01";
  file += std::string(298 - 2 - file.size(), '\0');
  file += static_cast<char>(samples.size());
  file += '\0';
  for (const auto& s : samples) {
    const std::uint32_t width = s.sixteen ? 2 : 1;
    file += le32(s.frames * width) + le32(s.loop_start * width) + le32(s.loop_length * width);
    file += std::string{'\x40', static_cast<char>(s.finetune),
                        static_cast<char>(s.loop_type | (s.sixteen ? 0x10 : 0)), '\x80',
                        static_cast<char>(s.relative_note), '\0'};
    file += std::string(22, ' ');
  }
  std::size_t at = 0;
  for (const auto& s : samples) {
    int previous = 0;
    for (std::uint32_t k = 0; k < s.frames; ++k, ++at) {
      const int value = values[at % values.size()] * (s.sixteen ? 256 : 1);
      const int delta = value - previous;
      previous = value;
      file += static_cast<char>(delta & 0xFF);
      if (s.sixteen) file += static_cast<char>((delta >> 8) & 0xFF);
    }
  }
  return file;
}

TEST(Encoders, TrackerInstrumentsAsTheTrackerPlaysThem) {
  Sandbox box;
  std::vector<int> values;
  std::string pcm;
  for (int k = 0; k < 200; ++k) {
    values.push_back((k * 53) % 240 - 120);
    pcm.push_back(static_cast<char>(values.back()));
  }
  const std::string ping_pong = "オーディオファイルのループは往復ループです。順方向のループとしてリンクします。";
  const std::string samples_left_out = "オーディオファイルには複数のサンプルがあります。最初のサンプルだけをリンクします。除いたサンプルの数: ";
  struct Case {
    std::string what;
    std::vector<XiSample> samples;
    std::uint16_t rate;
    std::uint32_t loop_start, loop_end;
    std::string warning;
  };
  std::vector<XiSample> twenty{{200}};
  for (int k = 1; k < 20; ++k) twenty.push_back({10});
  // C-4 is 8363 Hz; the rate moves by the relative note and the finetune
  // (128ths of a semitone), rounded to a whole Hz.
  const std::vector<Case> cases = {
      {"C-4", {{200}}, 8363, NL, NL, ""},
      {"an octave up, 16-bit", {{200, 0, 0, 0, true, 0, 12}}, 16726, NL, NL, ""},
      {"a fifth down and a finetune", {{200, 0, 0, 0, false, 64, -7}}, 5745, NL, NL, ""},
      {"forward loop", {{200, 50, 100, 1}}, 8363, 50, 150, ""},
      {"16-bit forward loop", {{200, 50, 100, 1, true}}, 8363, 50, 150, ""},
      {"ping-pong loop", {{200, 20, 30, 2}}, 8363, 20, 50, ping_pong + ":I.XI"},
      {"three samples", {{200}, {10}, {20}}, 8363, NL, NL, samples_left_out + "2:I.XI"},
      // Empty samples at the end are none; the data follow all three headers.
      {"two empty samples after", {{200}, {0}, {0}}, 8363, NL, NL, ""},
      // More than FastTracker 2's 16: each counted.
      {"twenty samples", twenty, 8363, NL, NL, samples_left_out + "19:I.XI"},
  };
  for (const auto& c : cases) {
    box.write("I.XI", xi(c.samples, values));
    std::string console;
    const auto tone = linked(box, "I.XI", &console);
    ASSERT_TRUE(tone) << c.what << console;
    EXPECT_EQ(tone->rate, c.rate) << c.what;
    EXPECT_EQ(tone->size, 200u) << c.what;
    EXPECT_EQ(tone->loop_start, c.loop_start) << c.what;
    EXPECT_EQ(tone->loop_end, c.loop_end) << c.what;
    EXPECT_TRUE(box.read("OUT.PZI").substr(kHeader) == unsigned_of(pcm)) << c.what;
    if (c.warning.empty()) {
      EXPECT_EQ(console.find("Warning:"), std::string::npos) << c.what << console;
    } else {
      EXPECT_NE(console.find("Warning:" + list_place("S.LFI", 2) + c.warning + "\n"), std::string::npos) << c.what << console;
    }
  }
  // A 16-bit sample of more frames than one read takes, its deltas
  // running on from read to read.
  {
    XiSample longer{100000};
    longer.sixteen = true;
    box.write("I.XI", xi({longer}, values));
    const auto tone = linked(box, "I.XI");
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->size, 100000u);
    std::string expected;
    for (std::size_t k = 0; k < 100000; ++k) expected.push_back(static_cast<char>(values[k % values.size()]));
    EXPECT_TRUE(box.read("OUT.PZI").substr(kHeader) == unsigned_of(expected));
  }
  // Shorter than its sample headers say: cut.
  const std::string whole = xi({{200}, {10}}, values);
  box.write("I.XI", whole.substr(0, whole.size() - 5));
  EXPECT_FALSE(linked(box, "I.XI"));
}

// A FLAC file made from a WAV with flac --keep-foreign-metadata carries the
// WAV's smpl chunk: its loop is the WAV's loop.
TEST(Encoders, FlacKeepsTheLoopOfItsWav) {
  if (!have("flac")) GTEST_SKIP() << "flac is not installed";
  Sandbox box;
  // Noise, so that the FLAC file is far longer than the decoder's first
  // read: the loop is read while the decoder is under way.
  std::vector<short> noise(40000);
  std::uint32_t seed = 1;
  for (short& v : noise) v = static_cast<short>((seed = seed * 1103515245 + 12345) >> 16);
  box.write("L.WAV",
            make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(1000u, 3000u)}, noise));
  ASSERT_EQ(box.run_shell("flac --silent --keep-foreign-metadata -o L.FLAC L.WAV").status, 0);
  const auto wav = linked(box, "L.WAV");
  const std::string wav_bank = box.read("OUT.PZI");
  const auto flac = linked(box, "L.FLAC");
  ASSERT_TRUE(wav && flac);
  EXPECT_TRUE(box.read("OUT.PZI") == wav_bank);
  EXPECT_EQ(flac->loop_start, 1000u);
  EXPECT_EQ(flac->loop_start, wav->loop_start);
  EXPECT_EQ(flac->loop_end, wav->loop_end);
}

// A resampled loop keeps the pitch of its whole length: the start and the
// length are rounded, not the two ends apart. A loop of 100 frames at
// 44100 Hz is 36.28 at 16000 Hz: 36, 13.5 cents sharp, which a warning
// (after the line of dots, on its own line) says, naming the rate at which
// 36 would be exact: 36 x 44100 / 100 = 15876 Hz.
TEST(Encoders, ResampledLoopsKeepTheirPitch) {
  Sandbox box;
  const std::vector<short> pcm(44100, 1000);
  box.write("P.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::make_pair(1000u, 1100u)}, pcm));
  std::string console;
  auto tone = linked(box, "P.WAV,16000", &console);
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->loop_start, 363u);  // 1000 x 16000 / 44100 = 362.8
  EXPECT_EQ(tone->loop_end - tone->loop_start, 36u);
  EXPECT_EQ(36 * 44100 / 100, 15876);
  const std::string warning = "Warning:" + list_place("S.LFI", 2) + "ループの長さを整数に丸めたため、ループの音の高さが +13.5 セントずれます。"
                              "リストの再生レートを 15876Hz にすると正確になります。:P.WAV\n";
  EXPECT_EQ(console, banner() + "ＰＺＩヘッダー作成中.\n" + warning + "OUT.PZI     を作成します。\n" +
                         "P.WAV       をリンクします。\n" + kDone);
  // At the rate it names, the loop is exact and nothing is said.
  tone = linked(box, "P.WAV,15876", &console);
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->loop_end - tone->loop_start, 36u);
  EXPECT_EQ(console.find("Warning"), std::string::npos) << console;
  // Halved, a start of 3 rounds to 2 (1.5, away from zero), and the length
  // of 100 is 50.
  box.write("H.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::make_pair(3u, 103u)}, pcm));
  tone = linked(box, "H.WAV,22050", &console);
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->loop_start, 2u);
  EXPECT_EQ(tone->loop_end, 52u);
  EXPECT_EQ(console.find("Warning"), std::string::npos) << console;
}

// --dither leaves digital silence silent and dithers the rest evenly, each
// tone with its own noise; --trim decides on the values without dither.
// --normalize scales to the peak's magnitude, whichever its sign.
TEST(Encoders, DitherNormalizeAndTheirEdges) {
  Sandbox box;
  std::vector<short> pcm(2000, 0);
  for (int i = 0; i < 4000; ++i) pcm.push_back(static_cast<short>(i % 2 == 0 ? 64 : -64));  // a quarter step
  pcm.insert(pcm.end(), 2000, 0);
  box.write("Q.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050}, pcm));
  box.write("S.LFI", "#OUT\n#Q.WAV\n#Q.WAV\n");
  ASSERT_EQ(box.run({"L", "S", "--dither"}).status, 0);
  const std::string bank = box.read("OUT.PZI");
  const std::string first = bank.substr(kHeader, 8000), second = bank.substr(kHeader + 8000, 8000);
  EXPECT_EQ(first.substr(0, 2000), std::string(2000, '\x80'));
  EXPECT_EQ(first.substr(6000), std::string(2000, '\x80'));
  const auto count = [&](char value) { return std::count(first.begin() + 2000, first.begin() + 6000, value); };
  EXPECT_GT(count('\x7F'), 400);
  EXPECT_GT(count('\x81'), 400);
  EXPECT_LT(std::abs(count('\x7F') - count('\x81')), 200) << count('\x7F') << " " << count('\x81');
  EXPECT_NE(first, second);  // each tone its own noise
  ASSERT_EQ(box.run({"L", "S", "--dither"}, {}, {"OUT.PZI"}).status, 0);
  EXPECT_EQ(box.read("OUT.PZI"), bank);  // and the same in every run
  // The quarter step rounds to the midpoint without dither: --trim alone
  // keeps nothing, and with --dither still nothing, refused as an empty
  // sample is.
  const auto nothing = box.run({"L", "S", "--trim", "--dither"}, {}, {});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.out.find(sjis("音がありません (すべて無音です)。--trim では何も残りません。")), std::string::npos);
  EXPECT_EQ(box.read("OUT.PZI"), bank);
  // 0x40 and 0xA0 alternating: the peak is the negative half, so the
  // values become 0x00 and 0xC0.
  std::string alternating;
  for (int i = 0; i < 100; ++i) alternating += "\x40\xA0";
  box.write("N.WAV", make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000}, alternating));
  box.write("S.LFI", "#OUT\n#N.WAV\n");
  ASSERT_EQ(box.run({"L", "S", "--normalize"}, {}, {"OUT.PZI"}).status, 0);
  std::string want;
  for (int i = 0; i < 100; ++i) want += std::string("\x00\xC0", 2);
  EXPECT_EQ(box.read("OUT.PZI").substr(kHeader), want);
}

// --autoloop gives an audio file without a loop the finder's best loop,
// and says which; a file with its own loop, an .FPV file and a raw sample
// keep what they have.
TEST(Encoders, AutoloopLoopsAudioWithoutALoop) {
  Sandbox box;
  std::vector<short> sine;
  for (int i = 0; i < 20000; ++i) sine.push_back(static_cast<short>(12000 * std::sin(2 * 3.14159265358979 * i / 37.3)));
  box.write("A.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050}, sine));
  box.write("L.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, std::make_pair(100u, 200u)}, sine));
  box.write("R.PC8", tone_bytes(5000, 1));
  box.write("S.LFI", "#OUT\n#A.WAV\n#L.WAV\n#R.PC8\n");
  const auto r = box.run({"L", "S", "--autoloop"}, {{"KORVEX_CHARSET", "utf-8"}});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string bank = box.read("OUT.PZI");
  const std::uint32_t start = get32(bank, 40), end = get32(bank, 44);
  ASSERT_LT(start, end);
  ASSERT_LE(end, 20000u);
  const double periods = (end - start) / 37.3;
  EXPECT_LE(std::abs(periods - std::round(periods)) * 37.3 / (end - start), 0.005);
  // The loop the finder gives the stored tone, with its quality.
  const std::string stored = bank.substr(kHeader, 20000);
  const auto found = suggest_loops(std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()), 22050, 0, 1);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].start, start);
  EXPECT_EQ(found[0].end, end);
  char quality[64];
  std::snprintf(quality, sizeof quality, " (継ぎ目 %.1f dB、%.2f 周期)", seam_error_db(found[0].error), found[0].periods);
  EXPECT_EQ(r.out, banner() + "ＰＺＩヘッダー作成中...\n" + "Warning:" + list_place("S.LFI", 2) + "ループがないので、見つけたループ " +
                       std::to_string(start) + " - " + std::to_string(end) + quality + " を設定します。:A.WAV\n" +
                       "OUT.PZI     を作成します。\n" + "A.WAV       をリンクします。\n" + "L.WAV       をリンクします。\n" +
                       "R.PC8       をリンクします。\n" + kDone);
  EXPECT_EQ(get32(bank, 32 + 18 + 8), 100u);  // L.WAV: its own loop
  EXPECT_EQ(get32(bank, 32 + 18 + 12), 200u);
  EXPECT_EQ(get32(bank, 32 + 36 + 8), NL);  // R.PC8: none
  // Without the option nothing is looped.
  ASSERT_EQ(box.run({"L", "S"}, {}, {"OUT.PZI"}).status, 0);
  EXPECT_EQ(get32(box.read("OUT.PZI"), 40), NL);
}

// --crossfade blends the samples before an audio tone's loop end into those
// before its start, as the bank page's crossfade does, byte for byte (the
// page's own script, run by node, is the oracle); it is cut to the loop
// with a word, given in ms at the stored rate, and never touches an .FPV
// or raw sample.
TEST(Encoders, CrossfadeAsThePageMakesIt) {
  if (!have("node")) GTEST_SKIP() << "node is not installed";
  Sandbox box;
  std::vector<short> wave;
  for (int i = 0; i < 8000; ++i) {
    wave.push_back(static_cast<short>(9000 * std::sin(i / 5.3) + 6000 * std::sin(i / 17.1) + (i % 97) * 40));
  }
  box.write("L.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 16000, std::make_pair(3000u, 7000u)}, wave));
  box.write("R.PC8", tone_bytes(3000, 2));
  box.write("S.LFI", "#OUT\n#L.WAV\n#R.PC8,16000,100,2000\n");
  ASSERT_EQ(box.run({"L", "S"}, {}, {"OUT.PZI"}).status, 0);
  const std::string plain = box.read("OUT.PZI");
  box.write("PLAIN.PZI", plain);
  const std::string page = std::string(KORVEX_SOURCE_DIR) + "/src/page/page_core.js";
  struct Case {
    std::string option;
    std::uint32_t length;  // what the page is asked for
    std::string warning;
  };
  const std::string cut = "クロスフェードをループの長さと開始位置に合わせて ";
  for (const auto& c : std::vector<Case>{{"--crossfade=64", 64, ""},
                                          {"--crossfade=4ms", 64, ""},
                                          {"--crossfade=1", 1, ""},
                                          {"--crossfade=5000", 3000, cut + "3000 サンプルにします。:L.WAV"}}) {
    const auto r = box.run({"L", "S", c.option}, {{"KORVEX_CHARSET", "utf-8"}}, {"OUT.PZI"});
    ASSERT_EQ(r.status, 0) << c.option << r.out;
    // The raw sample is said, once, to link as its bytes are.
    const std::string raw = "Warning:" + list_place("S.LFI", 3) +
                            "--crossfade は音声ファイルの音色だけにかかります。.PC8 や .FPV などはそのままのバイトでリンクします。:R.PC8\n";
    EXPECT_NE(r.out.find(raw), std::string::npos) << c.option << r.out;
    std::size_t warnings = 0;
    for (std::size_t at = r.out.find("Warning"); at != std::string::npos; at = r.out.find("Warning", at + 1)) ++warnings;
    EXPECT_EQ(warnings, c.warning.empty() ? 1u : 2u) << c.option << r.out;
    if (!c.warning.empty()) {
      EXPECT_NE(r.out.find("Warning:" + list_place("S.LFI", 2) + c.warning + "\n"), std::string::npos) << c.option << r.out;
    }
    const std::string script = "const K = require('" + page + "'); const fs = require('fs');"
                               "const bank = new Uint8Array(fs.readFileSync('PLAIN.PZI'));"
                               "K.crossfade(bank.subarray(2336, 2336 + 8000), 3000, 7000, " +
                               std::to_string(c.length) + "); fs.writeFileSync('PAGE.PZI', bank);";
    ASSERT_EQ(box.run_shell("node -e \"" + script + "\"", {}, {"PAGE.PZI"}).status, 0);
    const std::string crossfaded = box.read("OUT.PZI");
    EXPECT_TRUE(crossfaded == box.read("PAGE.PZI")) << c.option;
    EXPECT_NE(crossfaded, plain) << c.option;
    // The raw sample links as its bytes are.
    EXPECT_EQ(crossfaded.substr(kHeader + 8000), plain.substr(kHeader + 8000)) << c.option;
  }
  // A tone without a loop is said to be left as it is.
  box.write("N.LFI", "#OUT\n#L.WAV,16000,-1,-1\n");
  const auto none = box.run({"L", "N", "--crossfade=32"}, {{"KORVEX_CHARSET", "utf-8"}}, {"OUT.PZI"});
  EXPECT_NE(none.out.find("Warning:" + list_place("N.LFI", 2) + "ループがないので、クロスフェードしません。:L.WAV\n"), std::string::npos) << none.out;
  // A value it cannot take is a usage error.
  for (const std::string bad : {"--crossfade=", "--crossfade=0", "--crossfade=x", "--crossfade=5s", "--crossfade=-3"}) {
    EXPECT_EQ(box.run({"L", "S", bad}).status, 1) << bad;
  }
}

// Edges of --trim, --autoloop and resampled loops, each pinned: the loop
// --trim --autoloop sets is the page's first suggestion for the trimmed
// tone, inside its data; a resampled loop's length is rounded (104 samples
// at 44.1 kHz are 37.73 at 16000 Hz: 38, 12.2 cents flat of the source,
// and the rate that makes it exact rounded too, 16113 Hz), and a loop that
// rounds down warns as well; --trim keeps every sample of sound.
TEST(Encoders, TrimAutoloopAndResampledLoopsPinned) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  Sandbox box;
  ASSERT_EQ(box.run_shell("sox -n -r 22050 -b 16 -c 1 A.WAV synth 0.9 sine 590 pad 0.25 0").status, 0);
  box.write("S.LFI", "#OUT\n#A.WAV\n");
  ASSERT_EQ(box.run({"L", "S", "--trim", "--autoloop"}, {}, {"OUT.PZI"}).status, 0);
  const std::string bank = box.read("OUT.PZI");
  const std::uint32_t size = get32(bank, 36), start = get32(bank, 40), end = get32(bank, 44);
  EXPECT_EQ(size, 19845u);  // 0.9 s of sound
  ASSERT_LT(start, end);
  EXPECT_LE(end, size);
  ASSERT_EQ(box.run({"IH", "OUT"}, {}, {"OUT.HTM"}).status, 0);
  const std::string page = box.read("OUT.HTM");
  const std::string first = "\"0\": [[" + std::to_string(start) + "," + std::to_string(end) + ",";
  EXPECT_NE(page.find(first), std::string::npos) << start << ".." << end;

  // Loops at 44.1 kHz stored at 16000 Hz: 104 samples are 37.73 (38, flat),
  // 102 are 37.01 (37, well within 5 cents: no word), 100 are 36.28 (36,
  // sharp).
  std::vector<short> pcm;
  for (int i = 0; i < 4000; ++i) pcm.push_back(static_cast<short>(10000 * std::sin(i / 6.1)));
  struct Case {
    std::uint32_t start, end;
    std::uint32_t length;
    std::string warning;  // "" for none
  };
  for (const auto& c : std::vector<Case>{
           {1000, 1104, 38, "ループの長さを整数に丸めたため、ループの音の高さが -12.2 セントずれます。リストの再生レートを 16113Hz にすると正確になります。"},
           {1000, 1102, 37, ""},
           {1000, 1100, 36, "ループの長さを整数に丸めたため、ループの音の高さが +13.5 セントずれます。リストの再生レートを 15876Hz にすると正確になります。"}}) {
    box.write("P.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::make_pair(c.start, c.end)}, pcm));
    std::string console;
    const auto tone = linked(box, "P.WAV,16000", &console);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->loop_end - tone->loop_start, c.length) << c.end;
    if (c.warning.empty()) {
      EXPECT_EQ(console.find("Warning"), std::string::npos) << console;
    } else {
      EXPECT_NE(console.find("Warning:" + list_place("S.LFI", 2) + c.warning + ":P.WAV\n"), std::string::npos) << console;
    }
  }

  // 1000 samples of sound, then 500 of silence: --trim keeps the 1000.
  std::vector<short> sound(1500, 0);
  for (int i = 0; i < 1000; ++i) sound[static_cast<std::size_t>(i)] = static_cast<short>(8000 + (i % 50) * 100);
  box.write("T.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000}, sound));
  box.write("T.LFI", "#OUT\n#T.WAV\n");
  ASSERT_EQ(box.run({"L", "T", "--trim"}, {}, {"OUT.PZI"}).status, 0);
  EXPECT_EQ(get32(box.read("OUT.PZI"), 36), 1000u);
  // Values past full scale (a float file, a MATLAB file of doubles) are
  // clipped in the 8-bit step, and how many is said; at full scale none is.
  for (const int format : {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_MAT5 | SF_FORMAT_DOUBLE}) {
    box.write("LOUD.WAV", make_audio({format, 1, 8000}, {0.5, 1.5, -2.0, 0.25, -1.0, 1.0, 3.0, 0.0}));
    box.write("L.LFI", "#OUT\n#LOUD.WAV\n");
    const auto loud = box.run({"L", "L"}, english_environment(), {"OUT.PZI"});
    EXPECT_EQ(loud.status, 0) << loud.out;
    EXPECT_NE(loud.out.find("Warning:L.LFI:2: 3 samples lay beyond full scale and were clipped to it in 8 bits.:LOUD.WAV\n"),
              std::string::npos)
        << loud.out;
    EXPECT_EQ(box.read("OUT.PZI").substr(kHeader), std::string("\xC0\xFF\x00\xA0\x00\xFF\xFF\x80", 8));
  }
  // Silence throughout: --trim leaves nothing, refused as an empty sample
  // is, and the older bank stays.
  box.write("Q.WAV", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000}, std::vector<short>(800, 0)));
  box.write("Q.LFI", "#OUT\n#Q.WAV\n");
  const std::string older = box.read("OUT.PZI");
  const auto silent = box.run({"L", "Q", "--trim"}, {}, {});
  EXPECT_EQ(silent.status, 1);
  EXPECT_NE(silent.out.find(sjis(error_line("ファイルが読み込めません。", "Q.WAV") +
                                 "音がありません (すべて無音です)。--trim では何も残りません。\n")),
            std::string::npos)
      << silent.out;
  EXPECT_EQ(box.read("OUT.PZI"), older);
}

}  // namespace
}  // namespace korvex::test
