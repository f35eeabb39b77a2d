# Runs a dart shootout script on the test disc once, headless, and checks that
# the run ends by itself with 0, that it showed the same pictures byte for byte
# as its record (records/darts.txt or records/kids.txt, scenario_checks.cmake),
# and that the checked frames match their goldens and the pixels worked out by
# hand (points.cmake).
# RUN names the script's frames, goldens and points in points.cmake: DARTS
# (darts.txt, the points dare, the default) or KIDS (kids.txt, the won course).
#   cmake -DBRISKO=... -DSCRIPT=.../darts.txt -DOUT=... -DSTEP=a [-DRUN=KIDS] -P run_darts.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check [-DRUN=KIDS] -P run_darts.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
if(NOT DEFINED RUN)
  set(RUN DARTS)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_start(${SCRIPT} ${dir}-home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${${RUN}_FRAMES} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 3400)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${STEP}) ended with ${rc}, not 0")
  endif()
  return()
endif()
string(TOLOWER ${RUN} record)
brisko_scenario_repeats(${OUT} ${${RUN}_FRAMES} ${CMAKE_CURRENT_LIST_DIR}/records/${record}.txt)
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} ${RUN}_POINTS_ "${DARTS_BORDER_POINTS}" ${${RUN}_GOLDENS})
