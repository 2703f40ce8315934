// Finding input files: a default extension for a name without one, the
// current directory first, then each directory of a search path held in an
// environment variable ("PVI", "PMD", "FPD"), entries separated by ';'.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

#include "core/errors.h"
#include "platform/file.h"

namespace korvex {

struct PathParts {
  std::string drive;      // "A:" or empty
  std::string directory;  // up to and including the last separator
  std::string name;       // at most 8 characters
  std::string extension;  // at most 4 characters, dot included
  bool has_extension = false;
};

// Leading blanks are skipped; '\' and '/' separate directories; "." and ".."
// have no extension; a name ending in '.' has the lone dot as extension.
// The name is cut to 8 bytes and the extension to 4, between characters.
PathParts split_path(std::string_view path);

// Whether the path's extension (as split_path cuts it) is `extension`,
// without regard to ASCII letter case.
bool extension_is(std::string_view path, std::string_view extension);

// Name and extension of a path, without drive or directory.
std::string display_name(std::string_view path);

// The paths tried for `file_name`, in order: the name (with `default_ext`
// when it has no extension), then each entry of `search_path` followed by a
// backslash and that name. An empty entry gives the root directory.
std::vector<std::string> search_candidates(std::string_view file_name,
                                           const std::optional<std::string>& search_path,
                                           std::string_view default_ext);

struct LookupResult {
  std::optional<File> file;
  // Of the path opened, or of the last path tried when none opened.
  std::string display_name;
};

// `env_var` empty: the current directory only. `cache` keeps what the
// look-up learns of folders for the rest of the run.
LookupResult open_with_search(std::string_view file_name, std::string_view env_var, std::string_view default_ext,
                              DirectoryCache* cache = nullptr);

// The hint behind the error line of an input that was not found: the
// names tried, in order ("looked for: SONGG.LFI, SONGG.LZI"), for each of
// `extensions` in turn, along `env_var`'s search path (and a word when that
// variable is not set). None when one of the names is there, refused.
// The line that says why the system refused a file ("reason: permission
// denied"), or none where it gave no reason a user can act on.
Hint refusal_hint(Refusal refusal);
// Why a write to `file` failed, for the line under ERR_WRITE.
Hint write_hint(const File& file);

Hint not_found_hint(std::string_view file_name, std::string_view env_var,
                    std::initializer_list<std::string_view> extensions, DirectoryCache* cache);

}  // namespace korvex
