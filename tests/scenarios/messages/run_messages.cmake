# The program's messages, a table of command lines: each case runs the program
# and checks its exit code and everything it wrote on standard error, which
# must be exactly the lines given (each a regular expression). Every line of a
# run without --verbose starts with "brisko:".
#   cmake -DBRISKO=... -DOUT=<scratch folder> -P run_messages.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/home/config ${OUT}/home/data)
file(WRITE ${OUT}/stray/readme.txt "not a game disc\n")
file(WRITE ${OUT}/a_file "x\n")
# Warnings in the file's line order: a binding's unknown key name (checked
# with the bindings, after the other lines were read) comes between them.
file(WRITE ${OUT}/settings.ini "language = english\nsound = loud\n[input]\nkey.a = NoSuchKey\nkey.1 =\nwheel.a = up\n")

set(ini ${OUT}/settings.ini)

# check(NAME CODE LINES ARGS...): LINES are the expected lines of standard
# error, regular expressions joined by "##" ("" for none). ENV_EXTRA, when
# set, is put before the program on the env line (--unset=NAME, NAME=VALUE).
function(check name code want)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${ENV_EXTRA} XDG_CONFIG_HOME=${OUT}/home/config XDG_DATA_HOME=${OUT}/home/data
            ${BRISKO} ${ARGN}
    RESULT_VARIABLE rc
    OUTPUT_QUIET
    ERROR_VARIABLE err
    TIMEOUT 900)
  if(NOT rc EQUAL code)
    message(FATAL_ERROR "${name}: exit ${rc}, not ${code}\n${err}")
  endif()
  string(REGEX REPLACE "\n$" "" err "${err}")
  set(lines "")
  if(NOT err STREQUAL "")
    string(REPLACE ";" "\\;" escaped "${err}")
    string(REPLACE "\n" ";" lines "${escaped}")
  endif()
  set(patterns "")
  if(NOT want STREQUAL "")
    string(REPLACE "##" ";" patterns "${want}")
  endif()
  list(LENGTH lines got)
  list(LENGTH patterns count)
  if(NOT got EQUAL count)
    message(FATAL_ERROR "${name}: ${got} lines on standard error, not ${count}:\n${err}")
  endif()
  set(i 0)
  foreach(line IN LISTS lines)
    list(GET patterns ${i} pattern)
    if(NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "${name}: line ${i}, \"${line}\", does not match \"${pattern}\"\n${err}")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

check("a stray file for a disc" 1
      "^brisko: the disc folder \".*/stray\" holds no game: data/db/db.vlt is missing$"
      --headless --disc ${OUT}/stray)
check("--host-dir naming a file" 2 "^brisko: the --host-dir \".*/a_file\" is not a folder$"
      --headless --frames 1 --host-dir ${OUT}/a_file)
check("--record into a file's place" 2
      "^brisko: cannot write the input script \".*/a_file/rec.txt\": Not a directory$"
      --headless --frames 1 --record ${OUT}/a_file/rec.txt)
check("--wav into a file's place" 2 "^brisko: cannot write the WAV file \".*/a_file/out.wav\": .+$"
      --headless --frames 1 --wav ${OUT}/a_file/out.wav)
check("--wav in new folders" 0 "" --headless --frames 1 --wav ${OUT}/wav/deep/out.wav)
if(NOT EXISTS ${OUT}/wav/deep/out.wav)
  message(FATAL_ERROR "--wav did not make its folders")
endif()
check("settings warnings in line order" 0
      "^brisko: .*/settings.ini:2: warning: bad value \"loud\" for sound: .*, ignored$##^brisko: .*/settings.ini:4: warning: unknown name \"NoSuchKey\" in key.a, ignored$##^brisko: .*/settings.ini:5: warning: empty value for key.1 in \\[input\\]: the default binding is kept$##^brisko: .*/settings.ini:6: warning: unknown key \"wheel.a\" in \\[input\\], ignored$"
      --headless --frames 1 --settings ${ini})
check("a quiet start of the test disc" 0 "" --headless --frames 30)
# The README's walk into the stadium, from the title through a saved profile.
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
brisko_scenario_start(${CMAKE_CURRENT_LIST_DIR}/../stadium/stadium.txt ${OUT}/stadium ${BRISKO})
check("a quiet walk into the stadium" 0 "" --headless --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND})
# No display at all: the display libraries SDL tries keep their complaints to
# themselves, and the one line says what to do.
set(ENV_EXTRA --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=XDG_RUNTIME_DIR --unset=SDL_VIDEODRIVER)
check("no display" 1 "^brisko: no display: .*. run with --headless to play without a window$" --frames 1)
unset(ENV_EXTRA)
