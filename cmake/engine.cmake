# Each folder of src/ is an object library, and `engine` links them all.
add_library(engine INTERFACE)
target_link_libraries(engine INTERFACE common PkgConfig::PLATFORM)

# What only some movies need is built as modules of the player: shared objects that lie beside the programs and are
# opened on first use (platform/system/program_module.h), so that a movie that needs none never loads the libraries
# they link. Each has one C entry point, declared in its header, that hands out its factory.
set(module_folders src/net/tls src/player/javascript)
function(add_player_module name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_library(${name} MODULE ${sources})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ruvi-${name}
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PRIVATE common ${ARGN})
  # It binds its own functions itself, and is opened only by programs that link the engine; so the compiler may take
  # them into their callers as it does in the programs, which no other definition can replace.
  target_link_options(${name} PRIVATE LINKER:-Bsymbolic-functions)
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_dependencies(engine ${name})
endfunction()
# The TLS module reaches nothing of the player but its header, and shows only its entry point.
add_player_module(tls src/net/tls PkgConfig::TLS)
set_target_properties(tls PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The JavaScript module calls the player's script machinery, which every program that links the engine shows it.
add_player_module(javascript src/player/javascript PkgConfig::MOZJS)
set(module_exports ${CMAKE_BINARY_DIR}/generated/module_exports.txt)
add_custom_command(OUTPUT ${module_exports}
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUTPUT=${module_exports} -DMODULES=$<TARGET_FILE:javascript>
          -P ${CMAKE_SOURCE_DIR}/cmake/module_exports.cmake
  DEPENDS javascript ${CMAKE_SOURCE_DIR}/cmake/module_exports.cmake)
add_custom_target(module_exports DEPENDS ${module_exports})
add_dependencies(engine module_exports)
# Statics that only a module holds are named in it too, and are no fault.
target_link_options(engine INTERFACE LINKER:--dynamic-list=${module_exports} LINKER:--undefined-version)
# A program is linked again when what it must show changes (see the end of the top CMakeLists.txt).
function(engine_programs_follow_exports)
  foreach(folder IN LISTS ARGN)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(engine IN_LIST libraries)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${module_exports})
      endif()
    endforeach()
  endforeach()
endfunction()

file(GLOB folders CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src src/*)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/src/shell/programs/")
  foreach(module IN LISTS module_folders)
    list(FILTER sources EXCLUDE REGEX "/${module}/")
  endforeach()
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
