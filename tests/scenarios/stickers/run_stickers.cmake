# Runs stickers.txt beside this file on the test disc twice, headless, each
# followed by a second start (again.txt) on the flash folder it left, and
# checks that each run ends by itself with 0, that the cover's save rewrote
# the profile's file in the flash folder (the same bytes in both runs), that
# the two runs showed the same pictures byte for byte, and that the checked
# frames match their goldens and the pixels worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DOUT=... -DSTEP=a|b -P run_stickers.cmake
#   cmake -DCHECK=<pixelcheck> -DBRISKO=... -DGOLDEN=... -DOUT=... -DSTEP=check -P run_stickers.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
set(save title/RSKE00/data/000)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_start(${CMAKE_CURRENT_LIST_DIR}/stickers.txt ${dir}-home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${STICKERS_FRAMES} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND}
            --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 1700)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${STEP}) ended with ${rc}, not 0")
  endif()
  # The saved folder as the first start left it, for the comparison below.
  file(REMOVE_RECURSE ${dir}-saved ${OUT}/again/${STEP})
  file(COPY ${SCENARIO_NAND}/ DESTINATION ${dir}-saved)
  file(MAKE_DIRECTORY ${OUT}/again/${STEP})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${STICKERS_AGAIN_FRAMES} --input ${CMAKE_CURRENT_LIST_DIR}/again.txt
            --nand ${SCENARIO_NAND} --screenshots ${OUT}/again/${STEP} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 1700)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (again, ${STEP}) ended with ${rc}, not 0")
  endif()
  return()
endif()
brisko_scenario_profile(${BRISKO} start)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${start}/${save} ${OUT}/a-saved/${save} RESULT_VARIABLE same)
if(same EQUAL 0)
  message(FATAL_ERROR "the cover's save left the profile's file as it was")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a-saved/${save} ${OUT}/b-saved/${save}
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the second run saved other bytes than the first")
endif()
brisko_scenario_same_runs(${OUT} ${STICKERS_FRAMES})
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} STICKERS_POINTS_ "${STICKERS_BORDER_POINTS}" ${STICKERS_GOLDENS})
brisko_scenario_same_runs(${OUT}/again ${STICKERS_AGAIN_FRAMES})
brisko_scenario_goldens(${OUT}/again ${CHECK} ${GOLDEN} STICKERS_POINTS_ "${STICKERS_BORDER_POINTS}" ${STICKERS_AGAIN_GOLDENS})
