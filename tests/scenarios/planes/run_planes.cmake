# Runs a script of this folder (RUN: planes, the game from the world, or
# split, the two-player game the probe starts) on the test disc once,
# headless, and checks that the run ends by itself with 0, that it printed the
# same lines and showed the same pictures byte for byte as its record
# (records/<run>.txt, scenario_checks.cmake), that the program printed the lines
# expected of the run in their order, that its WAV holds the game's sound
# (where points.cmake gives a window), and that the checked frames match their
# goldens and the pixels worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DRUN=planes|split -DOUT=... -DSTEP=a -P run_planes.cmake
#   cmake -DCHECK=<pixelcheck> -DWAVCHECK=<wavcheck> -DGOLDEN=... -DRUN=... -DOUT=... -DSTEP=check -P run_planes.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
string(TOUPPER ${RUN} P)
set(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/${RUN}.txt)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_start(${SCRIPT} ${dir}-home ${BRISKO})
  set(wav)
  if(DEFINED ${P}_SOUND)
    set(wav --wav ${dir}.wav)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${${P}_FRAMES} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir} --every 50 ${wav}
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}-out.txt
    TIMEOUT 2300)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${STEP}) ended with ${rc}, not 0")
  endif()
  return()
endif()
brisko_scenario_repeats(${OUT} ${${P}_FRAMES} ${CMAKE_CURRENT_LIST_DIR}/records/${RUN}.txt ${OUT}/a-out.txt)
# The printed lines, in this order (others may come between).
brisko_scenario_lines(${OUT}/a-out.txt ${${P}_LINES})
# The game's sound: run a's WAV holds sound in every 10 ms of the window.
if(DEFINED ${P}_SOUND)
  brisko_scenario_sound(${WAVCHECK} ${OUT}/a.wav "${${P}_SOUND}" "the paper airplanes' sound")
endif()
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} ${P}_POINTS_ "${PLANES_BORDER_POINTS}" ${${P}_GOLDENS})
