# Runs the program headless on the test disc with a scripted A press and checks
# what it showed: the strap warning (frame 50) and, after the press, the boot
# flow's screen (frame 200), each against a golden picture; the program must
# end by itself with code 0 at the frame limit.
#   cmake -DBRISKO=... -DSCRIPT=... -DGOLDEN=... -DOUT=... -P run_boot.cmake
# With -DSHARED=ON, OUT holds the screenshots of run_shared.cmake's run instead.
if(NOT SHARED)
  file(REMOVE_RECURSE ${OUT})
  file(MAKE_DIRECTORY ${OUT})
  execute_process(
    COMMAND ${BRISKO} --headless --frames 200 --input ${SCRIPT} --screenshots ${OUT}
    RESULT_VARIABLE rc
    TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko ended with ${rc}, not 0")
  endif()
endif()
foreach(pair "000050;strapwarn" "000200;bootflow")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
