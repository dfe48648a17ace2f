// Compiles the functions that follow, up to EndTarget.h, for AVX2; they run only after the
// run-time check. Included once at the start of each such range (no include guard on purpose).
// clang takes the target through an attribute on every function in the range.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
