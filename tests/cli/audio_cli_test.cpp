// Linking from audio files, and command UW.
#include <sndfile.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "support/audio.h"
#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;
const std::string kBuilding = "ＰＺＩヘッダー作成中";

// An 8-bit WAV with a loop, a 16-bit stereo AIFF, a 16-bit FLAC.
struct AudioSamples {
  std::string wav_pcm = tone_bytes(200, 3);
  std::string wav = make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, std::make_pair(10u, 101u)}, wav_pcm);
  std::string aiff = make_audio16({SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100}, {512, 0, -512, -1024, 32767, 32767});
  std::string aiff_pcm = "\x81\x7D\xFF";  // (512+0)/2/256 = 1, (-1536/2)/256 = -3, top
  std::string flac = make_audio16({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 32000}, {0, 2560, -2560});
  std::string flac_pcm = "\x80\x8A\x76";
};

void write_audio_samples(const Sandbox& box, const AudioSamples& a) {
  box.write("A.WAV", a.wav);
  box.write("B.AIF", a.aiff);
  box.write("C.FLAC", a.flac);
  box.write("R.PC8", tone_bytes(50, 4));
}

TEST(AudioLink, FromWavAiffAndFlac) {
  Sandbox box;
  AudioSamples a;
  write_audio_samples(box, a);
  box.write("S.LFI", "#AUD\n#A.WAV\n#B.AIF,44100,$5\n#C.FLAC\n#R.PC8\n");
  const auto r = box.run({"L", "S"});
  // B.AIF's list gives a loop start, and neither the list nor the file an end.
  expect_console(r, banner() + kBuilding + "....\n" +
                        list_warning("S.LFI", 3, "ループ終了位置がありません。ループ開始位置だけを設定します。:B.AIF") +
                        create_line("AUD.PZI") + link_line("A.WAV") + link_line("B.AIF") + link_line("C.FLA") + link_line("R.PC8") + kDone, 0);
  EXPECT_EQ(box.read("AUD.PZI"), pzi_bank({{0, {0, 200, 10, 101, 22050}},
                                           {1, {200, 3, 5, NL, 44100}},
                                           {2, {203, 3, NL, NL, 32000}},
                                           {3, {206, 50, NL, NL, 16540}}},
                                          a.wav_pcm + a.aiff_pcm + a.flac_pcm + flipped(tone_bytes(50, 4))));
}

TEST(AudioLink, PcmFormDoesNotApplyToAudio) {
  Sandbox box;
  AudioSamples a;
  write_audio_samples(box, a);
  box.write("S.LZI", "OUT\n3= /PN /L1 $2 A.WAV\n4= /PP C.FLAC\n");
  ASSERT_EQ(box.run({"L", "S"}).status, 0);
  EXPECT_EQ(box.read("OUT.PZI"),
            pzi_bank({{3, {0, 200, 1, 2, 22050}}, {4, {200, 3, NL, NL, 32000}}}, a.wav_pcm + a.flac_pcm));
}

TEST(AudioLink, BrokenAudioIsRefusedBeforeTheBankExists) {
  const std::string wav = make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050}, std::vector<short>(500, 9));
  struct Case {
    std::string bytes, message, hint;
  };
  const std::vector<Case> cases = {
      {wav.substr(0, 700), "オーディオファイルが正しく読み込めません。", ""},
      {wav.substr(0, 20), "オーディオファイルが正しく読み込めません。", ""},
      {make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 96000}, {1, 2, 3}), "再生レートが 65535Hz をこえています。",
       "リストで再生レートを指定すると、そのレートに変換してリンクします。\n"},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write("OK.PC8", "raw");
    box.write("BAD.WAV", c.bytes);
    box.write("S.LFI", "#OUT\n#OK.PC8\n#BAD.WAV\n");
    const auto before = box.files();
    expect_console(box.run({"LA", "S"}), banner() + kBuilding + ".." + error_line(c.message, "BAD.WAV") + c.hint, 1);
    EXPECT_TRUE(box.added_since(before).empty());
  }
}

