#include "formats/fpv_header.h"

#include <gtest/gtest.h>

#include "formats/bytes.h"
#include "platform/console.h"
#include "shell/errors.h"
#include "shell/messages.h"
#include "support/byte_file.h"
#include "support/fixtures.h"

namespace korvex {
namespace {

std::vector<std::uint8_t> slot_of(const ToneEntry& e) {
  std::vector<std::uint8_t> header(2400, 0);
  put_tone_entry(header, 0, e);
  return {header.begin() + 32, header.begin() + 50};
}

std::string warning(std::string_view text) { return "\033[33mWarning:\033[37m" + std::string(text) + "\n"; }

struct BuildCase {
  ToneEntry tone;
  std::vector<std::uint8_t> bytes_6_to_15;
  bool rate_warning;
};

TEST(BuildFpvHeader, Fields) {
  const std::vector<BuildCase> cases = {
      {{0, 5000, 0x100, 0x2000, 16540}, {0x00, 0x20, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF}, false},
      {{0, 70000, kNoLoop, kNoLoop, 44100}, {0x70, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF}, false},
      {{0, 10, kNoLoop, 0x300, 22050}, {0x00, 0x03, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF}, false},
      {{0, 10, 1, 2, 5510}, {0x02, 0x00, 0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 0xFF}, false},
      {{0, 10, 1, 2, 4130}, {0x02, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF}, true},
      {{0, 10, 1, 2, 16000}, {0x02, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF}, true},
      {{0, 10, 1, 2, 0}, {0x02, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF}, true},
  };
  for (const auto& c : cases) {
    StringConsole console(ConsoleOptions{Charset::Utf8, true});
    std::vector<std::uint8_t> h(272, 0);
    build_fpv_header(h, slot_of(c.tone), console);
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 6, h.begin() + 16), c.bytes_6_to_15) << c.tone.rate;
    EXPECT_EQ(console.output(), c.rate_warning ? warning(msg::kFpvRateUnsupported) : "") << c.tone.rate;
    EXPECT_EQ(std::string(h.begin(), h.begin() + 6), std::string("FSPP\0\0", 6));
    const std::vector<std::uint8_t> block = {0x7F, 0x5F, 0, 0, 0, 0, 0, 0x55};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 16 + 8 * k, h.begin() + 24 + 8 * k), block);
    }
    EXPECT_TRUE(std::all_of(h.begin() + 48, h.begin() + 256, [](auto b) { return b == 0xFF; }));
  }
}

TEST(BuildFpvHeader, TopIsNotUsed) {
  StringConsole console;
  std::vector<std::uint8_t> a(272), b(272);
  build_fpv_header(a, slot_of({0, 99, 1, 2, 8270}), console);
  build_fpv_header(b, slot_of({12345, 99, 1, 2, 8270}), console);
  EXPECT_EQ(a, b);
}

struct ReadCase {
  std::string file;
  std::uint8_t list_kind;
  ToneEntry expected;
  std::string console;
};

TEST(ReadSampleHeader, RawAndFpv) {
  using test::fpv_file;
  const std::string data(5000, '\x11');
  const std::vector<ReadCase> cases = {
      {std::string(1000, 'x'), 0, {0, 1000, kNoLoop, kNoLoop, 16540}, ""},
      {std::string(1000, 'x'), 1, {0, 1000, kNoLoop, kNoLoop, 16000}, ""},
      {"abc", 0, {0, 3, kNoLoop, kNoLoop, 16540}, ""},
      {fpv_file(data, 0, 16, 2, 0xFF), 0, {0, 5000, 16, 5000, 22050}, ""},
      {fpv_file(data, 0, 16, 2, 0x01), 1, {0, 5000, kNoLoop, kNoLoop, 22050}, ""},
      {fpv_file(data, 0, 16, 2, 0x00), 0, {0, 5000, 16, 5000, 22050}, ""},
      {fpv_file(data, 0, 16, 2, 0x02), 0, {0, 5000, 16, 5000, 22050}, ""},
      {fpv_file(data, 16, 0, 7, 0xFF), 0, {16, 5000, 0, 5000, 4130}, ""},
      {fpv_file("", 0, 0, 0, 0xFF), 0, {0, 0, 0, 0, 44100}, ""},
      {fpv_file(data, 0, 0, 8, 0xFF), 0, {0, 5000, 0, 5000, 16540}, warning(msg::kFpvRateCodeUnknown)},
      {"F\rSPP" + std::string(251, '\0') + "ab", 0, {0x50, 2, 0, 2, 44100}, ""},  // CR skipped; byte 4 is P
      {std::string("FS\0PP", 5) + std::string(300, 'z'), 0, {0, 305, kNoLoop, kNoLoop, 16540}, ""},
  };
  for (const auto& c : cases) {
    test::ByteFile f(c.file);
    StringConsole console(ConsoleOptions{Charset::Utf8, true});
    EXPECT_EQ(read_sample_header(f.file(), c.list_kind, console), c.expected) << c.file.size();
    EXPECT_EQ(console.output(), c.console);
  }
}

TEST(ReadSampleHeader, EmptyOrCutShortFpvIsAReadError) {
  for (const std::string& file : {std::string(), std::string("FSPP"), test::fpv_file("", 0, 0, 3, 1).substr(0, 255)}) {
    test::ByteFile f(file);
    StringConsole console;
    try {
      read_sample_header(f.file(), 0, console);
      ADD_FAILURE() << "accepted " << file.size() << " bytes";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, ERR_READ);
      EXPECT_EQ(e.detail.value, "");
    }
  }
}

}  // namespace
}  // namespace korvex
