#include "core/messages.h"

#include <array>

namespace korvex::msg {
namespace {

#define KORVEX_LIST_MESSAGE(name, japanese, english) name,
constexpr std::array kAll = {KORVEX_MESSAGES(KORVEX_LIST_MESSAGE)};
#undef KORVEX_LIST_MESSAGE

// Japanese until the run chooses: the texts of the original.
Language g_language = Language::Japanese;

}  // namespace

void set_language(Language chosen) { g_language = chosen; }
Language language() { return g_language; }

std::span<const Message> all_texts() { return kAll; }

}  // namespace korvex::msg
