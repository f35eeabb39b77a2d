# The footie game end to end on the test disc, headless: the program with
# its watcher plays footie.txt (its presses and traces timed on such runs)
# twice (a and b); then the checks.
#   cmake -DBRISKO=... -DSCRIPT=.../footie.txt -DOUT=... -DSTEP=a|b -P run_footie.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_footie.cmake
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/shots ${dir}/home)
  brisko_scenario_start(${SCRIPT} ${dir}/start ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${BRISKO} --headless --frames ${FOOTIE_FRAMES} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --screenshots ${dir}/shots --every 50
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT 1700)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

# The watcher's lines, in this order (others come between).
file(STRINGS ${OUT}/a/out.txt lines)
set(at 0)
list(LENGTH lines count)
foreach(line IN LISTS FOOTIE_LINES)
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
    message(FATAL_ERROR "the watcher did not print \"${line}\" where it should:\n${lines}")
  endif()
endforeach()

# Both runs the same: the watcher's lines and every screenshot byte for byte.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/out.txt ${OUT}/b/out.txt RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the second run's watcher printed other lines than the first's")
endif()
file(GLOB shots RELATIVE ${OUT}/a/shots ${OUT}/a/shots/*.png)
list(LENGTH shots n)
if(n LESS 10)
  message(FATAL_ERROR "the first run wrote ${n} screenshots")
endif()
foreach(shot IN LISTS shots)
  # The title's tween (frames 240 to 380) starts in the frame in which the
  # drive finishes reading the title's movie, which a heavily loaded machine
  # can still move under the sanitizers; it is not compared.
  if(shot MATCHES "^frame_000([0-9]+)\\.png$" AND CMAKE_MATCH_1 GREATER_EQUAL 240 AND CMAKE_MATCH_1 LESS_EQUAL 380)
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/shots/${shot} ${OUT}/b/shots/${shot}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "the second run's ${shot} differs from the first's")
  endif()
endforeach()

# The checked frames: the pixels worked out by hand, then the golden.
foreach(pair ${FOOTIE_GOLDENS})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  set(shot ${OUT}/a/shots/frame_${frame}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
  execute_process(COMMAND ${CHECK} ${shot} ${FOOTIE_POINTS_${name}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
