#include "core/text_line.h"

#include <gtest/gtest.h>

#include "support/byte_file.h"

namespace korvex {
namespace {

struct LineCase {
  std::string input;
  std::size_t limit;
  std::vector<std::pair<std::string, bool>> lines;  // text, end-of-file result
};

TEST(ReadTextLine, Rules) {
  const std::string hundred = std::string(80, 'a') + "X" + std::string(19, 'b');
  // A last line without a newline still returns false; only a call that finds nothing left returns
  // true. A CR is dropped without counting towards the limit, and 0x1A and NUL end a line as a
  // newline does.
  const std::vector<LineCase> cases = {
      {"abc\r\ndef", 80, {{"abc", false}, {"def", false}, {"", true}}},
      {"\n\r\n", 80, {{"", false}, {"", false}, {"", true}}},
      {"", 80, {{"", true}, {"", true}}},
      {"A\rB\n", 80, {{"AB", false}, {"", true}}},
      {"FSPPXab", 4, {{"FSPP", false}, {"ab", false}}},  // the fifth byte is lost
      {"F\rSPP", 4, {{"FSPP", false}, {"", true}}},
      {"abcd\r\n", 4, {{"abcd", false}, {"", false}, {"", true}}},  // the CR is the lost byte
      {hundred, 80, {{std::string(80, 'a'), false}, {std::string(19, 'b'), false}, {"", true}}},
      {"ab\x1A" "cd\n", 80, {{"ab", false}, {"cd", false}, {"", true}}},
      {std::string("ab\0cd", 5), 80, {{"ab", false}, {"cd", false}}},
  };
  for (const auto& c : cases) {
    test::ByteFile f(c.input);
    FileReader reader(f.file());
    for (const auto& [text, at_end] : c.lines) {
      // Old text in the string must be replaced, even by an empty line at the end of the file.
      std::string line = "junk";
      EXPECT_EQ(read_text_line(reader, line, c.limit), at_end) << c.input;
      EXPECT_EQ(line, text) << c.input;
    }
  }
}

// A list's line keeps its first kLongestListLine characters and skips the
// rest, however long: a megabyte line costs what a short one does, and the
// next line reads as it stands.
TEST(ReadListLine, LongLinesCostNoMore) {
  const std::string first(kLongestListLine, 'a');
  const std::string input = "#" + std::string(80, 'n') + "\r\n" + first + std::string(1 << 20, 'b') + "\r\n#NEXT\n";
  test::ByteFile f(input);
  FileReader reader(f.file());
  std::string line;
  EXPECT_FALSE(read_list_line(reader, line));
  EXPECT_EQ(line, "#" + std::string(80, 'n'));
  EXPECT_FALSE(read_list_line(reader, line));
  EXPECT_EQ(line, first);
  EXPECT_LE(line.capacity(), 2 * kLongestListLine);
  EXPECT_FALSE(read_list_line(reader, line));
  EXPECT_EQ(line, "#NEXT");
  EXPECT_TRUE(read_list_line(reader, line));
}

TEST(ParseNumber, DecimalAndHexadecimal) {
  // Decimal wraps, so -5 gives 2^32 - 5, whereas hexadecimal clamps to 0xFFFFFFFF above and to 0
  // below.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"123", 123},
      {"  -5", 0xFFFFFFFB},
      {"+7x", 7},
      {"", 0},
      {"abc", 0},
      {"4294967297", 1},  // modulo 2^32
      {"\t\n12", 12},
      {"$1F", 31},
      {"$1f", 31},
      {"$0x1F", 31},
      {"$ 10", 16},
      {"$+10", 16},
      {"$-10", 0},
      {"$123456789", 0xFFFFFFFF},
      {"$10000000000000005", 0xFFFFFFFF},  // saturates, however many digits follow
      {"$FFFFFFFF", 0xFFFFFFFF},
      {"$G", 0},
      {"$0xG", 0},
      {" $10", 0},  // the dollar sign counts only as the very first character
      {"-$10", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_number(text), value) << text;
}

}  // namespace
}  // namespace korvex
