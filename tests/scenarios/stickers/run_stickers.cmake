# Runs stickers.txt beside this file on the test disc once, headless,
# followed by a second start (again.txt) on the flash folder it left, and
# checks that each start ends by itself with 0, that the cover's save rewrote
# the profile's file in the flash folder, that the save and the pictures are
# byte for byte those of the record (records/stickers.txt, records/again.txt,
# scenario_checks.cmake), and that the checked frames match their goldens and
# the pixels worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DOUT=... -DSTEP=a -P run_stickers.cmake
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
brisko_scenario_repeats(${OUT} ${STICKERS_FRAMES} ${CMAKE_CURRENT_LIST_DIR}/records/stickers.txt ${OUT}/a-saved/${save})
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} STICKERS_POINTS_ "${STICKERS_BORDER_POINTS}" ${STICKERS_GOLDENS})
brisko_scenario_repeats(${OUT}/again ${STICKERS_AGAIN_FRAMES} ${CMAKE_CURRENT_LIST_DIR}/records/again.txt)
brisko_scenario_goldens(${OUT}/again ${CHECK} ${GOLDEN} STICKERS_POINTS_ "${STICKERS_BORDER_POINTS}" ${STICKERS_AGAIN_GOLDENS})
