/*
 * Splits paths into parts, finds input files along a search path and explains why a file could not
 * be opened. candidate_paths builds the ordered list of paths to try; open_with_search opens the
 * first that works, and search_candidates gives the same list by its shown names. After a failed
 * open, not_found_hint walks that list again for each extension and returns either the names tried
 * or the system's reason for refusing one of them. Both lookups must be given the same variable
 * and cache for the hint to match the search.
 */
#include "core/file_lookup.h"

#include <algorithm>

#include "platform/characters.h"
#include "core/messages.h"
#include "platform/env.h"

namespace korvex {

namespace {

// split_path's parts as views of the path, for the callers that only look.
struct PathViews {
  // These point into the caller's path, so they must not outlive it; split_path copies them into
  // strings.
  std::string_view drive, directory, name, extension;
  bool has_extension = false;
};

PathViews split_path_views(std::string_view path) {
  PathViews parts;
  while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
  // The drive comes off before the separator search; otherwise "A:KICK.PC8" would keep "A:" in its
  // name.
  const bool has_drive = path.size() >= 2 && path[1] == ':' &&
                         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (has_drive) {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const auto separator = last_separator(path);
  std::string_view final_component = path;
  if (separator != std::string_view::npos) {
    parts.directory = path.substr(0, separator + 1);
    final_component = path.substr(separator + 1);
  }
  // Only the last component is searched, so a dot in a folder name is no extension. For
  // "A:\SND\KICKDRUM01.WAVE" the parts are "A:", "\SND\", "KICKDRUM" and ".WAV".
  const auto dot = final_component.rfind('.');
  const bool dots_only = final_component == "." || final_component == "..";
  std::string_view name = final_component;
  if (dot != std::string_view::npos && !dots_only) {
    parts.has_extension = true;
    const std::string_view extension = final_component.substr(dot);
    parts.extension = extension.substr(0, character_prefix(extension, 4));
    name = final_component.substr(0, dot);
  }
  parts.name = name.substr(0, character_prefix(name, 8));
  return parts;
}

}  // namespace

PathParts split_path(std::string_view path) {
  const PathViews views = split_path_views(path);
  return {std::string(views.drive), std::string(views.directory), std::string(views.name),
          std::string(views.extension), views.has_extension};
}

bool extension_is(std::string_view path, std::string_view extension) {
  const std::string_view own = split_path_views(path).extension;
  // Folds ASCII letters only, without the C locale, so bytes of multi-byte characters compare
  // exactly.
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return std::equal(own.begin(), own.end(), extension.begin(), extension.end(),
                    [&](char a, char b) { return fold(a) == fold(b); });
}

std::string display_name(std::string_view path) {
  const PathViews parts = split_path_views(path);
  std::string shown;
  shown.reserve(parts.name.size() + parts.extension.size());
  return shown.append(parts.name).append(parts.extension);
}

namespace {

// One path to try: as the lookup names it, and as the system opens it
// when that differs (empty: the same).
struct Candidate {
  // Used in messages and to spot duplicates, while path() is what the system is asked to open.
  std::string shown;
  std::string opened;
  const std::string& path() const { return opened.empty() ? shown : opened; }
};

std::vector<Candidate> candidate_paths(std::string_view file_name, const std::optional<std::string>& search_path,
                                       std::string_view default_ext) {
  std::string working_name(file_name);
  // The extension is added to the whole name as given: the cuts to 8 and 4 bytes affect only what
  // is displayed, not what is opened.
  if (!split_path_views(file_name).has_extension) working_name += default_ext;
  std::vector<Candidate> candidates{{working_name, {}}};
  if (!search_path) return candidates;
  std::string_view rest = *search_path;
  // Runs once even for an empty variable, which gives one empty entry. With "A;B" and X.PZI the
  // candidates are X.PZI, then X.PZI under A, then under B.
  while (true) {
    const auto semicolon = rest.find(';');
    const std::string_view entry = rest.substr(0, semicolon);
    std::string shown = std::string(entry) + kPathSeparator + working_name;
    std::string opened = search_path_entry_join(entry, working_name);
    if (opened == shown) opened.clear();
    candidates.push_back({std::move(shown), std::move(opened)});
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return candidates;
}

}  // namespace

std::vector<std::string> search_candidates(std::string_view file_name,
                                           const std::optional<std::string>& search_path,
                                           std::string_view default_ext) {
  std::vector<std::string> shown;
  for (auto& candidate : candidate_paths(file_name, search_path, default_ext)) shown.push_back(std::move(candidate.shown));
  return shown;
}

LookupResult open_with_search(std::string_view file_name, std::string_view env_var, std::string_view default_ext,
                              DirectoryCache* cache) {
  std::optional<std::string> from_environment;
  // Lives at function scope because search_path below is a reference that may be bound to it.
  if (!env_var.empty() && cache == nullptr) from_environment = get_env(std::string(env_var));
  const std::optional<std::string>& search_path =
      env_var.empty() || cache == nullptr ? from_environment : cache->search_path(std::string(env_var));
  LookupResult result;
  const auto candidates = candidate_paths(file_name, search_path, default_ext);
  // A candidate that fails to open is passed over whatever the cause, so an unreadable file in the
  // current folder does not stop the search.
  for (const auto& candidate : candidates) {
    result.file = File::open_read(candidate.path(), cache);
    if (!result.file) continue;
    result.display_name = display_name(candidate.shown);
    result.file->set_label(result.display_name);
    return result;
  }
  // The list is never empty, since the plain name is always its first entry.
  result.display_name = display_name(candidates.back().shown);
  return result;
}

Hint refusal_hint(Refusal refusal) {
  std::string_view why;
  switch (refusal) {
    case Refusal::Denied: why = msg::kReasonDenied; break;
    case Refusal::Folder: why = msg::kReasonFolder; break;
    case Refusal::NotPlainFile: why = msg::kReasonNotPlain; break;
    case Refusal::ReadOnlyFileSystem: why = msg::kReasonReadOnly; break;
    case Refusal::NoSpace: why = msg::kNoSpace; break;
    case Refusal::InputOutput: why = msg::kIoError; break;
    case Refusal::FolderLocked: why = msg::kReasonFolderLocked; break;
    case Refusal::AclUnreadable: why = msg::kReasonAclUnreadable; break;
    case Refusal::NoFolder: why = msg::kReasonNoFolder; break;
    case Refusal::NotAFolder: why = msg::kReasonNotAFolder; break;
    case Refusal::TooLarge: why = msg::kFileTooLarge; break;
    // An empty hint keeps print_error_line from adding a line.
    case Refusal::Unknown: return {};
  }
  return {Detail::reason(msg::kReason), Detail::reason(why)};
}

Hint write_hint(const File& file) { return refusal_hint(refusal_of_error(file.write_error())); }

Hint not_found_hint(std::string_view file_name, std::string_view env_var,
                    std::initializer_list<std::string_view> extensions, DirectoryCache* cache) {
  std::optional<std::string> search_path;
  if (!env_var.empty()) search_path = cache != nullptr ? cache->search_path(std::string(env_var)) : get_env(std::string(env_var));
  Hint hint{Detail::reason(msg::kLookedFor)};
  std::vector<std::string> tried;
  // The names tried in the current folder (the first of each extension's)
  // say so after the last of a run of them.
  bool here_pending = false;
  for (const std::string_view extension : extensions) {
    bool first = true;
    for (std::string& name : search_candidates(file_name, search_path, extension)) {
      const bool here = first;
      first = false;
      // A name with its own extension gives the same paths for each default extension; without
      // this check SONG.LFI would be listed twice. The skip comes before the separator is added,
      // so no stray comma is left.
      if (std::find(tried.begin(), tried.end(), name) != tried.end()) continue;
      // Found but refused (a folder, a FIFO, a file that cannot be read):
      // the system's reason.
      if (File::existing_output(name, cache)) return refusal_hint(File::read_refusal(name, cache));
      // The remark waits until a name from another folder follows, so one remark covers a whole
      // run: "SONGG.LFI, SONGG.LZI in the current folder".
      if (here_pending && !here) hint.push_back(Detail::reason(msg::kInCurrentFolder));
      if (!tried.empty()) hint.push_back(Detail::reason(", "));
      hint.push_back(Detail::file(name));
      here_pending = here;
      tried.push_back(std::move(name));
    }
  }
  // The run may reach the end of the list, where no later name triggers the remark.
  if (here_pending) hint.push_back(Detail::reason(msg::kInCurrentFolder));
  // Only an unset variable is mentioned; one that is set but empty was searched as a single empty
  // entry. The closing parenthesis is part of kSearchPathUnset.
  if (!env_var.empty() && !search_path) {
    hint.push_back(Detail::reason(" ("));
    hint.push_back(Detail::reason(env_var));
    hint.push_back(Detail::reason(msg::kSearchPathUnset));
  }
  return hint;
}

}  // namespace korvex