// Raw samples whose first bytes merely resemble a container or a stream
// are linked as the raw samples they are, byte for byte, without a word
// from any decoder.
TEST(AudioLink, LookAlikesAreRawSamples) {
  const std::vector<std::string> heads = {
      "\xFF\xE3\x49\x51",                       // an MPEG frame header
      "\xFF\xFE\xFD\xFF",                       // a quiet start just below the midpoint
      "\x01\x04",                               // a sampler's magic
      "\x7F\x7D",
      "RIFF\x10\x00\x00\x00" "AVI ",           // RIFF without WAVE
      std::string("ID3\x07\x00\x00\x00\x00\x00\x10", 10),  // ID3 with a bad version
      "FORM\x00\x00\x00\x10" "ILBM",           // FORM of a picture
  };
  for (const auto& head : heads) {
    Sandbox box;
    const std::string sample = head + tone_bytes(3000, 2);
    box.write("R.PC8", sample);
    box.write("S.LFI", "#OUT\n#R.PC8\n");
    const auto r = box.run({"L", "S"});
    expect_console(r, banner() + kBuilding + ".\n" + create_line("OUT.PZI") + link_line("R.PC8") + kDone, 0);
    EXPECT_EQ(box.read("OUT.PZI"),
              pzi_bank({{0, {0, static_cast<std::uint32_t>(sample.size()), NL, NL, 16540}}}, flipped(sample)))
        << head;
  }
}

