// What a reader appends to an output for a sample, as a link's second pass
// appends it to the bank: the bytes as they reach the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "formats/sample_table.h"
#include "platform/output_file.h"
#include "support/fatal.h"
#include "support/sandbox.h"

namespace korvex::test {

struct Appended {
  std::string bytes;  // unflipped; up to the failure when there is one
  std::optional<FatalError> error;
};

// The `size` PCM bytes of `sample`, through a stage of one page so that a
// longer sample takes several blocks.
inline Appended appended_pcm(const SampleReader& reader, SampleFile& sample, std::uint32_t size,
                             std::span<std::uint8_t> buffer) {
  Sandbox box;
  auto out = OutputFile::create((box.path() / "out").string());
  std::vector<std::uint8_t> stage(kPageBytes);
  BlockWriter writer(out->file(), stage);
  Appended appended;
  appended.error = fatal_error_of([&] { reader.append_pcm(sample, size, false, buffer, writer); });
  writer.finish();
  EXPECT_TRUE(out->commit());
  appended.bytes = box.read("out");
  return appended;
}

}  // namespace korvex::test
