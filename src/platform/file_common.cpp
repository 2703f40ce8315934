// The parts of File and its helpers that are the same on every system.
#include "platform/file.h"
#include "platform/characters.h"
#include "platform/env.h"

#include <utility>

namespace korvex {

const std::optional<std::string>& DirectoryCache::search_path(const std::string& name) {
  auto it = search_paths_.find(name);
  // An unset variable is stored as nullopt too, so the environment is asked once whichever way it
  // turns out. The reference handed back outlives later insertions, since an unordered_map never
  // moves its elements.
  if (it == search_paths_.end()) it = search_paths_.emplace(name, get_env(name)).first;
  return it->second;
}

bool DirectoryCache::known_missing(std::string_view path) const {
  if (missing_.empty()) return false;
  // The search starts at 1 so that a leading separator is not taken for the end of an empty folder
  // name.
  for (std::size_t end = next_separator(path, path.empty() ? 0 : 1); end != std::string_view::npos;
       end = next_separator(path, end + 1)) {
    if (missing_.find(path.substr(0, end)) != missing_.end()) return true;
  }
  return missing_.find(path) != missing_.end();
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      id_(other.id_),
      size_at_open_(other.size_at_open_),
      label_(std::move(other.label_)),
      write_error_(other.write_error_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Close what this object holds before its handle is overwritten, or that handle would be lost.
    close();
    handle_ = std::exchange(other.handle_, -1);
    id_ = other.id_;
    size_at_open_ = other.size_at_open_;
    label_ = std::move(other.label_);
    write_error_ = other.write_error_;
  }
  return *this;
}

File::~File() { close(); }

FileReader::FileReader(File& file, TextEncoding encoding) : file_(file) {
  if (encoding != TextEncoding::Bytes) utf16_.emplace(encoding == TextEncoding::Utf16BigEndian);
}

bool FileReader::refill() {
  pos_ = 0;
  len_ = 0;
  // A failure is final: each later get() comes back here and ends the input again.
  if (failed_ || invalid_text_) return false;
  if (!utf16_) {
    const auto n = file_.read(buffer_);
    if (!n) failed_ = true;
    len_ = n.value_or(0);
    return len_ > 0;
  }
  // A piece of UTF-16 grows at most by half as UTF-8.
  while (len_ == 0) {
    const auto n = file_.read(std::span(buffer_).first(buffer_.size() / 2));
    if (!n) {
      failed_ = true;
      return false;
    }
    if (*n == 0) {
      // Input that stops in the middle of a character counts as invalid text, not as a normal end.
      invalid_text_ = !utf16_->complete();
      return false;
    }
    decoded_.clear();
    if (!utf16_->decode(std::span(buffer_).first(*n), decoded_)) {
      invalid_text_ = true;
      return false;
    }
    // Decoding may have moved the string's storage, so the pointer is taken afresh for each piece.
    data_ = reinterpret_cast<const std::uint8_t*>(decoded_.data());
    len_ = decoded_.size();
  }
  return true;
}

}  // namespace korvex