// Single-cycle waveforms, repeated, are what chip musicians link most: a
// raw one links as the bytes it is, whatever headers its period happens to
// repeat (a cosine of 16 values begins FF F5 D9 B0, an MPEG-2 Layer II
// header whose frame length is a multiple of 16). Nine shapes, 52 periods
// from 2 to 256, full and half amplitude: 936 files of 4 to 64 KiB.
TEST(AudioLink, SingleCycleWaveformsStayRaw) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<int> periods;
  for (int p = 2; p <= 40; ++p) periods.push_back(p);
  for (const int p : {48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 240, 256}) periods.push_back(p);
  using Shape = double (*)(double);  // one period's phase in [0, 1) to [-1, 1]
  const std::vector<Shape> shapes = {
      [](double t) { return std::cos(2 * kPi * t); },
      [](double t) { return std::sin(2 * kPi * t); },
      [](double t) { return 2 * t - 1; },
      [](double t) { return 1 - 2 * t; },
      [](double t) { return t < 0.5 ? 4 * t - 1 : 3 - 4 * t; },
      [](double t) { return t < 0.5 ? 1.0 : -1.0; },
      [](double t) { return t < 0.125 ? 1.0 : -1.0; },
      [](double t) { return t < 0.25 ? 1.0 : -1.0; },
      [](double t) { return t < 0.75 ? 1.0 : -1.0; },
  };
  std::vector<std::string> waves;
  for (const Shape shape : shapes) {
    for (const int period : periods) {
      for (const double amplitude : {127.0, 63.0}) {
        std::string cycle;
        for (int k = 0; k < period; ++k) {
          cycle.push_back(static_cast<char>(static_cast<int>(128 + amplitude * shape(static_cast<double>(k) / period))));
        }
        const std::size_t size = 4096 + (waves.size() * 7919) % (60 * 1024);
        std::string wave;
        while (wave.size() < size) wave += cycle;
        waves.push_back(wave);
      }
    }
  }
  // And the cosine of 16 as a user makes it, 1,000 cycles.
  std::string cos16;
  for (int k = 0; k < 16; ++k) cos16.push_back(static_cast<char>(static_cast<int>(128 + 127 * std::cos(2 * kPi * k / 16))));
  std::string repeated;
  for (int n = 0; n < 1000; ++n) repeated += cos16;
  waves.push_back(repeated);
  ASSERT_EQ(waves.size(), 937u);
  Sandbox box;
  for (std::size_t first = 0; first < waves.size(); first += 128) {
    std::string list = "#OUT\n";
    std::map<int, Slot> slots;
    std::string data;
    for (std::size_t i = first; i < std::min(waves.size(), first + 128); ++i) {
      const std::string name = std::string("W").append(std::to_string(i)).append(".PC8");
      box.write(name, waves[i]);
      list += "#" + name + "\n";
      slots[static_cast<int>(i - first)] =
          Slot{static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(waves[i].size()), NL, NL, 16540};
      data += flipped(waves[i]);
    }
    box.write("S.LFI", list);
    const auto r = box.run({"L", "S"}, {}, {"OUT.PZI"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
    EXPECT_TRUE(box.read("OUT.PZI") == pzi_bank(slots, data)) << "the bank of waveforms " << first << " on";
  }
  // Named as audio (.WAV), a waveform is no audio file either: it links as
  // the bytes it is, with the word that its name says audio.
  std::string list = "#OUT\n";
  std::map<int, Slot> slots;
  std::string data, warnings;
  for (std::size_t i = 0, n = 0; i < waves.size(); i += 8, ++n) {
    const std::string name = std::string("W").append(std::to_string(i)).append(".WAV");
    box.write(name, waves[i]);
    list += "#" + name + "\n";
    slots[static_cast<int>(n)] =
        Slot{static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(waves[i].size()), NL, NL, 16540};
    data += flipped(waves[i]);
    warnings += "Warning:" + list_place("S.LFI", n + 2) +
                "オーディオファイルの名前ですが、オーディオファイルとして読めません。RAWデータとしてリンクします。:" + name + "\n";
  }
  box.write("S.LFI", list);
  const auto named = box.run({"L", "S"}, {{"KORVEX_CHARSET", "utf-8"}}, {"OUT.PZI"});
  EXPECT_EQ(named.status, 0);
  EXPECT_NE(named.out.find(warnings), std::string::npos) << named.out;
  EXPECT_TRUE(box.read("OUT.PZI") == pzi_bank(slots, data)) << "the waveforms named .WAV";
}

// A chunk of odd length is followed by a pad byte: a walk that missed it
// would find no data chunk and take a whole file for a cut one. And an
// .FPV signature does not make an MP4 file a sample.
TEST(AudioLink, OddChunksBeforeTheDataAndFpvLookAlikes) {
  const std::string pcm = tone_bytes(100, 4);
  const std::string fmt = "fmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) +
                          std::string("\x01\x00\x08\x00", 4);
  const std::string odd = "LIST" + le32(3) + std::string("abc\0", 4);
  const std::string body = "WAVE" + fmt + odd + "data" + le32(100) + pcm;
  const std::string wav = "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
  const std::string comm = "COMM" + be32(18) + std::string("\x00\x01\x00\x00\x00\x64\x00\x08", 8) +
                           std::string("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10);  // 8000 Hz
  const std::string name = "NAME" + be32(3) + std::string("abc\0", 4);
  const std::string ssnd = "SSND" + be32(108) + std::string(8, '\0') + pcm;
  const std::string aiff_body = "AIFF" + comm + name + ssnd;
  const std::string aiff = "FORM" + be32(static_cast<std::uint32_t>(aiff_body.size())) + aiff_body;
  struct Case {
    std::string file, bank_data;
  };
  for (const auto& c : std::vector<Case>{{wav, pcm}, {aiff, flipped(pcm)}}) {
    Sandbox box;
    box.write("A.SND", c.file);
    box.write("S.LFI", "#OUT\n#A.SND\n");
    expect_console(box.run({"L", "S"}), banner() + kBuilding + ".\n" + create_line("OUT.PZI") + link_line("A.SND") + kDone,
                   0);
    EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 100, NL, NL, 8000}}}, c.bank_data));
  }
  Sandbox box;
  box.write("F.FPV", "FSPPftyp" + std::string(248, '\0') + tone_bytes(50, 1));
  box.write("S.LFI", "#OUT\n#F.FPV\n");
  expect_console(box.run({"L", "S"}),
                 banner() + kBuilding + "." + error_line("オーディオファイルが正しく読み込めません。", "F.FPV"), 1);
}

