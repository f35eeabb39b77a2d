# Runs the program headless on the test disc with a scripted A press and checks
# what it showed: the strap warning (frame 50) and, after the press, the boot
# flow's "Loading" screen (frame 200), the title (290) and, after the press
# on it, the profile screen of an empty flash folder (350), each against a
# golden picture, the last three also at pixels worked out by hand from the
# screens' movies (tests/disc/fe/screens: the 854-unit stage shows from unit
# 107 on, one unit a pixel); the program must end by itself with code 0 at
# the frame limit.
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=... -DGOLDEN=... -DOUT=... -P run_boot.cmake
# With -DSHARED=ON, OUT holds the screenshots of run_shared.cmake's run instead.
if(NOT SHARED)
  file(REMOVE_RECURSE ${OUT})
  file(MAKE_DIRECTORY ${OUT})
  execute_process(
    COMMAND ${BRISKO} --headless --frames 360 --input ${SCRIPT} --screenshots ${OUT}
    RESULT_VARIABLE rc
    TIMEOUT 800)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko ended with ${rc}, not 0")
  endif()
endif()
# The loading band (stage rows 384-447) left and right of its text; above and
# below it the world shows through the front end's camera.
set(points_000200 "100,416,202040" "620,416,202040")
# The title: its panel (stage 167-687 x 30-400, 202040) and the stem and the
# upper bowl's hole of the "B" of its title (worked out in the front-end
# scenario's runner).
set(points_000290 "100,300,202040,3" "258,57,ffe060" "266,57,202040,3")
# The profile screen with no save: the panel (stage 267-587 x 90-380, 203050)
# inside its corners, the choice bar (stage 287-299 x 110-138, ffe060) by slot
# 0, and slot 0's placeholder name "-" (white, its field at stage 307, 110:
# the dash's row 125 from pixel 201) with the panel above, below and right of
# it.
set(points_000350 "161,91,203050,3" "470,370,203050,3" "186,124,ffe060" "203,125,ffffff" "204,120,203050,3"
    "204,130,203050,3" "212,125,203050,3")
foreach(pair "000050;strapwarn" "000200;bootflow" "000290;title" "000350;profile")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  if(DEFINED points_${frame})
    execute_process(COMMAND ${CHECK} ${shot} ${points_${frame}} RESULT_VARIABLE bad)
    if(NOT bad EQUAL 0)
      message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
