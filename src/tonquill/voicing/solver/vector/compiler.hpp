// The GNU spellings the solver's hot code needs, in one place: g++ and clang both take them, and a
// compiler that takes neither fails here rather than in an algorithm file. The solver spells them
// only through these names.
#pragma once

#include <cstdint>

// Forces a small helper into its caller (a hot loop pays for the call otherwise).
#define TONQUILL_ALWAYS_INLINE [[gnu::always_inline]]
// The same for a lambda, written after its parameter list.
#define TONQUILL_LAMBDA_ALWAYS_INLINE __attribute__((always_inline))
// Keeps a cold path out of its caller, so the hot one stays small.
#define TONQUILL_NOINLINE [[gnu::noinline]]
// Two pointers that never alias.
#define TONQUILL_RESTRICT __restrict

// Lanes of the generic vector types: `a op b` works lane by lane, `mask ? a : b` picks per lane.
#define TONQUILL_LANES(type, bytes) type __attribute__((vector_size(bytes)))
// `name`: the same lanes at any address a lane may have, read or written through any type, as the
// compilers' own intrinsics headers spell their unaligned vectors. A typedef, not an alias
// declaration: clang ignores a lowered alignment in `using name = ...` and faults on an odd address.
#define TONQUILL_UNALIGNED_LANES(name, type, bytes) \
    typedef type name __attribute__((vector_size(bytes), aligned(alignof(type)), may_alias))
// The lanes of two vectors picked by index, the second vector's lanes numbered after the first's.
#define TONQUILL_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)

// A g++ warning turned off between the two, where g++ misreads the code (clang has no such warning
// and sees neither): TONQUILL_GCC_WARNING_OFF("-Wname") ... TONQUILL_GCC_WARNING_RESTORED.
#define TONQUILL_PRAGMA(text) _Pragma(#text)
#if defined(__GNUC__) && !defined(__clang__)
#define TONQUILL_GCC_WARNING_OFF(warning) \
    TONQUILL_PRAGMA(GCC diagnostic push) TONQUILL_PRAGMA(GCC diagnostic ignored warning)
#define TONQUILL_GCC_WARNING_RESTORED TONQUILL_PRAGMA(GCC diagnostic pop)
#else
#define TONQUILL_GCC_WARNING_OFF(warning)
#define TONQUILL_GCC_WARNING_RESTORED
#endif

// The loop after it unrolled `count` times (both compilers read the GNU spelling), written where a
// statement may stand: TONQUILL_UNROLL(16) for (...) ...
#define TONQUILL_UNROLL(count) TONQUILL_PRAGMA(GCC unroll count)

// x86-64 builds for its base set (SSE2); the wide forms, built for AVX2 beside it, are picked by a
// run-time check of the processor. Nowhere else is there a wide form to pick.
#if defined(__x86_64__) && !defined(TONQUILL_SCALAR_KERNELS)
#define TONQUILL_WIDE_FORMS 1
#define TONQUILL_TARGET_AVX2 [[gnu::target("avx2")]]
#define TONQUILL_TARGET_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]]
#endif

namespace tonquill {

// 128-bit unsigned keys (the lazy search's heap entries).
__extension__ typedef unsigned __int128 UnsignedInt128;

// The index of the lowest set bit of a non-zero word.
inline int lowestSetBit(std::uint64_t bits) { return __builtin_ctzll(bits); }

#if defined(TONQUILL_WIDE_FORMS)
// True on a processor that runs the wide (AVX2) forms.
inline bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
inline bool processorHasAvx2() { return false; }
#endif

}  // namespace tonquill