// A file cut short, in every container that declares its data: refused
// before the bank exists.
TEST(AudioLink, CutFilesAreRefused) {
  const std::vector<short> pcm(4000, 1000);
  const std::vector<AudioFormat> formats = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16},  {SF_FORMAT_W64 | SF_FORMAT_PCM_16},    {SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {SF_FORMAT_OGG | SF_FORMAT_VORBIS},   {SF_FORMAT_CAF | SF_FORMAT_PCM_16},
      {SF_FORMAT_AU | SF_FORMAT_PCM_16},   {SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
  };
  for (const auto& format : formats) {
    const std::string whole = make_audio16(format, pcm);
    {
      Sandbox box;  // the whole file links
      box.write("A.SND", whole);
      box.write("S.LFI", "#OUT\n#A.SND\n");
      const auto r = box.run({"L", "S"});
      EXPECT_EQ(r.status, 0) << std::hex << format.format;
      EXPECT_EQ(r.err, "");
    }
    Sandbox box;
    box.write("A.SND", whole.substr(0, whole.size() / 2));
    box.write("S.LFI", "#OUT\n#A.SND\n");
    const auto before = box.files();
    const auto r = box.run({"L", "S"});
    EXPECT_EQ(r.out, sjis(banner() + kBuilding + "." + error_line("オーディオファイルが正しく読み込めません。", "A.SND")))
        << std::hex << format.format;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(box.added_since(before).empty());
  }
}

// An MP3 (known by its ID3v2 tag) links with the frames that decode; an
// MP4 or M4A file, which the tool cannot decode, is refused.
TEST(AudioLink, Mp3LinksAndMp4IsRefused) {
  const std::vector<short> pcm(4000, 3000);
  const std::string id3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
  const std::string mp3 = id3 + make_audio16({SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050}, pcm);
  Sandbox box;
  box.write("A.MP3", mp3);
  box.write("S.LFI", "#OUT\n#A.MP3\n");
  const auto r = box.run({"L", "S"});
  expect_console(r, banner() + kBuilding + ".\n" + create_line("OUT.PZI") + link_line("A.MP3") + kDone, 0);
  const std::string bank = box.read("OUT.PZI");
  const std::uint32_t size = get32(bank, 32 + 4);
  EXPECT_EQ(bank.size(), 2336 + size);
  EXPECT_GE(size, 4000u);
  EXPECT_EQ(get32(bank, 32 + 16) & 0xFFFF, 22050u);

  const std::string m4a = std::string("\x00\x00\x00\x20" "ftypM4A \x00\x00\x02\x00", 16) + tone_bytes(500, 1);
  Sandbox mp4;
  mp4.write("B.M4A", m4a);
  mp4.write("S.LFI", "#OUT\n#B.M4A\n");
  expect_console(mp4.run({"L", "S"}),
                 banner() + kBuilding + "." + error_line("オーディオファイルが正しく読み込めません。", "B.M4A"), 1);
  EXPECT_FALSE(mp4.exists("OUT.PZI"));
}

