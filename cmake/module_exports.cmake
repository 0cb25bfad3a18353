# Writes the dynamic list of what the programs that link the engine show to the modules they open: each symbol of ours
# that a module leaves undefined, and the shared data that both define, such as a class's inline static member, of
# which the process must hold one.
#   cmake -DNM=... -DOUTPUT=... -DMODULES="a.so;b.so" -P module_exports.cmake
set(symbols "")
foreach(module IN LISTS MODULES)
  execute_process(COMMAND ${NM} -D --format=posix ${module} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Only names in our own namespace; a module binds what it takes from the system's libraries itself.
    if(line MATCHES "^([^ ]*4ruvi[^ ]*) ([Uu])( |$)")
      list(APPEND symbols ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
list(JOIN symbols ";\n  " body)
set(text "{\n  ${body};\n};\n")
# Written only when it changes, so that the programs are linked again only then.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
