# A minigame played end to end on the test disc, headless: the scenario's
# probe plays SCRIPT (its presses and traces timed on such runs) once (run a);
# then the checks, RECORD (the default build's run, scenario_checks.cmake)
# among them. POINTS is the scenario's points.cmake, which names its
# lists with PREFIX: PREFIX_FRAMES, PREFIX_LINES and PREFIX_GOLDENS (with
# -DCASE=X, PREFIX_X_FRAMES, PREFIX_X_LINES and PREFIX_X_GOLDENS instead), the
# border points PREFIX_BORDER and each golden's points PREFIX_POINTS_<name>;
# a long run may give its own PREFIX_TIMEOUT (or PREFIX_X_TIMEOUT), in seconds.
#   cmake -DBRISKO=... -DSCRIPT=... -DPOINTS=... -DPREFIX=... [-DCASE=X] -DOUT=... -DSTEP=a
#         -P run_game_scenario.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DPOINTS=... -DPREFIX=... [-DCASE=X] -DRECORD=... -DOUT=...
#         -DSTEP=check -P run_game_scenario.cmake
include(${POINTS})
include(${CMAKE_CURRENT_LIST_DIR}/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/scenario_checks.cmake)
set(run ${PREFIX})
if(DEFINED CASE)
  set(run ${PREFIX}_${CASE})
endif()
set(frames ${${run}_FRAMES})
set(timeout 1700)
if(DEFINED ${run}_TIMEOUT)
  set(timeout ${${run}_TIMEOUT})
endif()
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/home)
  brisko_scenario_start(${SCRIPT} ${dir}/start ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${BRISKO} --headless --frames ${frames} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT ${timeout})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

# The watcher's lines, in this order (others come between); the run printed
# the same lines and drew the same pictures as the record; the checked frames
# show the pixels worked out by hand (the border points and their own) and
# their goldens.
brisko_scenario_lines(${OUT}/a/out.txt ${${run}_LINES})
brisko_scenario_repeats(${OUT} ${frames} ${RECORD} ${OUT}/a/out.txt)
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} ${PREFIX}_POINTS_ "${${PREFIX}_BORDER}" ${${run}_GOLDENS})
