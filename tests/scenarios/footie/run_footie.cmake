# The footie game end to end on the test disc, headless: the program with
# its watcher plays footie.txt (its presses and traces timed on such runs)
# twice (a and b); then the checks.
#   cmake -DBRISKO=... -DSCRIPT=.../footie.txt -DOUT=... -DSTEP=a|b -P run_footie.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_footie.cmake
# -DCASE=BLOCK takes the block run's frames, lines and goldens instead.
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
if(DEFINED CASE)
  set(FOOTIE_FRAMES ${FOOTIE_${CASE}_FRAMES})
  set(FOOTIE_LINES ${FOOTIE_${CASE}_LINES})
  set(FOOTIE_GOLDENS ${FOOTIE_${CASE}_GOLDENS})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/home)
  brisko_scenario_start(${SCRIPT} ${dir}/start ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${BRISKO} --headless --frames ${FOOTIE_FRAMES} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT 1700)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

# The watcher's lines, in this order (others come between); both runs
# printed the same lines and drew the same pictures; the checked frames show
# the pixels worked out by hand (their points hold the borders) and their
# goldens.
brisko_scenario_lines(${OUT}/a/out.txt ${FOOTIE_LINES})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/out.txt ${OUT}/b/out.txt RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the second run's watcher printed other lines than the first's")
endif()
brisko_scenario_same_runs(${OUT} ${FOOTIE_FRAMES})
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} FOOTIE_POINTS_ "" ${FOOTIE_GOLDENS})
