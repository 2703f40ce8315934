// Files in memory, for the fuzz build (platform/memory_files.h). Paths are
// keys: a backslash is a slash, and a name not found as spelled is matched
// without regard to ASCII case, the first variant in byte order winning,
// as on disk.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/characters.h"
#include "platform/memory_files.h"
#include "platform/output_file.h"

namespace korvex {
namespace {

// A node is shared by the store and the open handles, so its bytes outlive the removal of its name
// for as long as a handle is open on it.
struct Node {
  std::string bytes;
  std::uint64_t inode = 0;
};

// Each opening has a position of its own, while the bytes are common to all openings of the node.
struct OpenFile {
  std::shared_ptr<Node> node;
  std::uint64_t position = 0;
};

struct Store {
  std::map<std::string, std::shared_ptr<Node>> files;  // sorted: the first variant is the first in byte order
  std::vector<std::optional<OpenFile>> open;          // by handle
  std::uint64_t next_inode = 1;
};

Store& store() {
  static Store s;
  return s;
}

std::string key_of(std::string_view path) { return with_separators(path, '/'); }

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

// The key a reading look-up finds for `path`.
std::optional<std::string> find(const std::string& path) {
  // The whole key is compared, folders included. With "LIB/A.O" and "lib/a.o" stored, "Lib/a.o"
  // finds "LIB/A.O", because 'L' sorts before 'l'. The path must already have gone through key_of.
  const auto& files = store().files;
  if (files.count(path) != 0) return path;
  for (const auto& [key, node] : files) {
    if (equal_ignoring_case(key, path)) return key;
  }
  return std::nullopt;
}

// A handle is an index into the open table, and the first free slot is used again: with 0, 1 and 2
// open, closing 1 makes the next opening 1. A number kept after its close may therefore stand for
// another file.
std::intptr_t open_handle(std::shared_ptr<Node> node) {
  auto& open = store().open;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (!open[i]) {
      open[i] = OpenFile{std::move(node), 0};
      return static_cast<std::intptr_t>(i);
    }
  }
  open.push_back(OpenFile{std::move(node), 0});
  return static_cast<std::intptr_t>(open.size() - 1);
}

// The handle must be open; nothing is checked here. The reference must not be kept across
// open_handle, which may grow the vector and move its elements.
OpenFile& open_file(std::intptr_t handle) { return *store().open[static_cast<std::size_t>(handle)]; }

std::shared_ptr<Node> new_node(std::string bytes = {}) {
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  node->inode = store().next_inode++;
  return node;
}

// The device is the same for all nodes, so the inode alone tells files apart. Inodes count up from
// 1, so no node has the id of a default FileId.
FileId id_of(const Node& node) { return FileId{1, node.inode}; }

}  // namespace

namespace memory_files {

// A fresh node takes the name instead of the old bytes being changed: handles already open go on
// reading the old content, and the file's id is a new one.
void write(const std::string& path, std::string_view bytes) { store().files[key_of(path)] = new_node(std::string(bytes)); }

// Only the exact key is looked up here; letter case is not ignored.
std::optional<std::string> read(const std::string& path) {
  const auto it = store().files.find(key_of(path));
  if (it == store().files.end()) return std::nullopt;
  return it->second->bytes;
}

// Open handles keep their nodes, and inode numbers carry on from where they were.
void clear() { store().files.clear(); }

}  // namespace memory_files

std::string search_path_entry_join(std::string_view entry, std::string_view name) {
  return std::string(entry) + "\\" + std::string(name);
}

std::optional<std::string> output_path(std::string_view path, DirectoryCache*) {
  const std::string key = key_of(path);
  if (store().files.count(key) != 0) return key;
  std::optional<std::string> variant;
  for (const auto& [name, node] : store().files) {
    if (!equal_ignoring_case(name, key)) continue;
    // A second variant leaves the choice open. An exact spelling has already returned above, so
    // two names reaching this point are both mere variants.
    if (variant) return std::nullopt;
    variant = name;
  }
  return variant.value_or(key);
}

std::optional<std::string> DirectoryCache::case_variant(const std::string& dir, std::string_view name) {
  const auto found = find(dir.empty() ? std::string(name) : dir + "/" + std::string(name));
  if (!found) return std::nullopt;
  // Only the last component is returned: "LIB/A.O" has its last slash at 3 and gives "A.O"; a key
  // without a slash is returned whole.
  return found->substr(found->rfind('/') == std::string::npos ? 0 : found->rfind('/') + 1);
}

DirectoryCache::Variants DirectoryCache::variants(const std::string&, std::string_view) { return {}; }

