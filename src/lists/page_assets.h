// The bank page's parts, carried by the program: its HTML template (with
// @NAME@ marks where the page writer puts the bank's facts), its style
// sheet and its two scripts, as they stand in src/page/.
#pragma once

#include <string_view>

namespace korvex::page {

extern const std::string_view kTemplate;
extern const std::string_view kStyle;
extern const std::string_view kCore;
extern const std::string_view kInterface;

}  // namespace korvex::page
