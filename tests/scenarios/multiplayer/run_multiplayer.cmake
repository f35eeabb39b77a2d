# Runs multiplayer.txt beside this file on the test disc twice, headless, from
# the scenarios' saved profile, and checks that each run ends by itself with
# 0, that the kid selection reported ready, that the two runs showed the same
# pictures byte for byte, and that the checked frames match their goldens and
# the pixels worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DOUT=... -DSTEP=a|b -P run_multiplayer.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_multiplayer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_profile(${BRISKO} saved)
  file(COPY ${saved}/ DESTINATION ${dir}-home/nand)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --verbose --frames ${MULTIPLAYER_FRAMES} --input ${CMAKE_CURRENT_LIST_DIR}/multiplayer.txt
            --nand ${dir}-home/nand --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    ERROR_VARIABLE printed
    TIMEOUT 1500)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${STEP}) ended with ${rc}, not 0")
  endif()
  if(NOT printed MATCHES "ScreenReady screens/multiplayer/PlayerSetup")
    message(FATAL_ERROR "the kid selection never reported ready:\n${printed}")
  endif()
  return()
endif()
brisko_scenario_same_runs(${OUT} ${MULTIPLAYER_FRAMES})
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} MULTIPLAYER_POINTS_ "${MULTIPLAYER_BORDER_POINTS}" ${MULTIPLAYER_GOLDENS})
