# Runs the walk (walk.txt) on the test disc twice, headless, and checks that
# each run ends by itself with 0, that the two runs showed the same pictures
# byte for byte, and that four of them match their goldens and a few pixels
# worked out by hand: the talker met in the school, the tetherball stand-in,
# the stadium's introduction and the stadium.
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=... -DGOLDEN=... -DOUT=... [-DSTEP=a|b|check] -P run_walk.cmake
# STEP a or b makes only that run and check only checks the two runs made, so
# the runs can go side by side; without STEP the script does all three.
if(NOT DEFINED STEP)
  file(REMOVE_RECURSE ${OUT})
  set(runs a b)
elseif(STEP STREQUAL "check")
  set(runs)
else()
  set(runs ${STEP})
endif()
foreach(run ${runs})
  file(REMOVE_RECURSE ${OUT}/${run} ${OUT}/${run}-home)
  file(MAKE_DIRECTORY ${OUT}/${run} ${OUT}/${run}-home)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${OUT}/${run}-home/config XDG_DATA_HOME=${OUT}/${run}-home/data
            ${BRISKO} --headless --frames 1650 --input ${SCRIPT} --screenshots ${OUT}/${run} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 800)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (run ${run}) ended with ${rc}, not 0")
  endif()
endforeach()
if(DEFINED STEP AND NOT STEP STREQUAL "check")
  return()
endif()
file(GLOB shots RELATIVE ${OUT}/a ${OUT}/a/*.png)
list(LENGTH shots count)
if(NOT count EQUAL 33)
  message(FATAL_ERROR "run a wrote ${count} screenshots, not 33")
endif()
foreach(shot IN LISTS shots)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/${shot} ${OUT}/b/${shot} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "the second run's ${shot} differs from the first's")
  endif()
endforeach()
# Hand-worked colours: the screen's black top and bottom borders (16 rows),
# the tetherball pole's grey 0.85 = d9 and its ball's 1.0, 0.85, 0.1 = ff d9 1a
# (drawn unlit), the talker's and the sky's colours as their sources give them.
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
foreach(pair ${WALK_GOLDENS})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/a/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  execute_process(COMMAND ${CHECK} ${shot} ${WALK_STEADY_POINTS} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the borders and the ground worked out")
  endif()
  execute_process(COMMAND ${CHECK} ${shot} ${WALK_POINTS_${name}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
