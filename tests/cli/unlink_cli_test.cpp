// Commands U and UF, and the whole cycle: link, IZ, U, relink.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

// In either loop field of a tone this value means no loop: the .FPV expected for such a tone is
// built with looped false.
constexpr std::uint32_t NL = 0xFFFFFFFF;
// 150 bytes, exactly the 100 of tone 0 plus the 50 of tone 2.
const std::string kData = tone_bytes(150, 7);

// Tone 0 (100 bytes), tone 1 with rate 0, tone 2 (50 bytes), in order.
std::string in_order_bank() {
  // The fields are start, size, loop start, loop end and rate. Tone 1 has the same start and size
  // as tone 0, so only its rate of 0 keeps it from getting a file.
  return pzi_bank({{0, {0, 100, NL, NL, 16540}}, {1, {0, 100, NL, NL, 0}}, {2, {100, 50, 10, 40, 8270}}}, kData);
}

TEST(Unlink, Pc8FilesForEveryWordWithoutF) {
  // Case does not matter, and a second letter other than F still gives .PC8 files.
  for (const auto& word : {"U", "u", "UX", "U1"}) {
    Sandbox box;
    box.write("SONG.PZI", in_order_bank());
    box.write("TEMP_000.PC8", "older");
    // Slot 1 is skipped, so this file must survive the run although its name fits the output
    // pattern.
    box.write("TEMP_001.PC8", "not used by the bank");
    const auto r = box.run({word, "SONG"}, {}, {"TEMP_000.PC8"});
    expect_console(r, banner() + open_line("SONG.PZI") + create_line("TEMP_000.PC8") + create_line("TEMP_002.PC8") +
                          kDone, 0);
    EXPECT_EQ(box.read("TEMP_000.PC8"), flipped(kData.substr(0, 100)));
    EXPECT_EQ(box.read("TEMP_002.PC8"), flipped(kData.substr(100, 50)));
    // The bank, the two tones written and the old TEMP_001.PC8: nothing else may stay behind.
    EXPECT_EQ(box.files().size(), 4u);
  }
}

// Builds the expected 256-byte header. Bytes not set here stay 0xFF, which includes everything
// from offset 48 on.
std::string fpv_header_bytes(std::uint16_t length, std::uint16_t loop_start, std::uint8_t code, bool looped) {
  std::string h(256, '\xFF');
  h.replace(0, 4, "FSPP");
  put16(h, 4, 0);
  put16(h, 6, length);
  put16(h, 8, loop_start);
  h[10] = 0;
  h[11] = static_cast<char>(code);
  h[12] = 0;
  h[13] = 0;
  h[14] = looped ? '\xFF' : '\x01';
  // Four groups of 8 bytes, at offsets 16, 24, 32 and 40. The explicit length 8 is needed because
  // the literal holds zero bytes, which would otherwise end the string early.
  for (int k = 0; k < 4; ++k) h.replace(16 + 8 * k, 8, std::string("\x7F\x5F\0\0\0\0\0\x55", 8));
  return h;
}

TEST(Unlink, FpvFiles) {
  for (const auto& word : {"UF", "uf", "Uf", "uF", "UFX"}) {
    Sandbox box;
    box.write("SONG.PZI", in_order_bank());
    const auto r = box.run({word, "SONG.PZI"});
    expect_console(r, banner() + open_line("SONG.PZI") + create_line("TEMP_000.FPV") + create_line("TEMP_002.FPV") +
                          kDone, 0);
    EXPECT_EQ(box.read("TEMP_000.FPV"), fpv_header_bytes(100, 0, 3, false) + flipped(kData.substr(0, 100)));
    // For a looped tone the length field holds the loop end, 40, not the size; all 50 bytes of PCM
    // still follow the header.
    EXPECT_EQ(box.read("TEMP_002.FPV"), fpv_header_bytes(40, 10, 5, true) + flipped(kData.substr(100, 50)));
  }
}

