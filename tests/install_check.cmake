# Installs the player into a folder of its own, then makes and plays movies with the installed programs from another
# folder: what was installed must need nothing of the source or build trees.
#   cmake -DBUILD=... -DTOUR=... -DHELLO=... -DWORK=... -P install_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere ${WORK}/hello)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit status ${status}\n${output}${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
set(bin ${WORK}/prefix/bin)

# The tour's garden: JavaScript, a filter, a sound that the script writes beside the movie, and its cue.
file(COPY ${TOUR} DESTINATION ${WORK})
file(WRITE ${WORK}/tour/ruvi.ini "[Movies]\n1=garden.vmov\n")
run(${bin}/ruvi --headless --ticks 90 --screenshot shot.png ../tour)
if(NOT output MATCHES "The bell rings again at its cue ring" OR NOT EXISTS ${WORK}/elsewhere/shot.png)
  message(FATAL_ERROR "the installed player did not play the garden:\n${output}")
endif()

file(WRITE ${WORK}/hello/ruvi.ini "[Movies]\n1=hello.vmov\n")
run(${bin}/ruvi-author ${HELLO} ../hello/hello.vmov)
run(${bin}/ruvi --headless --ticks 10 ../hello)
file(REMOVE_RECURSE ${WORK})
