// The bash completion: the command words, and after each word the files it
// reads.
#include <fstream>

#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace korvex::test {
namespace {

// What the completion offers for `words` (the last one being completed).
std::string complete(const Sandbox& box, const std::string& words) {
  const std::string script = std::string("source '") + KORVEX_SOURCE_DIR + "/packaging/korvex.bash-completion'\n" +
                             // (compopt outside completion: says "nospace" where it is asked.)
                             "compopt() { [[ \"$*\" == '-o nospace' ]] && echo nospace; return 0; }\n" +
                             "COMP_WORDS=(korvex " + words + ")\n" + "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n" +
                             "_korvex\nprintf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
  const std::filesystem::path file = box.path().parent_path() / (box.path().filename().string() + ".sh");
  std::ofstream(file) << script;
  const auto out = box.run_shell("bash '" + file.string() + "'").out;
  std::filesystem::remove(file);
  return out;
}

TEST(Completion, WordsAndTheFilesEachReads) {
  Sandbox box;
  for (const auto& name : {"A.LFI", "b.lzi", "C.PZI", "d.pzi", "E.P86", "F.PC8", "G.TXT"}) box.write(name, "x");
  box.mkdir("sub");
  struct Case {
    std::string words, offered;
  };
  const std::vector<Case> cases = {
      {"''", "C\nCZ\nI\nIA\nIH\nIP\nIQ\nIZ\nL\nLA\nLP\nLQ\nU\nUF\nUW\n"},
      {"U", "U\nUF\nUW\n"},
      {"l", "l\nla\nlp\nlq\n"},
      {"iZ", "iz\n"},
      {"L ''", "A.LFI\nb.lzi\nsub\n"},
      {"lp ''", "A.LFI\nb.lzi\nsub\n"},
      {"IZ ''", "C.PZI\nd.pzi\nsub\n"},
      {"UF ''", "C.PZI\nd.pzi\nsub\n"},
      {"C ''", "E.P86\nsub\n"},
      {"CZ ''", "C.PZI\nd.pzi\nsub\n"},
      {"X ''", "\n"},
      {"L S --", "--autoloop\n--crossfade=\n--dither\n--help\n--normalize\n--trim\n--version\n"},
      {"LP --n", "--normalize\n"},
      {"I S --", "--help\n--json\n--version\n"},
      {"U S --", "--help\n--version\n"},
      {"--", "--help\n--version\n"},
      {"--v", "--version\n"},
      // An option that takes a value goes on without a space.
      {"L S --cr", "nospace\n--crossfade=\n"},
      // The file before or after the options.
      {"L --trim ''", "A.LFI\nb.lzi\nsub\n"},
      {"L --trim --autoloop ''", "A.LFI\nb.lzi\nsub\n"},
      {"L --trim S ''", "\n"},
      {"L S --trim --", "--autoloop\n--crossfade=\n--dither\n--help\n--normalize\n--trim\n--version\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(complete(box, c.words), c.offered) << c.words;
}

}  // namespace
}  // namespace korvex::test
