# Runs darts.txt on the test disc twice, headless, and checks that each run
# ends by itself with 0, that the two runs showed the same pictures byte for
# byte, and that the checked frames match their goldens and the pixels worked
# out by hand (points.cmake).
#   cmake -DBRISKO=... -DSCRIPT=.../darts.txt -DOUT=... -DSTEP=a|b -P run_darts.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_darts.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_start(${SCRIPT} ${dir}-home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${DARTS_FRAMES} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 3400)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${STEP}) ended with ${rc}, not 0")
  endif()
  return()
endif()
file(GLOB shots RELATIVE ${OUT}/a ${OUT}/a/*.png)
list(LENGTH shots count)
math(EXPR expected "${DARTS_FRAMES} / 50")
if(NOT count EQUAL expected)
  message(FATAL_ERROR "run a wrote ${count} screenshots, not ${expected}")
endif()
foreach(shot IN LISTS shots)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/${shot} ${OUT}/b/${shot} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "the second run's ${shot} differs from the first's")
  endif()
endforeach()
foreach(pair ${DARTS_GOLDENS})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/a/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  execute_process(COMMAND ${CHECK} ${shot} ${DARTS_BORDER_POINTS} ${DARTS_POINTS_${name}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
