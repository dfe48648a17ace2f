// Leak-check exceptions for sanitizer builds of the tests and of both programs: fontconfig keeps
// what it allocates while parsing its configuration for the life of the process, which is not
// ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
