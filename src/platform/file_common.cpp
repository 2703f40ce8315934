// The parts of File and its helpers that are the same on every system.
#include "platform/file.h"

#include <utility>

namespace korvex {

bool DirectoryCache::known_missing(std::string_view path) const {
  if (missing_.empty()) return false;
  for (std::size_t end = path.find_first_of("/\\", 1); end != std::string_view::npos;
       end = path.find_first_of("/\\", end + 1)) {
    if (missing_.find(path.substr(0, end)) != missing_.end()) return true;
  }
  return missing_.find(path) != missing_.end();
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      id_(other.id_),
      size_at_open_(other.size_at_open_),
      label_(std::move(other.label_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
    id_ = other.id_;
    size_at_open_ = other.size_at_open_;
    label_ = std::move(other.label_);
  }
  return *this;
}

File::~File() { close(); }

bool FileReader::refill() {
  if (failed_) return false;
  const auto n = file_.read(buffer_);
  if (!n) failed_ = true;
  pos_ = 0;
  len_ = n.value_or(0);
  return len_ > 0;
}

}  // namespace korvex
