#include "platform/processor.h"

namespace korvex {

// korvex.exe keeps to the portable code.
bool processor_runs_avx2() { return false; }

}  // namespace korvex
