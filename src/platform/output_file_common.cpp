// The parts of OutputFile that are the same on every system.
#include "platform/output_file.h"

#include <utility>

#include "platform/in_flight.h"

namespace korvex {

OutputFile::OutputFile(File file, std::string temporary, std::string target, int slot)
    : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)), slot_(slot) {}

// Emptying the source's temporary_ makes its destructor's discard return at once; otherwise it
// would unlink the file this object now owns.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      slot_(std::exchange(other.slot_, -1)),
      replaced_(other.replaced_),
      cache_(other.cache_),
      mode_(other.mode_),
      owner_(other.owner_),
      access_acl_(std::move(other.access_acl_)) {}

OutputFile::~OutputFile() { discard(); }

// Call this only after the unlink or rename: with temporary_ empty, discard does nothing more.
void OutputFile::forget_temporary() {
  unregister_in_flight(slot_);
  temporary_.clear();
  slot_ = -1;
}

}  // namespace korvex
