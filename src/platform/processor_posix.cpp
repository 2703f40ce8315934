#include "platform/processor.h"

// Any C library header defines __GLIBC__ where the library is glibc; the
// test below needs it defined first.
#include <unistd.h>

#if defined(__x86_64__) && defined(__GLIBC__)
// glibc has asked the processor at start; its answer costs nothing here.
#include <sys/platform/x86.h>

namespace korvex {

bool processor_runs_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }

}  // namespace korvex
#else
namespace korvex {

bool processor_runs_avx2() { return false; }

}  // namespace korvex
#endif
