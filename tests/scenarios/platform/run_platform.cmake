# Runs and checks of the platform flows' scenario (scenario.cmake).
#   cmake -DBRISKO=... -DDIR=... -DOUT=... -DSTEP=a|sysmenu|ban -P run_platform.cmake
#   cmake -DCHECK=<pixelcheck> -DWAVCHECK=<wavcheck> -DDIR=... -DOUT=... -DSTEP=check -P run_platform.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(run ${OUT}/${STEP})
  file(REMOVE_RECURSE ${run})
  file(MAKE_DIRECTORY ${run}/shots ${run}/home)
  set(frames 950)
  set(script ${DIR}/world.txt)
  set(extra)
  set(watch)
  if(STEP STREQUAL "sysmenu")
    set(frames 900)
    set(script ${DIR}/sysmenu.txt)
  elseif(STEP STREQUAL "ban")
    set(frames 720)
    set(script ${DIR}/ban.txt)
    set(extra --wav ${run}/sound.wav)
    set(watch BRISKO_PLATFORM_CASE=ban)
  endif()
  brisko_scenario_start(${script} ${run}/home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${run}/home/config XDG_DATA_HOME=${run}/home/data ${watch}
            ${BRISKO} --headless --frames ${frames} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND}
            --screenshots ${run}/shots --every 10 ${extra}
    RESULT_VARIABLE rc
    OUTPUT_FILE ${run}/out.txt
    ERROR_FILE ${run}/err.txt
    TIMEOUT 1400)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

# The watcher's lines, in this order (others come between): the world; the
# disc error and its end; the home menu opened and closed; remote 1's
# disconnect dialog counted and answered, the multiplayer prompt up, and its
# "Yes" taking the game back to the front end (state 4, then 5).
file(STRINGS ${OUT}/a/out.txt lines)
set(want "game state 6" "disc error 1" "disc error 0" "home menu 1" "home menu 0" "controller dialogs 1"
    "controller dialogs 0" "disconnected prompt 1" "game state 4" "disconnected prompt 0" "game state 5")
set(at 0)
list(LENGTH lines count)
foreach(line IN LISTS want)
  set(found -1)
  while(at LESS count)
    list(GET lines ${at} got)
    math(EXPR at "${at} + 1")
    if(got MATCHES "^[0-9]+ (.*)$" AND CMAKE_MATCH_1 STREQUAL line)
      set(found 1)
      break()
    endif()
  endwhile()
  if(found EQUAL -1)
    message(FATAL_ERROR "the watcher did not print \"${line}\" where it should:\n${lines}")
  endif()
endforeach()

# The console's menu ended its run (with 0, checked by its test) long
# before its frame limit of 900; up to the choice it showed what the first
# run showed. The first run's lines and pictures are those of its record byte
# for byte (records/platform.txt, scenario_checks.cmake).
if(EXISTS ${OUT}/sysmenu/shots/frame_000800.png)
  message(FATAL_ERROR "the run that chose the console's menu went on to frame 800")
