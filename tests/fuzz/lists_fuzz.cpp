// The list grammars: an input read as an .LFI list and as an .LZI list,
// through the line reader and the number parser.
#include "fuzz/fuzz_support.h"
#include "lists/lfi_list.h"
#include "lists/lzi_list.h"
#include "core/text_line.h"
#include "platform/file.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvex;
  const auto text = fuzz::as_text(data, size);
  fuzz::write_file("LIST", text);
  {
    auto file = File::open_read((fuzz::scratch_dir() / "LIST").string());
    FileReader reader(*file);
    while (parse_lfi_line(reader).result != LfiLine::End) {
    }
  }
  {
    auto file = File::open_read((fuzz::scratch_dir() / "LIST").string());
    FileReader reader(*file);
    ToneUsedTable used{};
    std::string name;
    try {
      while (!parse_lzi_line(reader, name, used).end) {
      }
    } catch (const FatalError&) {
    }
  }
  (void)parse_number(text);
  return 0;
}
