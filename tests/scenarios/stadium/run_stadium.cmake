# The stadium scenario: the README's way from the start to the stadium
# (stadium.txt) on the test disc, headless. The kid stays on the floors and
# inside the walls (edges/checks.cmake), goes east of the fence only through
# the side gate's gap, and ends in the stadium (area 1) on the line z = -11.5:
# the passage puts the kid at (24, 0, -11.5) facing east (direction 90), and
# the UP still held walks it straight on, a few metres east of 24.
#   cmake -DPROBE=... -DSCRIPT=stadium.txt -DCHECKS=... -P run_stadium.cmake
include(${CHECKS})
brisko_run_probe(${SCRIPT} out)
brisko_check_kid("${out}" stadium)
list(GET KID_LAST 0 area)
list(GET KID_LAST 1 x)
list(GET KID_LAST 3 z)
if(NOT area EQUAL 1 OR NOT z STREQUAL "-11.500" OR x LESS 24 OR x GREATER 40)
  message(FATAL_ERROR "the walk ended at ${KID_LAST} (area;x;y;z), not in the stadium east of 24 on z = -11.5")
endif()
message(STATUS "the walk ended in the stadium at x = ${x}, z = ${z}")
