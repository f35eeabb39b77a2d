# Runs the program headless on the test disc through the strap warning into the
# boot flow's logo movie and checks two of its frames: each against a golden
# picture and at a few pixels worked out by hand from the movie's colours
# (tests/disc/video/logo.txt; the movie lies 16 rows down, the screen's top
# border).
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=... -DGOLDEN=... -DOUT=... -P run_movie.cmake
# With -DSHARED=ON, OUT holds the screenshots of run_shared.cmake's run instead.
if(NOT SHARED)
  file(REMOVE_RECURSE ${OUT})
  file(MAKE_DIRECTORY ${OUT})
  execute_process(
    COMMAND ${BRISKO} --headless --frames 170 --input ${SCRIPT} --screenshots ${OUT}
    RESULT_VARIABLE rc
    TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko ended with ${rc}, not 0")
  endif()
endif()
# Grey field, the magenta box that stays, and where the white box is.
set(points_000151 "8,400,807e80" "350,240,ffa1ff" "600,40,807e80")
set(points_000161 "8,400,807e80" "350,240,ffa1ff")
foreach(pair "000151;logo_a" "000161;logo_b")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  execute_process(COMMAND ${CHECK} ${shot} ${points_${frame}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the movie's colours")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
