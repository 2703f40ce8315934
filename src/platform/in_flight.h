// The temporaries of outputs in flight, for whatever removes them when the
// run is interrupted (a signal handler, a console control handler): fixed
// storage, since a signal handler can neither allocate nor take a lock.
#pragma once

#include <string>

namespace korvex {

// A name beside `target` for its temporary, that says what it is and what
// it will become: ".NAME.korvex-partial-XXXXXX". `attempt` varies it.
std::string temporary_name(const std::string& target, unsigned attempt);

// A slot for `path`, or -1 when the table is full (the temporary is then
// removed only by its owner).
int register_in_flight(const std::string& path);
void unregister_in_flight(int slot);

// Calls `remove` with each temporary in flight. Safe in a signal handler.
void for_each_in_flight(void (*remove)(const char* path));

}  // namespace korvex
