# The new player's road end to end (road.txt from an empty flash folder, then
# again.txt on the folder it left), headless: run a runs both starts into
# OUT/road/a and OUT/again/a; the check compares each start byte for byte with
# its record (records/road.txt, records/again.txt, scenario_checks.cmake) and
# the checked frames with their goldens and the pixels worked out by hand
# (points.cmake).
#   cmake -DBRISKO=... -DOUT=... -DSTEP=a -P run_road.cmake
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
  brisko_scenario_repeats(${OUT}/${start} ${ROAD_${start}_FRAMES} ${CMAKE_CURRENT_LIST_DIR}/records/${start}.txt)
  brisko_scenario_goldens(${OUT}/${start} ${CHECK} ${GOLDEN} ROAD_POINTS_ "" ${ROAD_${start}_GOLDENS})
endforeach()
