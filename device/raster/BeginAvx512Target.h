// Compiles the functions that follow, up to EndTarget.h, for AVX-512 (F, BW, VL) beside AVX2;
// they run only after the run-time check. No include guard on purpose.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
#endif
