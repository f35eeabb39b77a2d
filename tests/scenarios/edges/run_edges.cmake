# The edges scenario: seven walks on the test disc (north.txt ... stadium.txt,
# each described in its file) push the player's kid into every edge of the
# school, its south yard and the stadium for several seconds each: the
# school's north, west and south walls, the fence north of the gate, the
# building, the locked gate's doors, the yard's south wall, and, through the
# side gate, the stadium's east wall. Every position the probe prints must lie
# on a floor and inside the walls (checks.cmake); each walk ends against the
# edge it pushed last, 0.4 from its face (the kid's radius and skin) give or
# take 0.1: the fence's face is 0.1 and the walls' 0.25 from their middles.
# WALK names one walk to run alone, so that the seven can run side by side.
#   cmake -DPROBE=... -DSCRIPT=<dir>/edges.txt -DCHECKS=... [-DWALK=north] -P run_edges.cmake
include(${CHECKS})
get_filename_component(dir ${SCRIPT} DIRECTORY)
# walk | area | the coordinate that ends at the edge | its range
set(ends "north|0|x|19.4|19.6"        # the fence's west face 19.9
         "west|0|z|39.25|39.45"       # the north wall's face 39.75
         "building|0|z|-14.45|-14.25" # the building's north face -14.75
         "gate|0|x|19.4|19.6"         # the fence north of the doors, 19.9
         "yard|0|z|-79.45|-79.25"     # the yard's south wall's face -79.75
         "south|0|z|-39.45|-39.25"    # the school's south wall's face -39.75
         "stadium|1|x|99.25|99.45")   # the stadium's east wall's face 99.75
foreach(e IN LISTS ends)
  string(REPLACE "|" ";" e "${e}")
  list(GET e 0 name)
  list(GET e 1 want_area)
  list(GET e 2 axis)
  list(GET e 3 lo)
  list(GET e 4 hi)
  if(DEFINED WALK AND NOT name STREQUAL WALK)
    continue()
  endif()
  brisko_run_probe(${dir}/${name}.txt out)
  brisko_check_kid("${out}" ${name})
  list(GET KID_LAST 0 area)
  if(axis STREQUAL "x")
    list(GET KID_LAST 1 got)
  else()
    list(GET KID_LAST 3 got)
  endif()
  if(NOT area EQUAL want_area OR got LESS lo OR got GREATER hi)
    message(FATAL_ERROR "${name}: the walk ended in area ${area} at ${axis} = ${got}, not in area ${want_area} "
                        "with ${axis} from ${lo} to ${hi}")
  endif()
  message(STATUS "${name}: ends in area ${area} at ${axis} = ${got}")
endforeach()
