// Leak-check exceptions for sanitizer builds of both programs and the tests: fontconfig keeps
// what it allocates while parsing its configuration for the life of the process, and the sound
// server's client library (under SDL's PulseAudio driver) keeps two small blocks past closing;
// neither is ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpulse.so\n"; }
// Linked into every program as an object of its own (a library member would never be pulled in:
// the sanitizer's runtime already defines the hook weakly). Unused without a sanitizer.