TEST(Unlink, FpvWarningsInOrder) {
  Sandbox box;
  // 32767 is the largest size without a warning and 32768 the first with one. Together they fill
  // the 65535 bytes of PCM.
  box.write("W.PZI", pzi_bank({{0, {0, 32767, NL, NL, 16540}}, {1, {32767, 32768, NL, NL, 4130}},
                               {2, {0, 0, NL, NL, 44100}}},
                              tone_bytes(65535, 1)));
  const auto r = box.run({"UF", "W"});
  // Both warnings belong to tone 1, so they stand after its line and before that of tone 2, the
  // rate first and then the size.
  expect_console(r, banner() + open_line("W.PZI") + create_line("TEMP_000.FPV") + create_line("TEMP_001.FPV") +
                        warning_line(".FPV非対応の再生レート指定です。16.54kHzとして処理します。") +
                        warning_line("PCMの大きさが 32KB をこします。正常な .FPV ではなくなります。") +
                        create_line("TEMP_002.FPV") + kDone, 0);
  // The warning does not shorten the tone: all 32768 bytes are written.
  EXPECT_EQ(box.read("TEMP_001.FPV").size(), 256u + 32768u);
  // 4130 has no code of its own and gets 3, the code of 16540.
  EXPECT_EQ(box.read("TEMP_001.FPV")[11], 3);
  EXPECT_EQ(box.read("TEMP_002.FPV"), fpv_header_bytes(0, 0, 0, false));
  EXPECT_EQ(box.read("TEMP_000.FPV").size(), 256u + 32767u);
}

TEST(Unlink, EachToneFromItsOwnPlace) {
  Sandbox box;
  // Tone 5 is stored first, then tone 2, then a gap, then tone 9.
  box.write("O.PZI", pzi_bank({{5, {0, 10, NL, NL, 16540}}, {2, {10, 20, NL, NL, 16540}}, {9, {40, 5, NL, NL, 1}}},
                              kData.substr(0, 45)));
  EXPECT_EQ(box.run({"U", "O"}).status, 0);
  EXPECT_EQ(box.read("TEMP_002.PC8"), flipped(kData.substr(10, 20)));
  EXPECT_EQ(box.read("TEMP_005.PC8"), flipped(kData.substr(0, 10)));
  // Bytes 30 to 39 belong to no tone and must not shift this one. A rate of 1 is enough for a tone
  // to count as used.
  EXPECT_EQ(box.read("TEMP_009.PC8"), flipped(kData.substr(40, 5)));
}

TEST(Unlink, TruncatedBankAndEmptyTones) {
  Sandbox box;
  // Only 60 bytes of PCM follow, so tone 1 runs short at 100. Tone 0 has size 0 but a rate, so it
  // still gets a file, an empty one.
  box.write("T.PZI", pzi_bank({{0, {0, 0, NL, NL, 16540}}, {1, {0, 100, NL, NL, 16540}}, {2, {100, 5, NL, NL, 1}}},
                              kData.substr(0, 60)));
  const auto r = box.run({"U", "T"});
  // The line for tone 1 is printed before its PCM is read, the error names the bank, and tone 2 is
  // not reached.
  expect_console(r, banner() + open_line("T.PZI") + create_line("TEMP_000.PC8") + create_line("TEMP_001.PC8") +
                        error_line("ファイルが読み込めません。", "T.PZI"), 1);
  EXPECT_EQ(box.read("TEMP_000.PC8"), "");
  EXPECT_FALSE(box.exists("TEMP_001.PC8"));  // a file is there whole or not at all
  EXPECT_EQ(box.files().size(), 2u);
}

TEST(Unlink, BankWithoutTones) {
  Sandbox box;
  // The size is 10, but the rate of 0 leaves the slot unused; a bank without used tones is no
  // error.
  box.write("E.PZI", pzi_bank({{4, {0, 10, 0, 0, 0}}}, kData));
  expect_console(box.run({"UF", "E"}), banner() + open_line("E.PZI") + kDone, 0);
  EXPECT_EQ(box.files().size(), 1u);
}

