# Runs one of the race's scripts (CASE: sprint.txt or knockout.txt beside this
# file, played by the game from the world, the sprint under probe.cpp's
# watcher, or split.txt and zap.txt, the races probe.cpp starts; it reads the
# case from BRISKO_RACE_PROBE; the profile owns RACE_<CASE>_ABILITIES where
# points.cmake gives them) on the
# test disc once, headless, and checks that the run ends by itself with 0,
# that it printed the same lines and showed the same pictures byte for byte as
# its record (records/<case>.txt, scenario_checks.cmake), that the program
# printed the lines expected of the run in their order (where points.cmake
# lists them), that its WAV holds the race's sound (where points.cmake gives a
# window), and that the checked frames match their goldens and the pixels
# worked out by hand (points.cmake).
#   cmake -DBRISKO=... -DCASE=sprint -DOUT=... -DSTEP=a -P run_race.cmake
#   cmake -DCHECK=<pixelcheck> -DWAVCHECK=<wavcheck> -DCASE=sprint -DGOLDEN=... -DOUT=... -DSTEP=check
#         -P run_race.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
set(frames ${RACE_${CASE}_FRAMES})
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  set(owned)
  if(DEFINED RACE_${CASE}_ABILITIES)
    set(owned ABILITIES ${RACE_${CASE}_ABILITIES})
  endif()
  brisko_scenario_start(${CMAKE_CURRENT_LIST_DIR}/${CASE}.txt ${dir}-home ${BRISKO} ${owned})
  set(wav)
  if(DEFINED RACE_${CASE}_SOUND OR DEFINED RACE_${CASE}_TONES)
    set(wav --wav ${dir}.wav)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            BRISKO_RACE_PROBE=${CASE}
            ${BRISKO} --headless --frames ${frames} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND}
            --screenshots ${dir} --every 50 ${wav}
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}-out.txt
    TIMEOUT 2300)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${CASE}, ${STEP}) ended with ${rc}, not 0")
  endif()
  return()
endif()
brisko_scenario_repeats(${OUT} ${frames} ${CMAKE_CURRENT_LIST_DIR}/records/${CASE}.txt ${OUT}/a-out.txt)
brisko_scenario_lines(${OUT}/a-out.txt ${RACE_${CASE}_LINES})
# The race's sound: run a's WAV holds sound in every 10 ms of the window.
if(DEFINED RACE_${CASE}_SOUND)
  brisko_scenario_sound(${WAVCHECK} ${OUT}/a.wav "${RACE_${CASE}_SOUND}" "the race's sound")
endif()
# Single sounds: each names its window, its tone and whether it is there.
foreach(tone IN LISTS RACE_${CASE}_TONES)
  brisko_scenario_tone(${WAVCHECK} ${OUT}/a.wav "${tone}" "the race's ${CASE}")
endforeach()
brisko_scenario_goldens(${OUT} ${CHECK} ${GOLDEN} RACE_POINTS_ "${RACE_BORDER_POINTS}" ${RACE_${CASE}_GOLDENS})
