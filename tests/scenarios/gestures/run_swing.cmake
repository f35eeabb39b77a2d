# Runs the probe program headless on the test disc with a scripted swing, twice,
# and checks that the gesture callback fired exactly once, on channel 0, and on
# the same frame both times: under the virtual clock the host's speed must not
# move a frame, so a second run shows a timing leak that a single one only
# sometimes turns into a missed swing.
#   cmake -DPROBE=... -DSCRIPT=... -P run_swing.cmake
foreach(run a b)
  execute_process(
    COMMAND ${PROBE} --headless --frames 300 --input ${SCRIPT}
    OUTPUT_VARIABLE out
    RESULT_VARIABLE rc
    TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run}: the program ended with ${rc}, not 0\n${out}")
  endif()
  string(REGEX MATCHALL "gesture TB_RegularStrike channel 0 frame [0-9]+" hits "${out}")
  list(LENGTH hits n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "run ${run}: TB_RegularStrike fired ${n} times, not once:\n${out}")
  endif()
  set(hits_${run} "${hits}")
endforeach()
if(NOT hits_a STREQUAL hits_b)
  message(FATAL_ERROR "the runs differ: '${hits_a}', then '${hits_b}'")
endif()
message(STATUS "${hits_a}")
