// Whole runs: the input becomes the file that a command reads (a bank, a
// list, or a sample named by a fixed list), and every command runs on it
// in-process in a private scratch directory. A fatal error is a normal
// outcome.
//
// Lists made from the input keep a fixed bank line, and their separators
// are turned into harmless characters, so no name can reach outside the
// scratch directory.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "cli/cli.h"

namespace {

void run(std::initializer_list<std::string> words) {
  korvex::StringConsole console;
  const std::vector<std::string> arguments(words);
  (void)korvex::korvex_main(arguments, console);
}

std::string confined(std::string_view text, char slash) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '/', slash);
  std::replace(out.begin(), out.end(), '\\', '_');
  return out;
}

void write_fixed_samples() {
  korvex::fuzz::write_file("S.PC8", std::string(64, '\x10'));
  std::string fpv(256, '\xFF');
  fpv.replace(0, 4, "FSPP");
  korvex::fuzz::write_file("S.FPV", fpv + std::string(40, '\x20'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvex::fuzz::write_file;
  const auto input = korvex::fuzz::as_text(data, size);
  korvex::fuzz::clear_scratch();

  write_file("IN.PZI", input);
  for (const auto& word : {"I", "IA", "IP", "IQ", "IZ", "IH", "U", "UF", "UW", "CZ"}) run({word, "IN"});
  run({"I", "IN", "--json"});
  write_file("IN.P86", input);
  run({"C", "IN"});

  korvex::fuzz::clear_scratch();
  write_fixed_samples();
  write_file("A.LFI", "#OUT\n" + confined(input, '_'));
  run({"LA", "A"});
  write_file("B.LZI", "OUT\n" + confined(input, '-'));
  run({"LP", "B"});

  // The list rates resample an input that is audio. They are low, so that
  // a file that says it runs at 1 Hz grows at most a few hundred times (a
  // rate of 22050 would make a 4 KiB input a tone of tens of megabytes:
  // right, but far slower than a fuzzing run can wait for).
  write_file("IN.SMP", input);
  write_file("C.LFI", "#OUTC\n#IN.SMP\n#S.FPV,8000\n#IN.SMP,,1,2\n#IN.SMP,110\n");
  run({"LQ", "C"});
  run({"L", "C", "--normalize", "--dither", "--trim"});
  write_file("D.LZI", "OUTD\n5= /PN IN.SMP\n2= /L1 2 IN.SMP\n");
  run({"L", "D"});
  // Named as audio, which the name rules of the link look at.
  write_file("IN.WAV", input);
  write_file("IN.MP3", input);
  write_file("E.LFI", "#OUTE\n#IN.WAV\n#IN.MP3,8000\n#IN.WAV,300,3,9\n");
  run({"LA", "E"});
  run({"L", "E", "--trim"});
  return 0;
}
