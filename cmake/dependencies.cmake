# The libraries that Ruvi calls. tools/packages.txt names the Debian packages that hold them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(COMMON REQUIRED IMPORTED_TARGET fmt zlib libpng libjpeg expat libplist-2.0 glib-2.0)
pkg_check_modules(PLATFORM REQUIRED IMPORTED_TARGET sdl2 x11 xext cairo pangocairo pangoft2 fontconfig)
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
pkg_check_modules(TLS REQUIRED IMPORTED_TARGET openssl)
# CMake reads its -isystem option as a folder at first and as an option later, which would rebuild half of everything.
pkg_get_variable(mozjs_headers mozjs-102 includedir)
set_target_properties(PkgConfig::MOZJS PROPERTIES
  INTERFACE_COMPILE_OPTIONS "" INTERFACE_INCLUDE_DIRECTORIES ${mozjs_headers}/mozjs-102)

add_library(common INTERFACE)
target_include_directories(common INTERFACE src)
target_link_libraries(common INTERFACE PkgConfig::COMMON Threads::Threads)
