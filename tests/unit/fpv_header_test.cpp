/*
 * Checks both directions of the FPV header: build_fpv_header must give exact bytes for a tone, and
 * read_sample_header must turn a file, raw or with a header, into a ToneEntry. Each table case
 * gets its own StringConsole, so the warnings are compared along with the result. The two
 * directions are not mirror images: the builder stores a loop end, whereas the reader ends a loop
 * where the data ends.
 */
#include "formats/fpv_header.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "formats/sample_table.h"
#include "platform/console.h"
#include "support/byte_file.h"
#include "support/fatal.h"
#include "support/fixtures.h"

namespace korvex {
namespace {

// Plain text without escapes, so it is compared with consoles made with colour off and UTF-8.
std::string warning(std::string_view text) { return "Warning:" + std::string(text) + "\n"; }

struct BuildCase {
  ToneEntry tone;
  // Two little-endian pairs, loop end then loop start; then 0, the rate code, two zeros, the loop
  // flag (0x01 for no loop, else 0xFF) and 0xFF. Without a loop the first pair holds the low 16
  // bits of the size: 70000 - 65536 = 4464 = 0x1170, so 0x70, 0x11. A loop that lacks only its
  // start still gets the flag 0xFF.
  std::vector<std::uint8_t> bytes_6_to_15;
  // Set where the builder has no code for the rate and falls back to code 3, that of 16540; 0,
  // 4130 and 16000 do so.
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
    StringConsole console(ConsoleOptions{Charset::Utf8, false});
    std::vector<std::uint8_t> h(kFpvHeaderBytes, 0);
    build_fpv_header(h, c.tone, console);
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 6, h.begin() + 16), c.bytes_6_to_15) << c.tone.rate;
    EXPECT_EQ(console.output(), c.rate_warning ? warning(msg::kFpvRateUnsupported) : "") << c.tone.rate;
    // The explicit length keeps the two zeros, which a plain literal would lose. They fill bytes 4
    // and 5, where the reader looks for the top.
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
  std::vector<std::uint8_t> a(kFpvHeaderBytes), b(kFpvHeaderBytes);
  build_fpv_header(a, {0, 99, 1, 2, 8270}, console);
  build_fpv_header(b, {12345, 99, 1, 2, 8270}, console);
  EXPECT_EQ(a, b);
}

struct ReadCase {
  std::string file;
  // Decides the rate of a raw file only: 16540 for 0, 16000 for 1. An FPV file's own rate code
  // wins over it.
  std::uint8_t list_kind;
  ToneEntry expected;
  std::string console;
};

TEST(ReadSampleHeader, RawAndFpv) {
  using test::fpv_file;
  constexpr auto PN = PcmForm::PN;
  const std::string data(5000, '\x11');
  // Sizes of FPV files leave out the 256 header bytes. CRs are skipped only while the signature is
  // matched; the fields stay at their offsets in the file, so CRs there are read as values
  // (0x0D0D). Only the loop flag 0x01 means no loop.
  const std::vector<ReadCase> cases = {
      {std::string(1000, 'x'), 0, {0, 1000, kNoLoop, kNoLoop, 16540, PN}, ""},
      {std::string(1000, 'x'), 1, {0, 1000, kNoLoop, kNoLoop, 16000, PN}, ""},
      {"abc", 0, {0, 3, kNoLoop, kNoLoop, 16540, PN}, ""},
      {fpv_file(data, 0, 16, 2, 0xFF), 0, {0, 5000, 16, 5000, 22050, PN}, ""},
      {fpv_file(data, 0, 16, 2, 0x01), 1, {0, 5000, kNoLoop, kNoLoop, 22050, PN}, ""},
      {fpv_file(data, 0, 16, 2, 0x00), 0, {0, 5000, 16, 5000, 22050, PN}, ""},
      {fpv_file(data, 0, 16, 2, 0x02), 0, {0, 5000, 16, 5000, 22050, PN}, ""},
      {fpv_file(data, 16, 0, 7, 0xFF), 0, {16, 5000, 0, 5000, 4130, PN}, ""},
      {fpv_file("", 0, 0, 0, 0xFF), 0, {0, 0, 0, 0, 44100, PN}, ""},
      {fpv_file(data, 0, 0, 8, 0xFF), 0, {0, 5000, 0, 5000, 16540, PN}, warning(std::string(msg::kFpvRateCodeUnknown) + ":S")},
      {"F\rSPP" + std::string(251, '\0') + "ab", 0, {0x50, 2, 0, 2, 44100, PN}, ""},  // CR skipped; byte 4 is P
      {std::string("FS\0PP", 5) + std::string(300, 'z'), 0, {0, 305, kNoLoop, kNoLoop, 16540, PN}, ""},
      // CRs past the bytes read at first: the signature test reads on.
      {std::string(1, 'F').append(100, '\r') + "SPP" + std::string(252, '\0') + "a", 0, {0x0D0D, 101, 0x0D0D, 101, 16540, PN},
       warning(std::string(msg::kFpvRateCodeUnknown) + ":S")},
      {std::string("FSP").append(100, '\r'), 0, {0, 103, kNoLoop, kNoLoop, 16540, PN}, ""},
  };
  for (const auto& c : cases) {
    test::ByteFile f(c.file);
    StringConsole console(ConsoleOptions{Charset::Utf8, false});
    std::vector<std::uint8_t> buffer(4096);
    EXPECT_EQ(read_sample_header(f.file(), "S", c.list_kind, buffer, console), c.expected) << c.file.size();
    EXPECT_EQ(console.output(), c.console);
  }
}

// A file too short for the signature is raw data, but once "FSPP" has matched, all 256 header
// bytes must be there: 255 fail. 300 CRs leave nothing after the skipping and fail as the empty
// file does.
TEST(ReadSampleHeader, EmptyOrCutShortFpvIsAReadError) {
  for (const std::string& file : {std::string(), std::string("FSPP"), test::fpv_file("", 0, 0, 3, 1).substr(0, 255),
                                  std::string(300, '\r')}) {
    test::ByteFile f(file);
    StringConsole console;
    std::vector<std::uint8_t> buffer(4096);
    const auto error = test::fatal_error_of([&] { read_sample_header(f.file(), "S", 0, buffer, console); });
    ASSERT_TRUE(error) << "accepted " << file.size() << " bytes";
    EXPECT_EQ(error->code, ERR_READ);
    EXPECT_EQ(error->detail.value, "S");
  }
}

}  // namespace
}  // namespace korvex
