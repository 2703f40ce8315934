#include "platform/processor.h"

#if defined(__x86_64__)
#include <cpuid.h>

namespace korvex {

// Asked once, on the first use of a loop that has an AVX2 form: the
// processor has AVX2, and the system saves the YMM registers for it.
bool processor_runs_avx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned saved_low = 0, saved_high = 0;
  __asm__ volatile("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  if ((saved_low & 0x6) != 0x6) return false;  // XMM and YMM state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0;
}

}  // namespace korvex
#else
namespace korvex {

bool processor_runs_avx2() { return false; }

}  // namespace korvex
#endif
