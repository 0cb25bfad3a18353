// What the leak sanitizer should overlook, in the builds that have it. Fontconfig reaches its live blocks through
// offsets, which the sanitizer cannot follow. The GL driver keeps what it allocates until the process ends; its
// modules stay loaded (gl_KeepDriverLoaded), so that the sanitizer can tell its blocks by the modules that made them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libGL\nleak:libEGL\nleak:libGLES\nleak:libGLX\nleak:libglapi\nleak:_dri.so\nleak:gallium\nleak:"
         "libLLVM\n";
}
