#pragma once
// What the code may ask of the processor it runs on.

// Marks a function to be built twice on x86-64 ELF systems, for AVX2 and
// for any processor; the loader picks the one the machine can run. A loop
// over bytes then moves 32 bytes a step where it can. Elsewhere (the
// Windows build among them) the function is built once.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KORVEX_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define KORVEX_WIDE_VECTORS
#endif
