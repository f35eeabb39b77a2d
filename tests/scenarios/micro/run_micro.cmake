# Runs one micro-game script on the test disc headless with the watcher
# (probe.cpp), or checks the run of every script: each run ends by itself
# with 0, the watcher printed the lines expected (checks.cmake), the run
# printed the same lines and showed the same pictures byte for byte as its
# record (records/<name>.txt, scenario_checks.cmake), and some of them match
# their goldens and a few pixels worked out by hand.
#   cmake -DPROBE=... -DSCRIPT=<dir>/<name>.txt -DOUT=... -DSTEP=<name>-a -P run_micro.cmake
#   cmake -DCHECK=<pixelcheck> -DSCRIPT_DIR=<dir> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_micro.cmake
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
include(${here}/checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/shots ${dir}/home)
  brisko_scenario_start(${SCRIPT} ${dir}/home ${PROBE})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${PROBE} --headless --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir}/shots --every 50
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT 1700)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

foreach(name IN LISTS MICRO_SCRIPTS)
  # The watcher's lines without their retrace counts, in this order (others
  # may come between).
  file(STRINGS ${OUT}/${name}-a/out.txt raw)
  set(lines)
  foreach(line IN LISTS raw)
    string(REGEX REPLACE "^[0-9]+ " "" line "${line}")
    list(APPEND lines "${line}")
  endforeach()
  set(at 0)
  list(LENGTH lines count)
  foreach(line IN LISTS MICRO_WANT_${name})
    set(found -1)
    while(at LESS count)
      list(GET lines ${at} got)
      math(EXPR at "${at} + 1")
      if(got STREQUAL line)
        set(found 1)
        break()
      endif()
    endwhile()
    if(found EQUAL -1)
      message(FATAL_ERROR "${name}: the watcher did not print \"${line}\" where it should:\n${lines}")
    endif()
  endforeach()
  # Lines that must never come.
  foreach(line IN LISTS MICRO_NEVER_${name})
    list(FIND lines "${line}" bad)
    if(NOT bad EQUAL -1)
      message(FATAL_ERROR "${name}: the watcher printed \"${line}\"")
    endif()
  endforeach()

  # Byte for byte.
  file(GLOB shots RELATIVE ${OUT}/${name}-a/shots ${OUT}/${name}-a/shots/*.png)
  list(LENGTH shots n)
  if(n LESS 10)
    message(FATAL_ERROR "${name}: run a wrote ${n} screenshots")
  endif()
  brisko_scenario_record(${here}/records/${name}.txt ${OUT}/${name}-a/shots ${OUT}/${name}-a/out.txt)

  foreach(pair IN LISTS MICRO_GOLDENS_${name})
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 frame)
    list(GET pair 1 golden)
    set(shot ${OUT}/${name}-a/shots/frame_${frame}.png)
    if(NOT EXISTS ${shot})
      message(FATAL_ERROR "no screenshot ${shot}")
    endif()
    execute_process(COMMAND ${CHECK} ${shot} ${MICRO_BORDER_POINTS} ${MICRO_POINTS_${golden}} RESULT_VARIABLE bad)
    if(NOT bad EQUAL 0)
      message(FATAL_ERROR "${shot} does not show the colours worked out for ${golden}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${golden}.png RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${shot} differs from the golden ${golden}.png")
    endif()
  endforeach()
endforeach()
