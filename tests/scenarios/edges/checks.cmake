# Reads the kid probe's lines ("kid RETRACE AREA X Y Z") from OUT and checks
# them against the test disc's world: the floor's top is y = 0 (the kid may
# sink into it by less than 0.05, Bullet's contact margin); in the school
# (area 0) the kid stays inside its walls (x -60 and the fence at x = 20,
# z 40 and -40, each face 0.25 or, for the fence, 0.1 from its middle) or
# in its south yard (x -15 to 60, z down to -80), and east of the fence only
# in the side gate's gap (z -14 to -9) or the yard; the locked gate's doors
# (z -3 to 3) are never passed. In the stadium (area 1) the kid stays between
# the fence and the east wall (x 100), z -40 to 40. Sets KID_LAST to the last
# line's "AREA;X;Y;Z".
function(brisko_check_kid OUT name)
  string(REGEX MATCHALL "kid [0-9]+ [0-9]+ [-0-9.]+ [-0-9.]+ [-0-9.]+" lines "${OUT}")
  list(LENGTH lines n)
  if(n EQUAL 0)
    message(FATAL_ERROR "${name}: the probe printed no position")
  endif()
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" f "${line}")
    list(GET f 2 area)
    list(GET f 3 x)
    list(GET f 4 y)
    list(GET f 5 z)
    set(bad "")
    if(y LESS -0.05)
      set(bad "below the floor")
    elseif(area EQUAL 0)
      set(in_gap OFF)
      if(z GREATER -14 AND z LESS -9)
        set(in_gap ON)
      endif()
      if(x LESS -59.75 OR z GREATER 39.75)
        set(bad "outside the school's north or west wall")
      elseif(z LESS -39.75 AND (x LESS -14.75 OR x GREATER 59.75 OR z LESS -79.75))
        set(bad "outside the south yard's walls")
      elseif(x GREATER 19.9 AND NOT in_gap AND z GREATER -40)
        set(bad "east of the fence outside the side gate")
      endif()
    elseif(area EQUAL 1)
      if((x LESS 20.1 AND NOT (z GREATER -14 AND z LESS -9)) OR x GREATER 99.75 OR z LESS -39.75 OR z GREATER 39.75)
        set(bad "outside the stadium's walls")
      endif()
    endif()
    if(bad)
      message(FATAL_ERROR "${name}: the kid got ${bad}: ${line}")
    endif()
  endforeach()
  list(GET lines -1 last)
  string(REPLACE " " ";" f "${last}")
  list(SUBLIST f 2 4 f)
  set(KID_LAST "${f}" PARENT_SCOPE)
endfunction()

# Runs PROBE headless on one input script; fails unless it ends with 0.
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
function(brisko_run_probe script outvar)
  get_filename_component(bin ${PROBE} DIRECTORY)
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(from ${script} DIRECTORY)
  get_filename_component(from ${from} NAME)
  set(run ${bin}/scenario-${from}-${name})
  file(REMOVE_RECURSE ${run})
  brisko_scenario_start(${script} ${run} ${PROBE})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${run}/config XDG_DATA_HOME=${run}/data
            ${PROBE} --headless --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE rc
    TIMEOUT 600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script}: the program ended with ${rc}, not 0\n${err}")
  endif()
  set(${outvar} "${out}" PARENT_SCOPE)
endfunction()
