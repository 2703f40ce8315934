// The list grammars: an input started as a list file is (a UTF-8 or UTF-16
// byte order mark, the refusal of NUL bytes), then read as an .LFI list and
// as an .LZI list, through the line reader and the number parser.
#include "fuzz/fuzz_support.h"
#include "lists/lfi_list.h"
#include "lists/lzi_list.h"
#include "core/text_line.h"
#include "platform/file.h"
#include "core/errors.h"

namespace {

using namespace korvex;

// Reads the input as the link opens a list; a refusal (no text, a broken
// UTF-16 character) is a normal outcome.
template <typename Read>
void read_list(Read read) {
  auto file = File::open_read((fuzz::scratch_dir() / "LIST").string());
  try {
    const TextEncoding encoding = start_text_file(*file);
    FileReader reader(*file, encoding);
    read(reader);
  } catch (const FatalError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  fuzz::write_file("LIST", text);
  read_list([](FileReader& reader) {
    while (parse_lfi_line(reader).result != LfiLine::End) {
    }
  });
  read_list([](FileReader& reader) {
    ToneUsedTable used{};
    std::string name;
    while (!parse_lzi_line(reader, name, used).end) {
    }
  });
  (void)parse_number(text);
  return 0;
}
