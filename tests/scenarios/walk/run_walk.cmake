# Runs the two walks on the test disc once each, headless, and checks that
# each run ends by itself with 0, that each walk showed the same pictures byte
# for byte as its record (records/<walk>.txt, scenario_checks.cmake), and
# that some of them match their goldens and a few pixels worked out by hand:
# walk.txt through the side gate into the stadium (its introduction and the
# stadium), tetherball.txt to the talker, into the tetherball game through its
# pre-game screen and out through its pause overlay's quit.
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=.../walk.txt -DGOLDEN=... -DOUT=... [-DSTEP=<walk>-a|check] -P run_walk.cmake
# STEP <walk>-a (for example tetherball-a) makes only that run and check
# only checks the runs made, so the runs can go side by side; without STEP the
# script does all of them.
include(${CMAKE_CURRENT_LIST_DIR}/points.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
get_filename_component(walk_dir ${SCRIPT} DIRECTORY)
set(runs)
if(NOT DEFINED STEP)
  file(REMOVE_RECURSE ${OUT})
  foreach(walk IN LISTS WALKS)
    list(APPEND runs ${walk}-a)
  endforeach()
elseif(NOT STEP STREQUAL "check")
  set(runs ${STEP})
endif()
foreach(run IN LISTS runs)
  string(REGEX REPLACE "-a$" "" walk ${run})
  set(dir ${OUT}/${run})
  file(REMOVE_RECURSE ${dir} ${dir}-home)
  file(MAKE_DIRECTORY ${dir} ${dir}-home)
  brisko_scenario_start(${walk_dir}/${walk}.txt ${dir}-home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}-home/config XDG_DATA_HOME=${dir}-home/data
            ${BRISKO} --headless --frames ${WALK_FRAMES_${walk}} --input ${SCENARIO_SCRIPT}
            --nand ${SCENARIO_NAND} --screenshots ${dir} --every 50
    RESULT_VARIABLE rc
    TIMEOUT 1700)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (${run}) ended with ${rc}, not 0")
  endif()
endforeach()
if(DEFINED STEP AND NOT STEP STREQUAL "check")
  return()
endif()
foreach(walk IN LISTS WALKS)
  set(frames ${WALK_FRAMES_${walk}})
  file(GLOB shots RELATIVE ${OUT}/${walk}-a ${OUT}/${walk}-a/*.png)
  list(LENGTH shots count)
  math(EXPR expected "${frames} / 50")
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${walk} run a wrote ${count} screenshots, not ${expected}")
  endif()
  brisko_scenario_record(${CMAKE_CURRENT_LIST_DIR}/records/${walk}.txt ${OUT}/${walk}-a)
  foreach(pair ${WALK_GOLDENS_${walk}})
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 frame)
    list(GET pair 1 name)
    set(shot ${OUT}/${walk}-a/frame_${frame}.png)
    if(NOT EXISTS ${shot})
      message(FATAL_ERROR "no screenshot ${shot}")
    endif()
    execute_process(COMMAND ${CHECK} ${shot} ${WALK_BORDER_POINTS} ${WALK_POINTS_${name}} RESULT_VARIABLE bad)
    if(NOT bad EQUAL 0)
      message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
    endif()
  endforeach()
endforeach()
