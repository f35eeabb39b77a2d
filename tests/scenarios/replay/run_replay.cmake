# Records a session headless, then replays the recording: the replay must stop by
# itself at the recording's last step with code 0, after exactly the recorded
# frames, each with its screenshot, and show the same pictures.
#   cmake -DBRISKO=... -DSCRIPT=... -DOUT=... -P run_replay.cmake
set(frames 40)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${BRISKO} --headless --frames ${frames} --input ${SCRIPT} --record ${OUT}/session.txt
          --screenshots ${OUT}/recorded --every 1
  RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "recording ended with ${rc}, not 0")
endif()
file(STRINGS ${OUT}/session.txt lines)
list(GET lines -1 last)
if(NOT last MATCHES "^[0-9]+ end$")
  message(FATAL_ERROR "the recording does not end with its end line: \"${last}\"")
endif()

# No --frames: the script alone ends the run.
execute_process(
  COMMAND ${BRISKO} --headless --input ${OUT}/session.txt --screenshots ${OUT}/replayed
  RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the replay ended with ${rc}, not 0")
endif()
file(GLOB shots RELATIVE ${OUT}/replayed ${OUT}/replayed/*.png)
list(LENGTH shots count)
if(NOT count EQUAL frames)
  message(FATAL_ERROR "the replay made ${count} screenshots, not ${frames}")
endif()
foreach(n RANGE 1 ${frames})
  string(LENGTH "${n}" digits)
  math(EXPR pad "6 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  set(name frame_${zeros}${n}.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/replayed/${name}
                          ${OUT}/recorded/${name} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${name} of the replay differs from the recording's")
  endif()
endforeach()
