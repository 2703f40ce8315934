#include "core/file_lookup.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

struct SplitCase {
  std::string path, drive, directory, name, extension;
  bool has_extension;
};

TEST(SplitPath, Components) {
  const std::vector<SplitCase> cases = {
      {"SONG", "", "", "SONG", "", false},
      {"SONG.PZI", "", "", "SONG", ".PZI", true},
      {"SONG.", "", "", "SONG", ".", true},
      {"  SONG.BAK", "", "", "SONG", ".BAK", true},
      {"A:NAME.X", "A:", "", "NAME", ".X", true},
      {"C:\\BANKS\\DEMO", "C:", "\\BANKS\\", "DEMO", "", false},
      {"sub/dir.d/file", "", "sub/dir.d/", "file", "", false},
      {"..", "", "", "..", "", false},
      {"a\\.", "", "a\\", ".", "", false},
      {"LONGERNAME.EXTRA", "", "", "LONGERNA", ".EXT", true},
      {"A.B.C", "", "", "A.B", ".C", true},
  };
  for (const auto& c : cases) {
    const PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
    EXPECT_EQ(p.has_extension, c.has_extension) << c.path;
  }
}

TEST(DisplayName, NeverHoldsADirectory) {
  EXPECT_EQ(display_name("A:\\X\\song.PZI"), "song.PZI");
  EXPECT_EQ(display_name("sub/VERYLONGNAME.PC8"), "VERYLONG.PC8");
}

struct CandidateCase {
  std::string name;
  std::optional<std::string> search_path;
  std::vector<std::string> expected;
};

TEST(SearchCandidates, Order) {
  const std::vector<CandidateCase> cases = {
      {"SONG", std::nullopt, {"SONG.PZI"}},
      {"SONG.BAK", std::nullopt, {"SONG.BAK"}},
      {"SONG.", std::nullopt, {"SONG."}},
      {"SONG", "A:\\X;B:\\Y", {"SONG.PZI", "A:\\X\\SONG.PZI", "B:\\Y\\SONG.PZI"}},
      {"SONG", "A:\\X;", {"SONG.PZI", "A:\\X\\SONG.PZI", "\\SONG.PZI"}},
      {"SONG", "dir\\", {"SONG.PZI", "dir\\\\SONG.PZI"}},
      {"sub\\SONG", " d", {"sub\\SONG.PZI", " d\\sub\\SONG.PZI"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search_candidates(c.name, c.search_path, ".PZI"), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvex
