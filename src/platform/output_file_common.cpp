// The parts of OutputFile that are the same on every system.
#include <utility>

#include "platform/output_file.h"

namespace korvex {

OutputFile::OutputFile(File file, std::string temporary, std::string target, int slot)
    : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)), slot_(slot) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      slot_(std::exchange(other.slot_, -1)),
      replaced_(other.replaced_) {}

OutputFile::~OutputFile() { discard(); }

}  // namespace korvex
