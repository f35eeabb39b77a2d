# The game's sound end to end: a headless run on the test disc with a scripted A
# press writes its output to a WAV file (from the program's start). The engine
# starts once the strap warning is dismissed (2.3 s into the run); at start-up
# the common data set creates the Control instance, whose disc graph sounds a
# 60 ms tone at the next module update. The logo movie's first picture shows on
# frame 139 (2317 ms at 60 frames a second) and its sound, which the engine's
# service task streams, is a 500 Hz tone from 200 ms to 500 ms of the movie
# (tests/disc/video/logo.txt): 2517 ms to 2817 ms, heard up to three frames
# (50 ms) late, since a disc read is seen at the end of the frame it finishes
# in. Then the front end's boot intro lasts a second and the title starts the
# front-end music (about 4.27 s, a frame after the intro's end), which the
# profile screen after the title keeps; nothing else is due up to frame 360.
# So: silence before the start, the start's tone within the next 100 ms,
# silence until the logo's tone, the logo's tone in every 10 ms, silence after
# it until the title, and the music in every 10 ms from shortly after the
# title on.
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=... -DOUT=... -P run_audio.cmake
# With -DSHARED=ON, OUT is the WAV file of run_shared.cmake's run instead.
if(NOT SHARED)
  file(REMOVE ${OUT})
  execute_process(COMMAND ${BRISKO} --headless --frames 300 --input ${SCRIPT} --wav ${OUT}
                  RESULT_VARIABLE rc TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko ended with ${rc}, not 0")
  endif()
endif()
# window (ms of the WAV, which starts when the engine does) and what it holds
foreach(w "${TONE_FROM}|${TONE_TO}|sound" "0|${TONE_FROM}|silence" "${QUIET_FROM}|2510|silence"
         "2567|2817|steady" "2867|4200|silence" "4300|-1|steady")
  string(REPLACE "|" ";" f "${w}")
  list(GET f 0 from)
  list(GET f 1 to)
  list(GET f 2 want)
  execute_process(COMMAND ${CHECK} ${OUT} ${from} ${to} ${want} RESULT_VARIABLE crc OUTPUT_VARIABLE report)
  message(STATUS "${report}")
  if(NOT crc EQUAL 0)
    message(FATAL_ERROR "expected ${want} in [${from}, ${to}) ms")
  endif()
endforeach()
