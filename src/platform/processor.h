#pragma once
// What the code may ask of the processor it runs on.

// Marks a function to be built for AVX2, where the compiler can (x86-64
// with GCC or Clang, outside Windows); elsewhere the mark is empty and the
// function is built like any other. Call such a function only when
// processor_runs_avx2() says so.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define KORVEX_AVX2 __attribute__((target("avx2")))
#else
#define KORVEX_AVX2
#endif

namespace korvex {

// Whether this processor and system run AVX2 code. false wherever the
// program has none, korvex.exe among them.
bool processor_runs_avx2();

}  // namespace korvex
