# Runs the program headless on the test disc with a scripted A press and checks
# what it showed: the strap warning (frame 50) and, after the press, the boot
# flow's "Loading" screen (frame 200), each against a golden picture, the
# second also at pixels worked out by hand from the screen's movie
# (tests/disc/fe/screens/loading: the 854-unit stage shows from unit 107 on,
# one unit a pixel); the program must end by itself with code 0 at the frame
# limit.
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=... -DGOLDEN=... -DOUT=... -P run_boot.cmake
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
# The loading band (stage rows 384-447) left and right of its text; above and
# below it the world shows through the front end's camera.
set(points_000200 "100,416,202040" "620,416,202040")
foreach(pair "000050;strapwarn" "000200;bootflow")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  if(DEFINED points_${frame})
    execute_process(COMMAND ${CHECK} ${shot} ${points_${frame}} RESULT_VARIABLE bad)
    if(NOT bad EQUAL 0)
      message(FATAL_ERROR "${shot} does not show the loading screen's colours")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