TEST(AudioUnlink, WavFilesWithLoops) {
  Sandbox box;
  const std::string data = tone_bytes(350, 6);
  // Tone 0 looped inside its data, tone 1 without loop; tones 4, 6 and 7 are
  // looped by the bank's rule, but their loops are not stretches of their
  // data: a loop end past the data, only a loop start, only a loop end.
  box.write("B.PZI", pzi_bank({{0, {0, 100, 10, 90, 22050}},
                               {1, {100, 50, NL, NL, 8000}},
                               {4, {150, 100, 20, 5000, 44100}},
                               {6, {250, 50, 7, NL, 16540}},
                               {7, {300, 50, NL, 20, 16540}}},
                              data));
  const std::string outside = warning_line("ループ位置が音色データの外にあります。ループなしで出力します。");
  for (const auto& word : {"UW", "uw", "uW"}) {
    const auto r = box.run({word, "B"}, {},
                           {"TEMP_000.WAV", "TEMP_001.WAV", "TEMP_004.WAV", "TEMP_006.WAV", "TEMP_007.WAV"});
    expect_console(r, banner() + open_line("B.PZI") + create_line("TEMP_000.WAV") + create_line("TEMP_001.WAV") +
                          create_line("TEMP_004.WAV") + outside + create_line("TEMP_006.WAV") + outside +
                          create_line("TEMP_007.WAV") + outside + kDone, 0);
  }
  struct Expect {
    std::string file;
    int rate;
    std::string pcm;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  };
  const std::vector<Expect> expected = {
      {"TEMP_000.WAV", 22050, data.substr(0, 100), std::make_pair(10u, 90u)},
      {"TEMP_001.WAV", 8000, data.substr(100, 50), std::nullopt},
      {"TEMP_004.WAV", 44100, data.substr(150, 100), std::nullopt},
      {"TEMP_006.WAV", 16540, data.substr(250, 50), std::nullopt},
      {"TEMP_007.WAV", 16540, data.substr(300, 50), std::nullopt},
  };
  for (const auto& e : expected) {
    const AudioRead w = read_audio(box.read(e.file));
    EXPECT_EQ(w.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << e.file;
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, e.rate) << e.file;
    EXPECT_EQ(w.raw, e.pcm) << e.file;
    EXPECT_EQ(w.loop, e.loop) << e.file;
  }
  // Tones without loop and loops inside the data come back exactly.
  box.write("W.LFI", "#BACK\n#TEMP_000.WAV\n#TEMP_001.WAV\n");
  ASSERT_EQ(box.run({"L", "W"}).status, 0);
  EXPECT_EQ(box.read("BACK.PZI"),
            pzi_bank({{0, {0, 100, 10, 90, 22050}}, {1, {100, 50, NL, NL, 8000}}}, data.substr(0, 150)));
}

// UW writes its WAV files itself, byte for byte as libsndfile writes the
// same tone: odd and even sizes, with and without a loop.
TEST(AudioUnlink, WavBytesAsLibsndfileWritesThem) {
  Sandbox box;
  const std::string data = tone_bytes(251, 8);
  box.write("B.PZI", pzi_bank({{0, {0, 101, 10, 90, 22050}}, {1, {101, 50, NL, NL, 8000}}, {2, {151, 100, 0, 100, 44100}}},
                              data));
  ASSERT_EQ(box.run({"UW", "B"}).status, 0);
  EXPECT_EQ(box.read("TEMP_000.WAV"),
            make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, std::make_pair(10u, 90u)}, data.substr(0, 101)));
  EXPECT_EQ(box.read("TEMP_001.WAV"), make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000}, data.substr(101, 50)));
  EXPECT_EQ(box.read("TEMP_002.WAV"),
            make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 44100, std::make_pair(0u, 100u)}, data.substr(151, 100)));
}

TEST(AudioUnlink, TruncatedBankAndSameFile) {
  Sandbox box;
  box.write("T.PZI", pzi_bank({{0, {0, 100, NL, NL, 8000}}}, tone_bytes(40, 1)));
  expect_console(box.run({"UW", "T"}), banner() + open_line("T.PZI") + create_line("TEMP_000.WAV") +
                                           error_line("ファイルが読み込めません。", "T.PZI"), 1);
  box.write("TEMP_000.WAV", pzi_bank({{0, {0, 1, NL, NL, 8000}}}, "x"));
  expect_console(box.run({"UW", "TEMP_000.WAV"}),
                 banner() + open_line("TEMP_000.WAV") + create_line("TEMP_000.WAV") +
                     error_line("入力ファイルと同じファイルには出力できません。", "TEMP_000.WAV"), 1);
}

// The bundled bank, split into WAV files and linked again from them.
TEST(AudioUnlink, RoundTripThroughWav) {
  Sandbox box;
  std::ifstream in(KORVEX_SOURCE_DIR "/examples/DEMO.PZI", std::ios::binary);
  const std::string bank(std::istreambuf_iterator<char>(in), {});
  box.write("ORIG.PZI", bank);
  ASSERT_EQ(box.run({"UW", "ORIG"}).status, 0);
  box.write("W.LFI", "#BACK\n#TEMP_000.WAV\n#TEMP_001.WAV\n#TEMP_002.WAV\n#TEMP_003.WAV\n");
  ASSERT_EQ(box.run({"L", "W"}).status, 0);
  EXPECT_EQ(box.read("BACK.PZI"), bank);
}

}  // namespace
}  // namespace korvex::test
