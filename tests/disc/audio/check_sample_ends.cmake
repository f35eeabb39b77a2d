# The test disc's one-shot samples (ui_samples.txt; a timbre without a loop
# line) end without a step: the last sample is 0, and j samples before the
# end (j < 64, the last 2 ms) none is louder than the tones' peak 8000 times
# j / 63, the fade the data is written with.
#   cmake -DSAMPLES=ui_samples.txt [-DCOUNT=n] -P check_sample_ends.cmake
# COUNT is how many one-shot samples the file holds (the front end's four tones
# if not given).
file(STRINGS ${SAMPLES} lines)
set(loop OFF)
set(checked 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^ *timbre")
    set(loop OFF)
  elseif(line MATCHES "^ *loop ")
    set(loop ON)
  elseif(line MATCHES "^ *samples (.*)$" AND NOT loop)
    string(REGEX REPLACE " +" ";" values "${CMAKE_MATCH_1}")
    list(LENGTH values n)
    foreach(j RANGE 0 63)
      math(EXPR at "${n} - 1 - ${j}")
      list(GET values ${at} v)
      if(v LESS 0)
        math(EXPR v "-(${v})")
      endif()
      math(EXPR limit "(8000 * ${j} + 62) / 63")  # rounded up, as the data was rounded
      if(v GREATER limit)
        message(FATAL_ERROR "sample ${checked}: ${j} before its end it is ${v}, louder than ${limit}")
      endif()
    endforeach()
    math(EXPR checked "${checked} + 1")
  endif()
endforeach()
if(NOT DEFINED COUNT)
  set(COUNT 4)
endif()
if(NOT checked EQUAL COUNT)
  message(FATAL_ERROR "${checked} one-shot samples checked, not ${COUNT}")
endif()
