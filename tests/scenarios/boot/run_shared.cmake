# The one headless run on the test disc with the scripted A press that the boot,
# movie and sound scenarios check (each with -DSHARED=ON): 360 frames, a
# screenshot after every frame into OUT and the sound into OUT/sound.wav; the
# program must end by itself with code 0 at the frame limit.
#   cmake -DBRISKO=... -DSCRIPT=... -DOUT=... -P run_shared.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${BRISKO} --headless --frames 360 --input ${SCRIPT} --screenshots ${OUT} --wav ${OUT}/sound.wav
  RESULT_VARIABLE rc
  TIMEOUT 800)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "brisko ended with ${rc}, not 0")
endif()
