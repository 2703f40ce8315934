#include "core/messages.h"

#include <array>

namespace korvex::msg {
namespace {

#define KORVEX_LIST_MESSAGE(name, text) name,
constexpr std::array kAll = {KORVEX_MESSAGES(KORVEX_LIST_MESSAGE)};
#undef KORVEX_LIST_MESSAGE

}  // namespace

std::span<const std::string_view> all_texts() { return kAll; }

}  // namespace korvex::msg