endif()
file(GLOB shots RELATIVE ${OUT}/a/shots ${OUT}/a/shots/*.png)
foreach(shot IN LISTS shots)
  if(shot MATCHES "^frame_000([0-6][0-9][0-9])\\.png$")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/shots/${shot} ${OUT}/sysmenu/shots/${shot}
                    RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "the console's menu run's ${shot} differs from the first run's")
    endif()
  endif()
endforeach()
brisko_scenario_record(${DIR}/records/platform.txt ${OUT}/a/shots ${OUT}/a/out.txt)

# Pictures against their goldens and at pixels worked out by hand.
#   error (the error loop's 45th draw, past the 40 of the fade): the window
#   alone on black (its clear). The box is the built-in 64 x 64 image drawn
#   400 x 200 in the middle of the 640 x 448 picture, 16 rows down the shot:
#   pixels 120-520 x 140-340. Its frame is 3 texels of blue (3050c0), about
#   19 pixels across and 9 down; its corners round off over 8 texels, so the
#   very corner (121, 141) is the clear; the panel inside is f0f0f8 at alpha
#   f0, over black e1e1e9.
#   home (frame 680): the menu's buttons in its 608 x 456 units (y up) on the
#   picture: pixel (x + 304) * 640 / 608, 16 + (228 - y) * 448 / 456. "Back
#   to the game" (30a050) spans -75 to 75 by -40 to 40 round the middle
#   (320, 240); the console's menu (3050c0) -250 to -100, its middle at pixel
#   136; reset (c05030) 100 to 250, its middle at 504.
#   lost (frame 820): remote 1's disconnect dialog in the root's popup, one
#   ringed button; prompt (frame 860): "Controller Disconnected" with "No"
#   (ringed, focus 0) over "Yes" (see tests/scenarios/trc/run_trc.cmake for
#   the popup's pixels).
set(points_error "121,141,000000,4" "125,240,3050c0,8" "320,144,3050c0,8" "320,300,e1e1e9,8" "515,240,3050c0,8"
    "110,240,000000,4")
set(points_home "320,240,30a050,6" "136,240,3050c0,6" "504,240,c05030,6")
set(points_lost "38,200,e0e0e0,8" "40,200,203050,4" "58,285,ffe060,12" "61,285,506080,4")
set(points_prompt "58,285,ffe060,12" "61,285,506080,4" "58,319,203050,4" "61,319,506080,4")
foreach(item "error_draw45;error" "frame_000680;home" "frame_000820;lost" "frame_000860;prompt")
  list(GET item 0 shot)
  list(GET item 1 name)
  set(shot ${OUT}/a/shots/${shot}.png)
  execute_process(COMMAND ${CHECK} ${shot} ${points_${name}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${DIR}/golden/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()

# The forbidden home press (the ban run): the ban icon and the stopped rumble
# in the same frame, the icon gone 1.5 s later (250 ms in, 1000 ms shown,
# 250 ms out: 90 retraces at 60 Hz, give or take the frame it is seen in), no
# second icon from the press while it showed, and the sound playing on: the
# output, 32000 samples a second for 60 retraces a second, has sound in every
# 10 ms while the icon shows.
file(STRINGS ${OUT}/ban/out.txt ban)
set(shown -1)
set(gone -1)
set(icons 0)
set(rumbling 0)
set(stopped -1)
foreach(line IN LISTS ban)
  if(line MATCHES "^[0-9]+ motor 1$")
    set(rumbling 1)
  elseif(line MATCHES "^([0-9]+) motor 0$" AND rumbling EQUAL 1)
    set(stopped ${CMAKE_MATCH_1})
  elseif(line MATCHES "^([0-9]+) ban icon 1$")
    set(shown ${CMAKE_MATCH_1})
    math(EXPR icons "${icons} + 1")
  elseif(line MATCHES "^([0-9]+) ban icon 0$" AND shown GREATER -1)
    set(gone ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT rumbling EQUAL 1)
  message(FATAL_ERROR "the rumble never started in the ban run:\n${ban}")
endif()
if(NOT icons EQUAL 1 OR gone EQUAL -1)
  message(FATAL_ERROR "the ban icon should show once and go:\n${ban}")
endif()
math(EXPR lasted "${gone} - ${shown}")
if(lasted LESS 88 OR lasted GREATER 94)
  message(FATAL_ERROR "the ban icon showed for ${lasted} retraces, not about 90")
endif()
if(NOT stopped EQUAL shown)
  message(FATAL_ERROR "the rumble did not stop with the press that showed the ban icon:\n${ban}")
endif()
math(EXPR from "${shown} * 1000 / 60 + 20")
math(EXPR to "${gone} * 1000 / 60")
execute_process(COMMAND ${WAVCHECK} ${OUT}/ban/sound.wav ${from} ${to} steady RESULT_VARIABLE bad OUTPUT_VARIABLE report)
message(STATUS "${report}")
if(NOT bad EQUAL 0)
  message(FATAL_ERROR "the sound stopped while the ban icon showed ([${from}, ${to}) ms)")
endif()
