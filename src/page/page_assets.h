// The bank page's parts, carried by the program: its HTML template (with
// @NAME@ marks where the page writer puts the bank's facts), its style
// sheet and its two scripts: page_core.js, and the page's own joined from
// its files in src/page/ (ui_tones.js first, ui_overview.js last).
#pragma once

#include <span>
#include <string_view>

namespace korvex::page {

extern const std::string_view kTemplate;
extern const std::string_view kStyle;
extern const std::string_view kCore;
// The page's own script, its files in the order they run.
extern const std::span<const std::string_view> kInterface;

}  // namespace korvex::page
