// Command IH: the page of a bank, opened in a real browser (headless
// Chromium, driven by tests/support/page_check.py), worked as a user works
// it, and the bank it saves. Screenshots are left in the build tree:
// bank-page.png (1280 px, light), bank-page-dark-400.png and
// bank-page-seam.png (the editor zoomed into a seam).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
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

std::string one_line(std::string text) {
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// The number a JSON report gives after `key` (as json.dumps writes it).
std::string field(const std::string& json, const std::string& key) {
  const auto at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return "";
  const auto from = at + key.size() + 4;
  const auto to = json.find_first_of(",}", from);
  return json.substr(from, to - from);
}

// The page as a user works it, in a real browser (its own #selftest walks
// through it): every tone plays and stops by its toggle, at 1 Hz and 2000
// Hz too, and Stop all stops everything; a loop point is nudged by keys
// and dragged by pointer events, undone and redone; a suggestion is tried;
// nothing is logged; axe-core finds nothing in either colour scheme; the
// editor answers the browser's own mouse, touch, wheel and keys. Then the
// bank it saves is the bank korvex links from the list it saves.
TEST(Page, PlaysEditsAndSavesInABrowser) {
  const std::string chromium = browser();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium here";
  Sandbox box;
  std::string data;
  for (int i = 0; i < 2000; ++i) data.push_back(static_cast<char>(128 + 90 * std::sin(2 * 3.14159265358979 * i / 40.0)));
  data += tone_bytes(4610, 1);
  // A tone looped inside its data, one without a loop, one whose loop lies
  // outside it, a tone looped to its very end, tones of 1 Hz and 2000 Hz,
  // and a tiny one.
  box.write("B.PZI", pzi_bank({{0, {0, 2000, 100, 1500, 16000}},
                               {1, {2000, 1000, NL, NL, 8000}},
                               {2, {3000, 1000, 200, 5000, 11025}},
                               {5, {4000, 2000, 500, 2000, 22050}},
                               {6, {6000, 100, NL, NL, 1}},
                               {7, {6100, 500, NL, NL, 2000}},
                               {8, {6600, 10, NL, NL, 16540}}},
                              data));
  ASSERT_EQ(box.run({"IH", "B"}).status, 0);
  const std::string page = box.read("B.HTM");
  // Nothing from outside: no file or address that the page would fetch.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find(" href="), std::string::npos);
  EXPECT_EQ(page.find("://"), std::string::npos);
  const std::string axe = KORVEX_BUILD_DIR "/npm/node_modules/axe-core/axe.min.js";
  const bool have_axe = std::filesystem::exists(axe);
  const std::string check = "timeout 120 python3 \"" KORVEX_SOURCE_DIR "/tests/support/page_check.py\" " + chromium +
                            " B.HTM ";
  const auto light = box.run_shell(check + "\"" KORVEX_BUILD_DIR "/bank-page.png\" --section \"" KORVEX_BUILD_DIR
                                   "/bank-page-seam.png\" --drive" + (have_axe ? " --axe \"" + axe + "\"" : "") +
                                   " > light.json && python3 -c \"import json, base64; r = json.load(open('light.json'))"
                                   "['report']; open('SAVED.PZI', 'wb').write(base64.b64decode(r['bank'])); "
                                   "open('SAVED.LZI', 'wb').write(r['list'].encode('latin-1'))\" && cat light.json",
                                   {{"HOME", box.path().string()}});
  ASSERT_EQ(light.status, 0) << light.err;
  const std::string& json = light.out;
  EXPECT_NE(json.find("\"console\": [], \"log\": [], \"failed\": []"), std::string::npos) << one_line(json.substr(0, 4000));
  EXPECT_EQ(json.find("\"error\": \"Could"), std::string::npos);
  EXPECT_EQ(field(json, "tones"), "7");
  // Every tone opens its own editor, the tiny one too, one at a time.
  EXPECT_EQ(field(json, "editors"), "7");
  // Leaving an editor removes it: one editor's section at a time.
  EXPECT_EQ(field(json, "sections"), "1");
  for (const auto& [number, rate] : std::vector<std::pair<int, int>>{
           {0, 16000}, {1, 8000}, {2, 11025}, {5, 22050}, {6, 8000}, {7, 8000}, {8, 16540}}) {
    std::string play = "\"";
    play.append(std::to_string(number)).append("\": {\"pressed\": \"true\", \"error\": \"\", \"bufferRate\": ");
    play.append(std::to_string(rate)).append(", \"after\": \"false\"}");
    EXPECT_NE(json.find(play), std::string::npos) << play;
  }
  EXPECT_NE(json.find("\"stopAll\": 1, \"afterStopAll\": 0"), std::string::npos);
  EXPECT_NE(json.find("\"nudge\": [1500, 1499, \"1499\"], \"shiftNudge\": 1399"), std::string::npos);
  EXPECT_NE(json.find("\"drag\": [700, 700], \"undo\": 3, \"undone\": [100, 1399], \"redone\": [700, 1399]"),
            std::string::npos);
  const std::regex suggestion("\"suggestion\": \\[(\\d+), (\\d+), (\\d+), (\\d+)\\]");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(json, m, suggestion)) << one_line(json.substr(0, 3000));
  EXPECT_EQ(m[1], m[3]);
  EXPECT_EQ(m[2], m[4]);
  const int loop = std::stoi(m[2]) - std::stoi(m[1]);
  EXPECT_EQ(loop % 40, 0) << "the sine's period is 40 samples; the suggested loop is " << loop;
  // The overview strip: hidden while the whole tone shows, shown when
  // zoomed; a press at 5 % of tone 0 (2000 samples) centres the view there.
  EXPECT_NE(json.find("\"strip\": [true, false, true, 52]"), std::string::npos) << one_line(json.substr(0, 3000));
  EXPECT_NE(json.find("\"seam\": [96, 24, \"The seam: 24 samples before the loop end\"]"), std::string::npos)
      << one_line(json.substr(0, 3000));
  // Tone 0 is a sine of 40 samples at 16000 Hz: a loop of 120 holds three
  // of its periods.
  EXPECT_NE(json.find("\"periods\": \"3.00 periods of the tone's 400.0 Hz, G4 +35 cents, a whole number\""),
            std::string::npos)
      << one_line(json.substr(0, 3000));
  // Loop points typed in (a start past the end is held one before it), and
  // the loop played alone, from its start.
  const std::regex typed("\"typed\": \\[\\[100, (\\d+)\\], \\[100, 1200\\], \\[1199, 1200\\]\\]");
  EXPECT_TRUE(std::regex_search(json, typed)) << one_line(json.substr(0, 3000));
  EXPECT_NE(json.find("\"loopAlone\": [\"true\", " + std::string(m[1]) + "]"), std::string::npos)
      << one_line(json.substr(0, 3000));
  // "Crossfade the seam" changes samples before the loop end alone; undo
  // takes them back.
  EXPECT_NE(json.find("\"crossfade\": [true, true]"), std::string::npos) << one_line(json.substr(0, 3000));
  // A crossfade is an edit of samples, listed, and undone alike: Redo then
  // stands enabled. A loop from the tone's start has nothing to fade from.
  EXPECT_NE(json.find("\"fadeUndo\": [\"Edited: tone 0 (loop, samples).\", false, \"Edited: tone 0 (loop).\"]"),
            std::string::npos) << one_line(json.substr(0, 3000));
  EXPECT_NE(json.find("\"fadeFromStart\": [true, \"Nothing before the loop start to fade from: the loop begins at the "
                      "tone's first sample.\"]"),
            std::string::npos) << one_line(json.substr(0, 3000));
  // Ctrl+Z in a loop point's field is the field's own undo, not the loop's.
  EXPECT_NE(json.find("\"fieldKeys\": true"), std::string::npos) << one_line(json.substr(0, 3000));
  // The focus never falls to the page's body; note keys play over a loop
  // point; the overview comes back at the tile of the tone left.
  EXPECT_NE(json.find("\"focus\": [true, true]"), std::string::npos) << one_line(json.substr(0, 3000));
  EXPECT_NE(json.find("\"keys\": [true, true]"), std::string::npos) << one_line(json.substr(0, 3000));
  EXPECT_NE(json.find("\"back\": true"), std::string::npos) << one_line(json.substr(0, 3000));
  if (have_axe) {
    EXPECT_NE(json.find("\"axe\": []"), std::string::npos) << one_line(json.substr(json.find("\"axe\"")));
  }
  // The browser's own input, hit-tested as a user's: the loop end dragged
  // left by the mouse (its field follows), the start dragged right by a
  // finger, the end moved by a real arrow key and put back by Ctrl+Z, and
  // the wheel zooms in (the overview strip shows).
  const std::regex driven(
      "\"drive\": \\{\"before\": \\[(\\d+), (\\d+)\\], \"mouse\": \\[(\\d+), (\\d+)\\], \"field\": (\\d+), "
      "\"touch\": \\[(\\d+), (\\d+)\\], \"arrow\": \\[(\\d+), (\\d+)\\], \"undo\": \\[(\\d+), (\\d+)\\], "
      "\"zoomed\": true\\}");
  std::smatch d;
  ASSERT_TRUE(std::regex_search(json, d, driven)) << one_line(json.substr(json.find("\"drive\"")));
  const auto at = [&d](int k) { return std::stoi(d[k]); };
  EXPECT_EQ(at(3), at(1));
  EXPECT_LT(at(4), at(2));
  EXPECT_GT(at(4), at(1));
  EXPECT_EQ(at(5), at(4));
  EXPECT_GT(at(6), at(3));
  EXPECT_EQ(at(7), at(4));
  EXPECT_EQ(at(8), at(6));
  EXPECT_EQ(at(9), at(7) + 1);
  EXPECT_EQ(at(10), at(6));
  EXPECT_EQ(at(11), at(7));
  const auto dark = box.run_shell(check + "\"" KORVEX_BUILD_DIR "/bank-page-dark-400.png\" --width 400 --dark" +
                                  (have_axe ? " --axe \"" + axe + "\"" : ""),
                                  {{"HOME", box.path().string()}});
  ASSERT_EQ(dark.status, 0) << dark.err;
  EXPECT_NE(dark.out.find("\"console\": [], \"log\": [], \"failed\": []"), std::string::npos);
  if (have_axe) {
    EXPECT_NE(dark.out.find("\"axe\": []"), std::string::npos) << one_line(dark.out.substr(dark.out.find("\"axe\"")));
  }

  // The saved bank is the bank's own file with the new loop, and the saved
  // list is the one IZ writes: linked from the TEMP files, it is the bank.
  const std::string saved = box.read("SAVED.PZI");
  const std::string original = box.read("B.PZI");
  ASSERT_EQ(saved.size(), original.size());
  EXPECT_EQ(saved.substr(0, 40), original.substr(0, 40));
  EXPECT_EQ(saved.substr(48), original.substr(48));
  ASSERT_EQ(box.run({"U", "B"}).status, 0);
  ASSERT_EQ(box.run({"L", "SAVED.LZI"}, {}, {"B.PZI"}).status, 0);
  EXPECT_TRUE(box.read("B.PZI") == saved);
  ASSERT_EQ(box.run({"IZ", "B"}).status, 0);
  EXPECT_EQ(box.read("B.LZI"), box.read("SAVED.LZI"));

  // Tones made, replaced, drawn and removed: the saved bank is what korvex L
  // makes of the saved list and tones, beside the TEMP files U wrote.
  Sandbox fresh;
  fresh.write("B.PZI", original);
  ASSERT_EQ(fresh.run({"IH", "B"}).status, 0);
  const auto made = fresh.run_shell(
      "timeout 120 python3 \"" KORVEX_SOURCE_DIR "/tests/support/page_check.py\" " + chromium +
          " B.HTM shot.png --structure > s.json && python3 -c \"import json, base64; r = json.load(open('s.json'))"
          "['structure']; print(json.dumps({k: v for k, v in r.items() if k not in ('bank', 'list', 'tones')})); "
          "open('SAVED.PZI', 'wb').write(base64.b64decode(r['bank'])); open('SAVED.LZI', 'wb').write(base64.b64decode(r['list'])); "
          "[open(n, 'wb').write(base64.b64decode(b)) for n, b in r['tones']]; print(' '.join(n for n, b in r['tones']))\"",
      {{"HOME", fresh.path().string()}}, {"B.PZI"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out.find("\"error\""), std::string::npos) << made.out;
  // The square: 8 samples of 32 high, looped whole, 14,080 Hz for A4, its seam 0.
  EXPECT_NE(made.out.find("\"made\": [3, 32, 14080, 0, 32, [255, 255, 255, 255, 255, 255, 255, 255, 1]]"), std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("\"madeSeam\": 0"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("\"replaced\": [[64, 16384], [500, 2000], [64, 16384]]"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("\"removed\": [true, false]"), std::string::npos) << made.out;
  // (Tone 0's loop is the self-test's suggestion, tried before.)
  EXPECT_NE(made.out.find("\"edited\": \"Edited: tone 0 (loop), tone 1 (removed), tone 3 (new), tone 7 (loop, a new wave), tone 8 (samples).\""),
            std::string::npos) << made.out;
  // Drawn from sample 2 to 5 at 200, undone and redone, then sample 6
  // raised by 16 from the keys; the tone keeps its lack of a loop.
  EXPECT_NE(made.out.find("\"drawn\": [[241, 245, 249, 253, 1, 5, 9, 13, 17, 21], [241, 245, 200, 200, 200, 200, 9, 13, 17, 21], "
                          "true, [241, 245, 200, 200, 200, 200, 25, 13, 17, 21], 4294967295, 4294967295]"),
            std::string::npos) << made.out;
  EXPECT_NE(made.out.find("TEMP_003.PC8 TEMP_007.PC8 TEMP_008.PC8"), std::string::npos) << made.out;
  // The TEMP files of U, then the page's own over them; the removed tone's
  // file is there but the list does not name it.
  const std::string page_tones[] = {"TEMP_003.PC8", "TEMP_007.PC8", "TEMP_008.PC8"};
  std::map<std::string, std::string> keep;
  for (const auto& name : page_tones) keep[name] = fresh.read(name);
  ASSERT_EQ(fresh.run({"U", "B"}, {}, {"TEMP_007.PC8", "TEMP_008.PC8"}).status, 0);
  for (const auto& [name, bytes] : keep) fresh.write(name, bytes);
  ASSERT_EQ(fresh.run({"L", "SAVED.LZI"}, {}, {"B.PZI"}).status, 0);
  EXPECT_TRUE(fresh.read("B.PZI") == fresh.read("SAVED.PZI"));
}

// A whole bank and the single cycles chip music is made of, at every width:
// a bank of 128 tones opens on its overview, at most three screens tall; a
// 32-sample square is as editable as any tone, in the dark at 400 px; no
// width from 320 px up scrolls sideways; and playing every loop of a bank
// of slow tones keeps the page's sound in well under 50 MB.
TEST(Page, WholeBanksSingleCyclesAndSlowTones) {
  const std::string chromium = browser();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium here";
  Sandbox box;
  const std::string check = "timeout 180 python3 \"" KORVEX_SOURCE_DIR "/tests/support/page_check.py\" " + chromium + " ";
  // 128 tones of 200 to 4,000 samples, each looped.
  std::map<int, Slot> slots;
  std::string data;
  for (int n = 0; n < 128; ++n) {
    const std::uint32_t size = 200 + static_cast<std::uint32_t>(n) * 30;
    slots[n] = Slot{static_cast<std::uint32_t>(data.size()), size, size / 4, size, 16000};
    for (std::uint32_t i = 0; i < size; ++i) data.push_back(static_cast<char>(128 + 80 * std::sin(i * (0.05 + n * 0.003))));
  }
  box.write("FULL.PZI", pzi_bank(slots, data));
  // A square of 32 samples looped whole, and a wavetable of 64.
  std::string square(16, static_cast<char>(0xE0));
  square += std::string(16, static_cast<char>(0x20));
  std::string table;
  for (int i = 0; i < 64; ++i) table.push_back(static_cast<char>(128 + 100 * std::sin(2 * 3.14159265358979 * i / 64)));
  box.write("CHIP.PZI", pzi_bank({{0, {0, 32, 0, 32, 8000}}, {1, {32, 64, 0, 64, 16000}}}, square + table));
  // Nineteen slow tones of 3,000 samples, 1 to 1,000 Hz, each looped.
  std::map<int, Slot> slow;
  std::string slow_data;
  const int rates[] = {1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 70, 100, 150, 200, 300, 500, 700, 900, 1000};
  for (int n = 0; n < 19; ++n) {
    slow[n] = Slot{static_cast<std::uint32_t>(slow_data.size()), 3000, 1000, 3000, static_cast<std::uint16_t>(rates[n])};
    for (int i = 0; i < 3000; ++i) slow_data.push_back(static_cast<char>(128 + 90 * std::sin(i * 0.2)));
  }
  box.write("SLOW.PZI", pzi_bank(slow, slow_data));
  for (const std::string bank : {"FULL", "CHIP", "SLOW"}) ASSERT_EQ(box.run({"IH", bank}).status, 0) << bank;

  const auto full = box.run_shell(check + "FULL.HTM \"" KORVEX_BUILD_DIR "/bank-page-overview-128.png\" --tone 9999",
                                  {{"HOME", box.path().string()}});
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_NE(full.out.find("\"console\": [], \"log\": [], \"failed\": []"), std::string::npos) << one_line(full.out.substr(0, 2000));
  EXPECT_EQ(field(full.out, "tiles"), "128");
  EXPECT_EQ(field(full.out, "editors"), "128");
  // The report's page is 1000 px tall: three screens are 3000 px.
  const int height = std::stoi(field(full.out, "overviewHeight"));
  EXPECT_LE(height, 3000) << "the overview of 128 tones is " << height << " px tall";
  std::printf("The overview of a 128-tone bank at 1280 px: %d px tall\n", height);

  // One editor's worth of memory: after visiting all 128 tones and going
  // back to the overview, the renderer holds no more than 20 % over what it
  // held with the first editor open, at 1x and 2x density.
  for (const std::string scale : {"1", "2"}) {
    const auto visited = box.run_shell(check + "FULL.HTM memory.png --memory --scale " + scale,
                                       {{"HOME", box.path().string()}}, {"memory.png"});
    ASSERT_EQ(visited.status, 0) << visited.err;
    const std::regex figures("\"(first|after)\": \\{\"elements\": (\\d+), \"canvases\": (\\d+), \"pixels\": (\\d+), "
                             "\"resident\": (\\d+)\\}");
    std::map<std::string, std::vector<double>> at;
    for (std::sregex_iterator it(visited.out.begin(), visited.out.end(), figures), end; it != end; ++it) {
      at[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5])};
    }
    ASSERT_EQ(at.size(), 2u) << one_line(visited.out.substr(0, 2000));
    EXPECT_LE(at["after"][1], at["first"][1]) << "canvases at " << scale << "x";
    EXPECT_LE(at["after"][3], 1.2 * at["first"][3]) << "renderer KiB at " << scale << "x";
    std::printf("Renderer memory at %sx: %.0f KiB with the first editor, %.0f KiB after 128 tones; %.0f and %.0f elements\n",
                scale.c_str(), at["first"][3], at["after"][3], at["first"][0], at["after"][0]);
  }

  const auto chip = box.run_shell(check + "CHIP.HTM \"" KORVEX_BUILD_DIR "/bank-page-square-400-dark.png\" --width 400 "
                                  "--dark --tone 0",
                                  {{"HOME", box.path().string()}});
  ASSERT_EQ(chip.status, 0) << chip.err;
  EXPECT_EQ(field(chip.out, "editors"), "2");
  EXPECT_NE(chip.out.find("\"error\": \"\""), std::string::npos);
  for (const std::string width : {"320", "360", "400", "768"}) {
    const auto narrow =
        box.run_shell(check + "CHIP.HTM narrow.png --width " + width, {{"HOME", box.path().string()}}, {"narrow.png"});
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_LE(std::stoi(field(narrow.out, "widest")), std::stoi(width)) << width << " px";
    EXPECT_EQ(field(narrow.out, "cutLabels"), "0") << width << " px";
  }

  const auto slowest = box.run_shell(check + "SLOW.HTM slow.png", {{"HOME", box.path().string()}});
  ASSERT_EQ(slowest.status, 0) << slowest.err;
  EXPECT_EQ(slowest.out.find("\"error\": \"Could"), std::string::npos) << one_line(slowest.out.substr(0, 2000));
  const double bytes = std::stod(field(slowest.out, "audioBytes"));
  EXPECT_LT(bytes, 50e6) << "the sound of 19 slow tones keeps " << bytes << " bytes";
  std::printf("Every loop of 19 slow tones played: %.1f MB of sound kept\n", bytes / 1e6);
}

// A suggestion more than 12 dB below the tone's loudest part carries its
// level (dB) to the page, which says it; a loud one carries none.
TEST(Page, QuietSuggestionsCarryTheirLevel) {
  Sandbox box;
  std::mt19937 random(11);
  std::normal_distribution<double> gauss(0, 57);
  std::string quiet, loud;
  for (int i = 0; i < 12000; ++i) {
    const double v = i < 2000 ? gauss(random) : 6.4 * std::sin(2 * 3.14159265358979 * i / 40);
    quiet.push_back(static_cast<char>(std::lround(std::clamp(128 + v, 0.0, 255.0))));
    loud.push_back(static_cast<char>(std::lround(128 + 100 * std::sin(2 * 3.14159265358979 * i / 40))));
  }
  box.write("Q.PZI", pzi_bank({{0, {0, 12000, NL, NL, 8000}}, {1, {12000, 12000, NL, NL, 8000}}}, quiet + loud));
  ASSERT_EQ(box.run({"IH", "Q"}, {}, {"Q.HTM"}).status, 0);
  const std::string page = box.read("Q.HTM");
  EXPECT_TRUE(std::regex_search(page, std::regex("\"0\": \\[\\[\\d+,\\d+,[-0-9.e]+,[0-9.]+,-2\\d\\.\\d\\]")))
      << page.substr(page.find("suggestions"), 200);
  EXPECT_TRUE(std::regex_search(page, std::regex("\"1\": \\[\\[\\d+,\\d+,[-0-9.e]+,[0-9.]+\\]")))
      << page.substr(page.find("suggestions"), 200);
}

// A full bank of 128 tones and 4 MiB: a page of well under 1.5 times its
// size, written in well under a second.
TEST(Page, FullBankStaysSmall) {
  Sandbox box;
  std::map<int, Slot> slots;
  for (int n = 0; n < 128; ++n) slots[n] = Slot{static_cast<std::uint32_t>(n) << 15, 1u << 15, 100, 30000, 16540};
  box.write("F.PZI", pzi_bank(slots, tone_bytes(128u << 15, 7)));
  const auto r = box.run({"IH", "F"});
  ASSERT_EQ(r.status, 0);
  const double ratio = static_cast<double>(box.read("F.HTM").size()) / static_cast<double>(box.read("F.PZI").size());
  EXPECT_LT(ratio, 1.5);
  // The test's driver is the test's: the page carries none of it.
  EXPECT_EQ(box.read("F.HTM").find("Selftest"), std::string::npos);
}

}  // namespace
}  // namespace korvex::test
