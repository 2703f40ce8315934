#include "core/file_lookup.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/sandbox.h"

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

// The names tried, as the system writes paths: the entry, the system's
// separator, the name (a backslash on Windows, '/' elsewhere).
TEST(SearchCandidates, Order) {
  const std::string j(1, kPathSeparator);
  const std::vector<CandidateCase> cases = {
      {"SONG", std::nullopt, {"SONG.PZI"}},
      {"SONG.BAK", std::nullopt, {"SONG.BAK"}},
      {"SONG.", std::nullopt, {"SONG."}},
      {"SONG", "A:\\X;B:\\Y", {"SONG.PZI", "A:\\X" + j + "SONG.PZI", "B:\\Y" + j + "SONG.PZI"}},
      {"SONG", "A:\\X;", {"SONG.PZI", "A:\\X" + j + "SONG.PZI", j + "SONG.PZI"}},
      {"SONG", "dir\\", {"SONG.PZI", "dir\\" + j + "SONG.PZI"}},
      {"sub\\SONG", " d", {"sub\\SONG.PZI", " d" + j + "sub\\SONG.PZI"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search_candidates(c.name, c.search_path, ".PZI"), c.expected) << c.name;
  }
}

// A run reads each folder once for the case-insensitive match and notes a
// missing folder once: what it found then holds for the rest of the run.
TEST(DirectoryCache, EachFolderReadOnce) {
  test::Sandbox box;
  box.write("d/song.pzi", "b");
  box.write("d/Song.PZI", "a");
  DirectoryCache cache;
  const std::string dir = (box.path() / "d").string();
  EXPECT_EQ(cache.case_variant(dir, "SONG.PZI"), "Song.PZI");  // the first in byte order
  box.write("d/LATE.PZI", "c");
  EXPECT_EQ(cache.case_variant(dir, "late.pzi"), std::nullopt);
  EXPECT_FALSE(File::open_read(dir + "/nope/X.PZI", &cache));
  EXPECT_TRUE(cache.known_missing(dir + "/nope/Y.PZI"));
  EXPECT_FALSE(cache.known_missing(dir + "/SONG.PZI"));
  auto file = File::open_read(dir + "/SONG.PZI", &cache);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size_at_open(), 1u);
}

// A search path of a thousand folders that do not exist, for every sample
// of a link: each is found missing once, not once per sample.
TEST(OpenWithSearch, MissingFoldersCostOnce) {
  test::Sandbox box;
  std::string path;
  for (int i = 0; i < 1000; ++i) path += (box.path() / ("gone" + std::to_string(i))).string() + ";";
  path += (box.path() / "far").string();
  box.write("far/S.PC8", "x");
  test::set_env("KORVEX_TEST_FPD", path);
  DirectoryCache cache;
  ASSERT_TRUE(open_with_search("S.PC8", "KORVEX_TEST_FPD", ".FPV", &cache).file);
  // After the first look-up every missing folder is known to be missing,
  // so the others ask the system nothing of them.
  for (int i = 0; i < 1000; i += 111) {
    EXPECT_TRUE(cache.known_missing((box.path() / ("gone" + std::to_string(i)) / "S.PC8").string())) << i;
  }
  for (int k = 0; k < 255; ++k) EXPECT_TRUE(open_with_search("S.PC8", "KORVEX_TEST_FPD", ".FPV", &cache).file);
  test::set_env("KORVEX_TEST_FPD", "");
}

}  // namespace
}  // namespace korvex
