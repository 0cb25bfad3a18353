# Each folder of src/ is an object library, and `engine` links them all.
add_library(engine INTERFACE)
target_link_libraries(engine INTERFACE common PkgConfig::PLATFORM PkgConfig::MOZJS PkgConfig::TLS)

file(GLOB folders CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src src/*)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/src/shell/programs/")
  if(sources)
    add_library(${folder} OBJECT ${sources})
    target_link_libraries(${folder} PRIVATE common)
    target_sources(engine INTERFACE $<TARGET_OBJECTS:${folder}>)
  endif()
endforeach()

target_link_libraries(platform PRIVATE PkgConfig::PLATFORM)
# The 3D engine's encoder and decoder must agree bit for bit, and scripts read its floats back: no fused
# multiply-adds, no fast maths.
target_compile_options(3d PRIVATE -ffp-contract=off)
target_link_libraries(player PRIVATE PkgConfig::MOZJS)
target_link_libraries(net PRIVATE PkgConfig::TLS)
# The JavaScript engine keeps its roots in a list through the stack, and has no run-time type information.
file(GLOB bindings src/player/javascript/*.cpp)
set_source_files_properties(${bindings} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
set_property(SOURCE src/player/javascript/open_object.cpp APPEND PROPERTY COMPILE_OPTIONS -fno-rtti -fno-sanitize=vptr)

# The text files of resources/ are compiled in, and found by name through res_File.
file(GLOB resources CONFIGURE_DEPENDS resources/*.txt)
set(rows "")
foreach(resource IN LISTS resources)
  cmake_path(GET resource FILENAME name)
  file(READ ${resource} text)
  string(APPEND rows "{\"${name}\", R\"resource(${text})resource\"},\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${resource})
endforeach()
file(CONFIGURE OUTPUT generated/resource_files.inc CONTENT "@rows@" @ONLY)
target_include_directories(platform PRIVATE ${CMAKE_BINARY_DIR}/generated)
