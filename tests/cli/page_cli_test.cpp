// Command IH: the page of a bank, opened in a real browser (headless
// Chromium, driven by tests/support/page_check.py): every tone is there
// with its waveform, each tone's WAV decodes to the duration its size and
// rate give, the looping player loops where the tone's loop points say, and
// the browser logs nothing. A screenshot is left in the build tree.
#include <chrono>
#include <regex>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;

std::string browser() {
  for (const std::string name : {"chromium", "chromium-browser"}) {
    if (std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0) return name;
  }
  return "";
}

// The page's own report of itself, from the DOM after its scripts ran.
struct PageTone {
  int number = 0;
  double expected = 0, duration = 0, loop_start = 0, loop_end = 0;
  bool loop = false;
};

TEST(Page, OpensDecodesAndLoopsInABrowser) {
  const std::string chromium = browser();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium here";
  Sandbox box;
  const std::string data = tone_bytes(6000, 1);
  // A tone looped inside its data, one without a loop, one whose loop lies
  // outside it, an empty slot, and a tone looped to its very end.
  box.write("B.PZI", pzi_bank({{0, {0, 2000, 100, 1500, 16000}},
                               {1, {2000, 1000, NL, NL, 8000}},
                               {2, {3000, 1000, 200, 5000, 11025}},
                               {3, {4000, 0, NL, NL, 0}},
                               {5, {4000, 2000, 500, 2000, 22050}}},
                              data));
  const auto r = box.run({"IH", "B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(sjis(create_line("B.HTM"))), std::string::npos);
  const std::string page = box.read("B.HTM");
  // Nothing from outside: no file or address that the page would fetch.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find(" href="), std::string::npos);
  EXPECT_EQ(page.find("://"), std::string::npos);
  EXPECT_NE(page.find("outside its data"), std::string::npos);

  // Through the browser's debugging protocol: the page's own report, and
  // whatever the browser logged.
  const auto checked = box.run_shell("timeout 120 python3 \"" KORVEX_SOURCE_DIR "/tests/support/page_check.py\" " +
                                         chromium + " B.HTM \"" KORVEX_BUILD_DIR "/bank-page.png\"",
                                     {{"HOME", box.path().string()}});
  ASSERT_EQ(checked.status, 0) << checked.err;
  const std::string& json = checked.out;
  EXPECT_NE(json.find("\"console\": [], \"log\": [], \"failed\": []"), std::string::npos) << json;
  EXPECT_NE(json.find("\"rows\": 4, \"waveforms\": 4"), std::string::npos) << json;
  std::vector<PageTone> tones;
  const std::regex tone_pattern(
      "\\{\"number\": (\\d+), \"expected\": ([-0-9.e]+), \"duration\": ([-0-9.e]+), \"loop\": (true|false), "
      "\"loopStart\": ([-0-9.e]+), \"loopEnd\": ([-0-9.e]+)\\}");
  for (std::sregex_iterator it(json.begin(), json.end(), tone_pattern), end; it != end; ++it) {
    const std::smatch& m = *it;
    tones.push_back({std::stoi(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[5]), std::stod(m[6]), m[4] == "true"});
  }
  ASSERT_EQ(tones.size(), 4u) << json;
  struct Want {
    int number;
    bool loop;
    double start, end;
  };
  const std::vector<Want> wanted = {{0, true, 100.0 / 16000, 1500.0 / 16000},
                                    {1, false, 0, 0},
                                    {2, false, 0, 0},
                                    {5, true, 500.0 / 22050, 2000.0 / 22050}};
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    EXPECT_EQ(tones[k].number, wanted[k].number);
    EXPECT_NEAR(tones[k].duration, tones[k].expected, 1.0 / 44100) << tones[k].number;
    EXPECT_EQ(tones[k].loop, wanted[k].loop) << tones[k].number;
    if (wanted[k].loop) {
      EXPECT_NEAR(tones[k].loop_start, wanted[k].start, 1e-9) << tones[k].number;
      EXPECT_NEAR(tones[k].loop_end, wanted[k].end, 1e-9) << tones[k].number;
    }
  }
}

// A full bank of 128 tones and 4 MiB: a page of well under 1.5 times its
// size, written in well under a second.
TEST(Page, FullBankStaysSmallAndQuick) {
  Sandbox box;
  std::map<int, Slot> slots;
  for (int n = 0; n < 128; ++n) slots[n] = Slot{static_cast<std::uint32_t>(n) << 15, 1u << 15, 100, 30000, 16540};
  box.write("F.PZI", pzi_bank(slots, tone_bytes(128u << 15, 7)));
  const auto started = std::chrono::steady_clock::now();
  const auto r = box.run({"IH", "F"});
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(r.status, 0);
  const double ratio = static_cast<double>(box.read("F.HTM").size()) / static_cast<double>(box.read("F.PZI").size());
  EXPECT_LT(ratio, 1.5);
#ifdef KORVEX_TIMED_BUILD
  EXPECT_LT(took, std::chrono::milliseconds(500));
#else
  (void)took;
#endif
}

}  // namespace
}  // namespace korvex::test
