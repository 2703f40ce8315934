// Outputs whole or absent: the temporary beside the target, the commit by
// rename, and the targets that are refused.
#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace korvex {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(OutputFile, TargetChangesOnlyAtTheCommit) {
  test::Sandbox box;
  box.write("OUT.PZI", "older");
  const std::string target = (box.path() / "OUT.PZI").string();
  {
    auto out = OutputFile::create(target);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->file().write(bytes_of("newer bytes")));
    EXPECT_EQ(box.read("OUT.PZI"), "older");
    EXPECT_EQ(box.files().size(), 2u);  // the hidden temporary beside it
    EXPECT_TRUE(out->commit());
  }
  EXPECT_EQ(box.files(), (std::map<std::string, std::string>{{"OUT.PZI", "newer bytes"}}));
  {
    auto out = OutputFile::create(target);
    ASSERT_TRUE(out->file().write(bytes_of("never committed")));
  }
  EXPECT_EQ(box.files(), (std::map<std::string, std::string>{{"OUT.PZI", "newer bytes"}}));
}

// The rename is the commit: when it fails (the target became a folder that
// holds a file meanwhile), the commit says so and leaves nothing behind.
TEST(OutputFile, FailedRenameIsAFailedCommit) {
  test::Sandbox box;
  auto out = OutputFile::create((box.path() / "OUT.PZI").string());
  ASSERT_TRUE(out && out->file().write(bytes_of("new")));
  box.write("OUT.PZI/KEEP", "keep");
  EXPECT_FALSE(out->commit());
  EXPECT_EQ(box.files(), (std::map<std::string, std::string>{{"OUT.PZI/KEEP", "keep"}}));
}

TEST(OutputFile, PermissionsKeptSymlinkReplacedOthersRefused) {
  test::Sandbox box;
  box.write("RO.PC8", "x");
  ASSERT_EQ(::chmod((box.path() / "RO.PC8").c_str(), 0640), 0);
  auto out = OutputFile::create((box.path() / "RO.PC8").string());
  ASSERT_TRUE(out && out->commit());
  struct stat st {};
  ASSERT_EQ(::stat((box.path() / "RO.PC8").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  box.write("elsewhere/KEEP", "keep");
  std::filesystem::create_symlink(box.path() / "elsewhere/KEEP", box.path() / "LINK.PC8");
  auto replacing = OutputFile::create((box.path() / "LINK.PC8").string());
  ASSERT_TRUE(replacing && replacing->file().write(bytes_of("new")) && replacing->commit());
  EXPECT_FALSE(std::filesystem::is_symlink(box.path() / "LINK.PC8"));
  EXPECT_EQ(box.read("LINK.PC8"), "new");
  EXPECT_EQ(box.read("elsewhere/KEEP"), "keep");

  box.mkdir("DIR.PZI");
  ASSERT_EQ(::mkfifo((box.path() / "FIFO.PZI").c_str(), 0644), 0);
  EXPECT_FALSE(OutputFile::create((box.path() / "DIR.PZI").string()));
  EXPECT_FALSE(OutputFile::create((box.path() / "FIFO.PZI").string()));
  EXPECT_FALSE(OutputFile::create("/dev/null"));
  EXPECT_FALSE(OutputFile::create((box.path() / "NO/SUCH/DIR.PZI").string()));
}

}  // namespace
}  // namespace korvex
