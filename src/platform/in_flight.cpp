/*
 * Makes names for temporaries and keeps their paths in eight fixed slots that an interrupt handler
 * can walk without allocating. Registering fills a free slot and returns its number, which
 * unregistering takes back to free it.
 */
#include "platform/in_flight.h"
#include "platform/characters.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include <unistd.h>

namespace korvex {
namespace {

struct InFlight {
  std::atomic<bool> used{false};
  std::array<char, 4096> path{};
};
std::array<InFlight, 8> g_in_flight;

}  // namespace

std::string temporary_name(const std::string& target, unsigned attempt) {
  const auto slash = last_separator(target);
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const auto pid = static_cast<unsigned long>(::getpid());
  auto seed = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (pid << 20) ^
              (attempt * 2654435761UL);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    // Takes base-36 digits from the low end: a seed of 37 would give "110000".
    suffix.push_back(kDigits[seed % 36]);
    seed /= 36;
  }
  return dir + "." + name + ".korvex-partial-" + suffix;
}

int register_in_flight(const std::string& path) {
  // The path must leave room for its terminator, so 4095 characters is the longest.
  if (path.size() >= g_in_flight[0].path.size()) return -1;
  for (std::size_t i = 0; i < g_in_flight.size(); ++i) {
    auto& slot = g_in_flight[i];
    if (slot.used.load()) continue;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    // Set after the copy, so that a handler interrupting it does not see half a path.
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void unregister_in_flight(int slot) {
  // Accepts the -1 of a failed registration and does nothing.
  if (slot >= 0) g_in_flight[static_cast<std::size_t>(slot)].used.store(false);
}

void for_each_in_flight(void (*remove)(const char* path)) {
  for (auto& slot : g_in_flight) {
    if (slot.used.load()) remove(slot.path.data());
  }
}

}  // namespace korvex