void DirectoryCache::note_created(const std::string&, std::string_view) {}

std::optional<File> File::open_read(std::string_view path, DirectoryCache*) {
  const auto key = find(key_of(path));
  if (!key) return std::nullopt;
  const auto node = store().files.at(*key);
  File file(open_handle(node), id_of(*node), node->bytes.size());
  // The label is the path as asked for, not the key that matched.
  file.set_label(std::string(path));
  return file;
}

std::optional<File> File::adopt(std::intptr_t) { return std::nullopt; }

std::optional<FileId> File::existing_output(std::string_view path, DirectoryCache*) {
  const auto key = output_path(path);
  // An ambiguous name gives nullopt just as a missing file does.
  if (!key || store().files.count(*key) == 0) return std::nullopt;
  return id_of(*store().files.at(*key));
}

std::optional<File> File::open_existing_output(std::string_view path, DirectoryCache*) {
  const auto key = output_path(path);
  if (!key || store().files.count(*key) == 0) return std::nullopt;
  const auto node = store().files.at(*key);
  return File(open_handle(node), id_of(*node), node->bytes.size());
}

std::optional<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  OpenFile& f = open_file(handle_);
  const std::string& bytes = f.node->bytes;
  // This also keeps the subtraction below from wrapping when a seek has gone past the end.
  if (f.position >= bytes.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes.size() - f.position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(f.position), n, buffer.begin());
  f.position += n;
  return n;
}

std::optional<std::size_t> File::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const std::string& bytes = open_file(handle_).node->bytes;
  if (offset >= bytes.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes.size() - offset);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
  return n;
}

bool File::write(std::span<const std::uint8_t> data) {
  OpenFile& f = open_file(handle_);
  std::string& bytes = f.node->bytes;
  // A seek may have gone past the end; the gap is filled with zero bytes. This has to come first,
  // because replace throws when its start lies beyond the string.
  if (bytes.size() < f.position) bytes.resize(f.position);
  // Overwrites what overlaps and appends the rest: with 10 bytes, position 8 and 5 bytes of data,
  // 2 are replaced by 5, and the size and position both become 13.
  bytes.replace(f.position, std::min<std::uint64_t>(data.size(), bytes.size() - f.position),
                reinterpret_cast<const char*>(data.data()), data.size());
  f.position += data.size();
  return true;
}

bool File::has_room(std::uint64_t) const { return true; }

bool File::seek(std::uint64_t offset) {
  open_file(handle_).position = offset;
  return true;
}

std::optional<std::uint64_t> File::position() const { return open_file(handle_).position; }

std::optional<std::uint64_t> File::size() const { return open_file(handle_).node->bytes.size(); }

bool File::close() {
  if (handle_ < 0) return true;
  // The handle becomes -1 before its slot is emptied, so a second close, or the destructor after
  // one, does nothing. Emptying the slot gives up this handle's share of the node.
  store().open[static_cast<std::size_t>(std::exchange(handle_, -1))].reset();
  return true;
}

// Outputs: the temporary is a file of its own name until the commit puts
// its bytes under the target's.
Refusal File::read_refusal(std::string_view, DirectoryCache*) { return Refusal::Unknown; }

Refusal OutputFile::last_refusal() { return Refusal::Unknown; }
Refusal refusal_of_error(int) { return Refusal::Unknown; }


std::optional<OutputFile> OutputFile::create(std::string_view path, DirectoryCache*) {
  const auto target = output_path(path);
  if (!target) return std::nullopt;
  const std::string temporary = *target + ".korvex-partial";
  const auto node = new_node();
  store().files[temporary] = node;
  OutputFile out(File(open_handle(node), id_of(*node), 0), temporary, *target, -1);
  // The id of the file about to be replaced is taken now, while the target's name still leads to
  // the old node.
  if (store().files.count(*target) != 0) out.replaced_ = id_of(*store().files.at(*target));
  return out;
}

void OutputFile::discard() {
  // An empty name means that there is no temporary to remove.
  if (temporary_.empty()) return;
  file_.close();
  store().files.erase(temporary_);
  forget_temporary();
}

bool OutputFile::commit(std::optional<File>*) {
  file_.close();
  // The node itself moves to the target's name, so the output keeps the id it had as a temporary.
  // Holding the pointer here keeps the node alive while the temporary's entry is erased.
  auto node = store().files.at(temporary_);
  store().files.erase(temporary_);
  store().files[target_] = std::move(node);
  forget_temporary();
  return true;
}

void remove_partial_outputs_on_signals() {}

bool ensure_standard_descriptors() { return false; }

}  // namespace korvex
