// What the leak sanitizer should overlook, in the builds that have it. Fontconfig reaches its live blocks through
// offsets, which the sanitizer cannot follow.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
