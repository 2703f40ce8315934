/*
 * Gives a test a folder of its own, compares snapshots of the files in it, and builds the console
 * text a run is expected to print. A snapshot from files() maps relative names to contents;
 * added_since and expect_unchanged hold it against the present state, so it must be taken before
 * the run. The line builders return UTF-8, and expect_console converts to code page 932 for the
 * comparison.
 */
#include "support/sandbox.h"

#include "support/fixtures.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace korvex::test {
namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on Windows too. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Sandbox::Sandbox() {
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = fs::temp_directory_path() / ("korvex-test-" + std::to_string(entropy()));
    std::error_code ec;
    // create_directory returns false for a folder that is already there, so a number in use leads
    // to another attempt, not to a shared folder.
    if (fs::create_directory(dir, ec)) {
      root_ = dir;
      return;
    }
  }
  throw std::runtime_error("no sandbox folder could be made");
}

Sandbox::~Sandbox() {
  std::error_code ec;
  // A test may have taken permissions away, and a folder without them can be neither listed nor
  // emptied. The root is opened up first, and each entry before the iterator steps on into it.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); ++it) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void Sandbox::write(const std::string& name, std::string_view bytes) const {
  const fs::path p = root_ / file_path(name);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sandbox::read(const std::string& name) const { return slurp(root_ / file_path(name)); }

// symlink_status looks at the link itself, so a link whose target is gone still counts as
// existing.
bool Sandbox::exists(const std::string& name) const { return fs::exists(fs::symlink_status(root_ / file_path(name))); }

void Sandbox::mkdir(const std::string& name) const { fs::create_directories(root_ / file_path(name)); }

std::map<std::string, std::string> Sandbox::files() const {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // is_regular_file follows links, hence the second test: a link to a file is left out.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      all[name_of(fs::relative(entry.path(), root_))] = slurp(entry.path());
    }
  }
  return all;
}

std::set<std::string> Sandbox::added_since(const std::map<std::string, std::string>& before) const {
  std::set<std::string> added;
  for (const auto& [name, content] : files()) {
    if (!before.count(name)) added.insert(name);
  }
  return added;
}

void Sandbox::expect_unchanged(const std::map<std::string, std::string>& before,
                               const std::set<std::string>& replaced) const {
  const auto after = files();
  for (const auto& [name, content] : before) {
    // Skipped before the lookup, so a file in `replaced` may be gone as well as changed.
    if (replaced.count(name)) continue;
    const auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << "input file " << name << " vanished";
    } else if (it->second != content) {
      ADD_FAILURE() << "input file " << name << " changed";
    }
  }
}

void copy_examples(const Sandbox& box) {
  for (const auto& entry : fs::directory_iterator(KORVEX_SOURCE_DIR "/examples")) {
    box.write(entry.path().filename().string(), slurp(entry.path()));
  }
}

void write_numbered_samples(const Sandbox& box, const std::string& bank, int count, std::size_t (*size_of)(int)) {
  std::string list = "#" + bank + "\n";
  for (int k = 0; k < count; ++k) {
    // (Built in steps: GCC 12 warns falsely on "S" + std::to_string(k).)
    std::string name = std::to_string(k);
    name.insert(name.begin(), 'S');
    name += ".PC8";
    box.write(name, tone_bytes(size_of(k), k));
    list += "#" + name + "\n";
  }
  box.write(bank + ".LFI", list);
}

std::string sjis(std::string_view utf8) { return to_code_page_932(utf8); }

std::string banner() {
  return "Korvex 'KORVEX.EXE' ver.1.0b\nCopyright (C) 1995 The Korvex Authors,97/02/18\n";
}

namespace {
// Cuts and pads by bytes: "S0.PC8" gets six spaces, and a name of 13 bytes loses its last.
std::string field12(const std::string& name) {
  std::string field = name.substr(0, 12);
  field.resize(12, ' ');
  return field;
}
}  // namespace

std::string open_line(const std::string& name) { return field12(name) + "をオープンします。\n"; }
std::string create_line(const std::string& name) { return field12(name) + "を作成します。\n"; }
std::string link_line(const std::string& name) { return field12(name) + "をリンクします。\n"; }
std::string looked_for(const std::vector<std::string>& names, const std::string& unset_variable) {
  std::string line = "探した名前: ";
  // A name without a folder was tried in the current folder: said after
  // the last of a run of them.
  const auto here = [&](std::size_t i) { return names[i].find_first_of("/\\") == std::string::npos; };
  for (std::size_t i = 0; i < names.size(); ++i) {
    line += (i ? ", " : "") + names[i];
    // The length test stands first because here(i + 1) would read past the end at the last name.
    // With A, B, /x/A the note follows B alone.
    if (here(i) && (i + 1 == names.size() || !here(i + 1))) line += " (カレントフォルダー)";
  }
  if (!unset_variable.empty()) line += " (" + unset_variable + " は設定されていないので、ほかのフォルダーは探していません)";
  return line + "\n";
}

// Only the word is coloured: 31 switches to red, 37 to white for the rest.
std::string error_line(const std::string& message, const std::string& detail) {
  return "\n\033[31mError:\033[37m" + message + ":" + detail + "\n";
}
std::string warning_line(const std::string& message) { return "\033[33mWarning:\033[37m" + message + "\n"; }

std::string list_place(const std::string& list, std::size_t line) {
  std::string place = list;
  place.append(":").append(std::to_string(line)).append(": ");
  return place;
}

std::string list_warning(const std::string& list, std::size_t line, const std::string& message) {
  return warning_line(list_place(list, line) + message);
}

// The checks do not stop the test, so a wrong status and a differing text show up in one run.
void expect_console(const RunResult& result, std::string_view utf8_expected, int status) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, "");
  const std::string expected = sjis(utf8_expected);
  if (result.out != expected) {
    ADD_FAILURE() << "console differs\n--- expected\n"
                  << utf8_expected << "\n--- got\n"
                  << from_code_page_932(result.out);
  }
}

}  // namespace korvex::test