TEST(Unlink, Failures) {
  Sandbox box;
  expect_console(box.run({"U", "NONE"}),
                 banner() + open_line("NONE.PZI") + error_line("ファイルオープンができません。", "NONE.PZI") +
                     looked_for({"NONE.PZI"}, "PVI"),
                 1);
  // Long enough to hold a whole header, so the run fails on the fourth character of the magic and
  // not on the length.
  box.write("BAD.PZI", "PZI9" + std::string(3000, '\0'));
  expect_console(box.run({"U", "BAD"}), banner() + open_line("BAD.PZI") +
                                            error_line(".PZIファイルが正しくありません。",
                                                       "このバージョンの.PZIは対応してません。"), 1);
  // A bank named like its own output would be emptied before it is read.
  box.write("TEMP_000.PC8", in_order_bank());
  expect_console(box.run({"U", "TEMP_000.PC8"}),
                 banner() + open_line("TEMP_000.PC8") + create_line("TEMP_000.PC8") +
                     error_line("入力ファイルと同じファイルには出力できません。", "TEMP_000.PC8"), 1);
  box.write("OK.PZI", in_order_bank());
  // A folder in the place of the second output makes its opening fail after the first tone has
  // been announced.
  box.mkdir("TEMP_002.FPV");
  expect_console(box.run({"UF", "OK"}), banner() + open_line("OK.PZI") + create_line("TEMP_000.FPV") +
                                            create_line("TEMP_002.FPV") +
                                            error_line("ファイルオープンができません。", "TEMP_002.FPV") + reason_line("フォルダーです"), 1);
}

TEST(Unlink, BankAlongPviFilesHere) {
  Sandbox box;
  box.write("banks/SONG.PZI", in_order_bank());
  // PVI only helps to find the bank; the output goes to the current folder, not beside the bank.
  EXPECT_EQ(box.run({"U", "SONG"}, {{"PVI", "banks"}}).status, 0);
  EXPECT_TRUE(box.exists("TEMP_000.PC8"));
  EXPECT_FALSE(box.exists("banks/TEMP_000.PC8"));
}

// Link, write the .LZI, split, relink: the same bank comes back.
TEST(Unlink, FullCycle) {
  Sandbox box;
  box.write("A.PC8", tone_bytes(300, 1));
  // The loop runs from 40 to the end of the 500 bytes, which the .LZI below shows as $00000028 and
  // $000001F4.
  box.write("B.FPV", fpv_file(tone_bytes(500, 2), 0, 40, 4, 0xFF));
  box.write("C.PPI", tone_bytes(200, 3));
  box.write("S.LFI", "#CYCLE\n#A.PC8\n#B.FPV,8270\n#C.PPI,22050,$10,$20\n");
  ASSERT_EQ(box.run({"L", "S"}).status, 0);
  const std::string bank = box.read("CYCLE.PZI");
  ASSERT_EQ(box.run({"IZ", "CYCLE"}).status, 0);
  // The list already names the TEMP files that U writes in the next step.
  EXPECT_EQ(box.read("CYCLE.LZI"),
            "CYCLE.PZI\r\n0=\t/PN /R16540\t\t\t\tTEMP_000.PC8\r\n"
            "1=\t/PN /R8270 /L$00000028 $000001F4\tTEMP_001.PC8\r\n"
            "2=\t/PN /R22050 /L$00000010 $00000020\tTEMP_002.PC8\r\n");
  ASSERT_EQ(box.run({"U", "CYCLE"}).status, 0);
  // With the old bank moved away, the CYCLE.PZI compared at the end can only come from the relink.
  std::filesystem::rename(box.path() / "CYCLE.PZI", box.path() / "ORIGINAL.PZI");
  const auto r = box.run({"L", "CYCLE.LZI"});
  expect_console(r, banner() + "ＰＺＩヘッダー作成中...\n" + create_line("CYCLE.PZI") + link_line("TEMP_000.PC8") +
                        link_line("TEMP_001.PC8") + link_line("TEMP_002.PC8") + kDone, 0);
  // The .PC8 files hold nothing but PCM, so rates and loops can only come back through the .LZI.
  EXPECT_EQ(box.read("CYCLE.PZI"), bank);
}

}  // namespace
}  // namespace korvex::test
