#pragma once
// Shared by the POSIX files of this folder only.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace korvex {

// output_path, with what lstat finds under the name it gives (`found`
// zeroed when nothing is there), so that the caller need not ask again.
std::optional<std::string> output_path(std::string_view dos_path, DirectoryCache* cache, struct stat& found);

}  // namespace korvex
