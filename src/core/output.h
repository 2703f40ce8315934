// The outputs of a run, whole or absent: each is written under a temporary
// name and committed onto its own name at the end (platform/output_file.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/run.h"
#include "platform/output_file.h"

namespace korvex {

class Output {
 public:
  // Starts the output `name`. A name that designates a file this run has
  // read or written ends with ERR_SAME_FILE; one that cannot be made (a
  // directory, a FIFO, a device, a folder that cannot be written) with
  // ERR_OPEN; both name it.
  Output(Run& run, std::string_view name);

  File& file() { return out_.file(); }
  // Puts the finished file in place; ERR_WRITE when that fails.
  void commit();

 private:
  static OutputFile start(Run& run, std::string_view name);

  Run& run_;
  std::string name_;
  OutputFile out_;
};

}  // namespace korvex
