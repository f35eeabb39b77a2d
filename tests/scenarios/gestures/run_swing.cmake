# Runs the probe program headless on the test disc with a scripted swing and
# checks that the gesture callback fired exactly once, on channel 0.
#   cmake -DPROBE=... -DSCRIPT=... -P run_swing.cmake
execute_process(
  COMMAND ${PROBE} --headless --frames 300 --input ${SCRIPT}
  OUTPUT_VARIABLE out
  RESULT_VARIABLE rc
  TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program ended with ${rc}, not 0\n${out}")
endif()
string(REGEX MATCHALL "gesture TB_RegularStrike channel 0 frame [0-9]+" hits "${out}")
list(LENGTH hits n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "TB_RegularStrike fired ${n} times, not once:\n${out}")
endif()
message(STATUS "${hits}")
