// Ends the range a Begin...Target.h header opened. No include guard on purpose.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
