# The new player's road end to end (road.txt from an empty flash folder, then
# again.txt on the folder it left), twice, headless: a and b each run both
# starts into OUT/road/<run> and OUT/again/<run>; the check compares the runs
# byte for byte and the checked frames with their goldens and the pixels
# worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DOUT=... -DSTEP=a|b -P run_road.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_road.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(home ${OUT}/home-${STEP})
  set(nand ${OUT}/nand-${STEP})
  file(REMOVE_RECURSE ${home} ${nand} ${OUT}/road/${STEP} ${OUT}/again/${STEP})
  file(MAKE_DIRECTORY ${home} ${nand} ${OUT}/road/${STEP} ${OUT}/again/${STEP})
  foreach(start road again)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data
              ${BRISKO} --headless --frames ${ROAD_${start}_FRAMES} --input ${CMAKE_CURRENT_LIST_DIR}/${start}.txt
              --nand ${nand} --screenshots ${OUT}/${start}/${STEP} --every 50
      RESULT_VARIABLE rc
      TIMEOUT 1700)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "brisko (${start}, ${STEP}) ended with ${rc}, not 0")
    endif()
  endforeach()
  return()
endif()
foreach(start road again)
  brisko_scenario_same_runs(${OUT}/${start} ${ROAD_${start}_FRAMES})
  brisko_scenario_goldens(${OUT}/${start} ${CHECK} ${GOLDEN} ROAD_POINTS_ "" ${ROAD_${start}_GOLDENS})
endforeach()
