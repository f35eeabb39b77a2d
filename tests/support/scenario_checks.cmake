# The checks that the minigame scenarios' runners share, run after their two
# runs a and b, which took a screenshot every 50 frames into OUT/a and OUT/b.
#
#   brisko_scenario_same_runs(OUT FRAMES)
# run a wrote FRAMES / 50 screenshots and run b the same pictures byte for byte.
#
#   brisko_scenario_goldens(OUT CHECK GOLDEN POINTS BORDER frame:name ...)
# each listed frame of run a shows the colours worked out by hand (the border
# points BORDER, a list, and the points in the variable POINTS<name>) and is
# the golden GOLDEN/<name>.png.

function(brisko_scenario_same_runs out frames)
  file(GLOB shots RELATIVE ${out}/a ${out}/a/*.png)
  list(LENGTH shots count)
  math(EXPR expected "${frames} / 50")
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "run a wrote ${count} screenshots, not ${expected}")
  endif()
  foreach(shot IN LISTS shots)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out}/a/${shot} ${out}/b/${shot} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "the second run's ${shot} differs from the first's")
    endif()
  endforeach()
endfunction()

function(brisko_scenario_goldens out check golden points border)
  foreach(pair IN LISTS ARGN)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 frame)
    list(GET pair 1 name)
    set(shot ${out}/a/frame_${frame}.png)
    if(NOT EXISTS ${shot})
      message(FATAL_ERROR "no screenshot ${shot}")
    endif()
    execute_process(COMMAND ${check} ${shot} ${border} ${${points}${name}} RESULT_VARIABLE bad)
    if(NOT bad EQUAL 0)
      message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${golden}/${name}.png RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
    endif()
  endforeach()
endfunction()

#   brisko_scenario_lines(FILE line ...)
# FILE, a run's printed output, holds each listed line, in this order (other
# lines may come between).
function(brisko_scenario_lines file)
  file(STRINGS ${file} lines)
  set(at 0)
  list(LENGTH lines count)
  foreach(line IN LISTS ARGN)
    set(found -1)
    while(at LESS count)
      list(GET lines ${at} got)
      math(EXPR at "${at} + 1")
      if(got STREQUAL line)
        set(found ${at})
        break()
      endif()
    endwhile()
    if(found EQUAL -1)
      message(FATAL_ERROR "${file} does not hold \"${line}\" where expected")
    endif()
  endforeach()
endfunction()

#   brisko_scenario_sound(WAVCHECK WAV "FROM|TO" WHAT)
# The run's WAV holds sound in every 10 ms of [FROM, TO) ms from the sound
# engine's start (WHAT names it in the failure).
function(brisko_scenario_sound wavcheck wav window what)
  string(REPLACE "|" ";" window "${window}")
  list(GET window 0 from)
  list(GET window 1 to)
  execute_process(COMMAND ${wavcheck} ${wav} ${from} ${to} steady RESULT_VARIABLE crc OUTPUT_VARIABLE report)
  message(STATUS "${report}")
  if(NOT crc EQUAL 0)
    message(FATAL_ERROR "${what} is not steady in [${from}, ${to}) ms")
  endif()
endfunction()

#   brisko_scenario_tone(WAVCHECK WAV "FROM|TO|HZ|tone" WHAT)
# Some 20 ms of [FROM, TO) ms of the run's WAV holds a full-volume tone of HZ
# (the test disc's UI tones), or with "notone" none does.
function(brisko_scenario_tone wavcheck wav check what)
  string(REPLACE "|" ";" check "${check}")
  list(GET check 0 from)
  list(GET check 1 to)
  list(GET check 2 hz)
  list(GET check 3 mode)
  execute_process(COMMAND ${wavcheck} ${wav} ${from} ${to} ${mode} ${hz} RESULT_VARIABLE crc OUTPUT_VARIABLE report)
  message(STATUS "${report}")
  if(NOT crc EQUAL 0)
    message(FATAL_ERROR "${what}: [${from}, ${to}) ms does not hold what ${mode} ${hz} Hz asks")
  endif()
endfunction()
