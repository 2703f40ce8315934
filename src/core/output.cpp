/*
 * Ties an output to the state of its run: the constructor opens it through the run's directory
 * cache and refuses a name whose present file is in files_seen, and commit puts it in place and
 * adds its identity to that same list.
 */
#include "core/output.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "core/file_lookup.h"

namespace korvex {

Output::Output(Run& run, std::string_view name) : run_(run), name_(name), out_(start(run, name)) {
  out_.file().set_label(name_);
}

OutputFile Output::start(Run& run, std::string_view name) {
  auto out = OutputFile::create(name, &run.directories);
  if (!out) fatal_error(ERR_OPEN, Detail::file(name), refusal_hint(OutputFile::last_refusal()));
  const auto replaced = out->replaced();
  if (replaced && std::find(run.files_seen.begin(), run.files_seen.end(), *replaced) != run.files_seen.end()) {
    fatal_error(ERR_SAME_FILE, Detail::file(name));
  }
  // `*out` is an lvalue, so without the move the return would ask for a copy.
  return std::move(*out);
}

void Output::commit() {
  // What the console said of this output is out before the output is in place.
  run_.console.flush();
  const FileId id = out_.id();
  std::optional<File> keep;
  if (!out_.commit(&keep)) fatal_error(ERR_WRITE, Detail::file(name_), refusal_hint(OutputFile::last_refusal()));
  run_.files_seen.push_back(id);
  if (keep) run_.committed.push_back(std::move(*keep));
}

}  // namespace korvex
