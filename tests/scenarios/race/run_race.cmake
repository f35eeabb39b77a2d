# Runs one of the race's scripts (CASE: sprint.txt or knockout.txt beside this
# file) on the test disc twice, headless, and checks that each run ends by
# itself with 0, that the two runs showed the same pictures byte for byte, and
# that the checked frames match their goldens and the pixels worked out by
# hand (points.cmake).
#   cmake -DBRISKO=... -DCASE=sprint -DOUT=... -DSTEP=a|b -P run_race.cmake
#   cmake -DCHECK=<pixelcheck> -DCASE=sprint -DGOLDEN=... -DOUT=... -DSTEP=check -P run_race.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
set(frames ${RACE_${CASE}_FRAMES})
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_start(${CMAKE_CURRENT_LIST_DIR}/${CASE}.txt ${dir}-home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${frames} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND}
            --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 1500)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${CASE}, ${STEP}) ended with ${rc}, not 0")
  endif()
  return()
endif()
brisko_scenario_same_runs(${OUT} ${frames})
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} RACE_POINTS_ "${RACE_BORDER_POINTS}" ${RACE_${CASE}_GOLDENS})
