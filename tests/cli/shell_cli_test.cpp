// The banner, the usage text, dispatch on the first letter and the console
// encodings, through the real binary.
#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace korvex::test {
namespace {

const std::string kUsage =
    "\n\033[36musage\033[37m : KORVEX {command} {Filename}\n"
    "command L\tLink\t\t\t(.LFI/.LZI)\n"
    "\tI\tInformaition\t\t(.PZI)\n\tU\tUnlink .PZI -> .PC8\t(.PZI)\n\tUF\tUnlink .PZI -> .FPV\t(.PZI)\n"
    "\tC\tConvert .P86 -> .PZI\t(.P86)\n\tCZ\tConvert .PZI -> .P86\t(.PZI)\n";

TEST(Shell, UsageWithoutFileName) {
  Sandbox box;
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"I"}, {"L"}}) {
    const auto r = box.run(args);
    expect_console(r, banner() + kUsage, 0);
  }
  EXPECT_TRUE(box.files().empty());
}

TEST(Shell, OtherLettersRunNothing) {
  Sandbox box;
  box.write("X.PZI", "x");
  for (const auto& word : {"X", "", "1", "Z"}) {
    const auto r = box.run({word, "X.PZI"});
    expect_console(r, banner(), 0);
  }
}

TEST(Shell, ThirdArgumentIgnored) {
  Sandbox box;
  const auto r = box.run({"X", "A", "B", "C"});
  expect_console(r, banner(), 0);
}

TEST(Shell, Utf8AndNoColorOnRequest) {
  Sandbox box;
  const std::string expected_error = "\n\033[31mError:\033[37mファイルオープンができません。:NONE.PZI\n";
  const std::string opening = "NONE.PZI    をオープンします。\n";

  auto r = box.run({"I", "NONE"}, {{"KORVEX_CHARSET", "UTF-8"}});
  EXPECT_EQ(r.out, banner() + opening + expected_error);
  EXPECT_EQ(r.status, 1);

  r = box.run({"I", "NONE"}, {{"LANG", "ja_JP.utf8"}});
  EXPECT_EQ(r.out, banner() + opening + expected_error);

  r = box.run({"I", "NONE"}, {{"LANG", "ja_JP.utf8"}, {"LC_ALL", "C"}});
  expect_console(r, banner() + opening + expected_error, 1);

  r = box.run({"I", "NONE"}, {{"NO_COLOR", "1"}, {"KORVEX_CHARSET", "utf8"}});
  EXPECT_EQ(r.out, banner() + opening + "\nError:ファイルオープンができません。:NONE.PZI\n");

  r = box.run({}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(r.out, banner() + "\nusage : KORVEX {command} {Filename}\n" + kUsage.substr(kUsage.find("command L")));
}

TEST(Shell, FileNamesAreNotReencoded) {
  Sandbox box;
  const std::string name = "\x83\x65\x83\x58\x83\x67";  // Shift-JIS bytes in a file name
  const auto r = box.run({"I", name}, {{"KORVEX_CHARSET", "utf-8"}});
  EXPECT_NE(r.out.find(name + ".PZI"), std::string::npos);
}

}  // namespace
}  // namespace korvex::test
