// Marks a function whose loops the compiler turns into vector instructions
// to be built twice: for every 64-bit x86 processor, and for those with
// 256-bit integer and float vectors (AVX2), which do twice the samples an
// instruction. The program loader picks the build the processor runs, once.
// In neither build does the compiler reorder float arithmetic for its
// vectors or fuse a multiplication into an addition (the second build has
// no fused multiply-add), so both give the same figures to the bit.
// The mark goes on the function's first declaration (a member function's
// in its class): clang takes it nowhere else.
#ifndef KELVRIX_VECTORCLONES_H
#define KELVRIX_VECTORCLONES_H

//
// KELVRIX_POPCOUNT_CLONES likewise builds a function a second time for
// processors with the bit-count instruction.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define KELVRIX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define KELVRIX_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define KELVRIX_VECTOR_CLONES
#define KELVRIX_POPCOUNT_CLONES
#endif

#endif
