# Runs multiplayer.txt beside this file on the test disc once, headless, from
# the scenarios' saved profile, and checks that the run ends by itself with 0,
# that the kid selection, the game's HUD, its post-game screen and the main
# menu after it reported ready in this order, that it printed the same lines
# and showed the same pictures byte for byte as its record
# (records/multiplayer.txt, scenario_checks.cmake), and that the checked
# frames match their goldens and the pixels worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DOUT=... -DSTEP=a -P run_multiplayer.cmake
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
    TIMEOUT 3500)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${STEP}) ended with ${rc}, not 0")
  endif()
  file(WRITE ${dir}-home/printed.txt "${printed}")
  brisko_scenario_lines(${dir}-home/printed.txt "<< FE >> ScreenReady screens/multiplayer/PlayerSetup"
                        "<< FE >> ScreenReady screens/multiplayer/GameRules"
                        "<< FE >> ScreenReady screens/tetherballhud/TetherballHud"
                        "<< FE >> ScreenReady screens/postgame/PostGame"
                        "<< FE >> ScreenReady screens/mainmenu/MainMenu")
  return()
endif()
brisko_scenario_repeats(${OUT} ${MULTIPLAYER_FRAMES} ${CMAKE_CURRENT_LIST_DIR}/records/multiplayer.txt
                        ${OUT}/a-home/printed.txt)
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} MULTIPLAYER_POINTS_ "${MULTIPLAYER_BORDER_POINTS}" ${MULTIPLAYER_GOLDENS})
