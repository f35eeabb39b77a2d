# Runs the panel program headless on the test disc once with the script and
# checks: exit code 0; the commands on the print channel, in order (the tween's
# end, then button 1 pressed by the pad, then button 2 pressed after the
# pointer gave it focus); the pointer and wide-screen answers, and those of a
# run in 16:9; the button's sound in the WAV output; four frames
# against their goldens and at pixels worked out by hand from
# tests/disc/fe/test/panel_shapes.txt; and the run's pictures byte for byte
# against its record (records/panel.txt, scenario_checks.cmake).
#   cmake -DBRISKO=... -DCHECK=... -DWAVCHECK=... -DSCRIPT=... -DGOLDEN=... -DOUT=... -P run_panel.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
file(REMOVE_RECURSE ${OUT})
foreach(run a)
  file(MAKE_DIRECTORY ${OUT}/${run})
  execute_process(
    COMMAND ${BRISKO} --headless --verbose --frames 300 --input ${SCRIPT} --screenshots ${OUT}/${run} --every 10
            --wav ${OUT}/${run}/sound.wav
    RESULT_VARIABLE rc
    ERROR_VARIABLE printed
    TIMEOUT 400)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the panel program (run ${run}) ended with ${rc}, not 0")
  endif()
  set(at 0)
  foreach(line "<< PANEL >> PanelTweenDone" "<< PANEL >> PanelPress iButton=1" "<< PANEL >> PanelPress iButton=2")
    string(SUBSTRING "${printed}" ${at} -1 rest)
    string(FIND "${rest}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "run ${run}: \"${line}\" was not printed where it should be")
    endif()
    math(EXPR at "${at} + ${found} + 1")
  endforeach()
  string(FIND "${printed}" "PanelPress iButton=2" first)
  string(FIND "${printed}" "PanelPress iButton=2" last REVERSE)
  if(NOT first EQUAL last)
    message(FATAL_ERROR "run ${run}: the second button was pressed more than once")
  endif()
endforeach()

# The manager's answers once the pointer rests on the second button: in 4:3 the
# aimed picture point (407, 240), as above; in 16:9 the picture shows the whole
# 854 x 480 frame squeezed into 640 columns by the view's 0.749415, so the
# point 0.46875 across is picture x 300 and movie x 300 / 0.749415 = 400.3 ->
# 400, y as before.
string(FIND "${printed}" "<< PANEL >> gWideScreenDefine=0 _xmouse=407 _ymouse=256 _rotation=0" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the 4:3 run's pointer and wide-screen answers are not as worked out:\n${printed}")
endif()
execute_process(
  COMMAND ${BRISKO} --headless --verbose --aspect 16:9 --frames 201 --input ${SCRIPT}
  RESULT_VARIABLE rc
  ERROR_VARIABLE printed
  TIMEOUT 400)
string(FIND "${printed}" "<< PANEL >> gWideScreenDefine=1 _xmouse=400 _ymouse=256 _rotation=0" found)
if(NOT rc EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "the 16:9 run (${rc}): its answers are not as worked out:\n${printed}")
endif()

# The sound: A on the first button at step 150 presses it, and its press plays
# the 150 ms click. A frame is about 16.8 ms of the output (300 frames fill
# 5037 ms), so step 150 is heard from about 2520 ms to 2670 ms. Before it,
# after the start-up tone of the first 100 ms, nothing plays; the second
# button has no sound, so the output is quiet again after the click.
foreach(w "200|2450|silence" "2560|2640|steady" "2750|-1|silence")
  string(REPLACE "|" ";" f "${w}")
  list(GET f 0 from)
  list(GET f 1 to)
  list(GET f 2 want)
  execute_process(COMMAND ${WAVCHECK} ${OUT}/a/sound.wav ${from} ${to} ${want} RESULT_VARIABLE bad OUTPUT_VARIABLE report)
  message(STATUS "${report}")
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "expected ${want} in [${from}, ${to}) ms of the output")
  endif()
endforeach()

brisko_scenario_record(${CMAKE_CURRENT_LIST_DIR}/records/panel.txt ${OUT}/a)

# The panel's stage point (x, y) shows at picture pixel (x + 200, y + 176): the
# holder at (307, 176) of the 854 x 480 frame, of which a 4:3 screen shows the
# columns from 107 on, and the 448 lines of the 2D scene start 16 lines down
# the picture, which the view's -16 takes back. A pixel is sampled at its
# centre, (x + 0.5, y + 0.5); the output's vertical filter mixes each line with
# its neighbours, so a pixel meant to show one colour has the same colour a
# line above and below. From panel_shapes.txt: the triangle (10, 10), (50, 10),
# (10, 50) with its long edge where x + y = 60: stage (27, 29) inside (27.5 +
# 30.5 = 58 on the line below), (30, 30) outside (30.5 + 29.5 = 60 on the line
# above), (12, 14) near its corner; the outline 4 wide around 60-100 x 10-50:
# 60.5 on it, 62.5 past it, (58, 10) in its square corner, (80, 30) inside it;
# the bitmap's blue 2 x 2 corner at four units a texel (110-118 x 10-18) at
# (113, 13), yellow beyond at (130, 30); the mask (10-40 x 70-100) keeps the
# blue field (0-80 x 60-120) only inside it: (20, 80) blue, (70, 110) and
# (5, 65) not; the red square turned by its clip's transform (green x 0, blue
# + 128) to ff0080 at (135, 95); the tween's square at its end, stage 150-160 x
# 56-66, at (155, 61), and not at its start (125, 61); the black around the
# field behind the panel (203040).
set(panel "227,205,ff0000" "230,206,203040" "212,190,ff0000" "260,206,00ff00" "262,206,203040" "258,186,00ff00"
    "280,206,203040" "313,189,0000ff" "330,206,ffff00" "220,256,0000ff" "270,286,203040" "205,241,203040"
    "335,271,ff0080" "355,237,ff00ff" "325,237,203040" "190,200,000000" "370,300,000000")
# The buttons' faces (stage 90-110 x 56-68 and 74-86): grey, white with focus.
set(faces_080 "300,238,808080" "300,256,808080")
set(faces_110 "300,238,808080" "300,256,ffffff")
set(faces_140 "300,238,ffffff" "300,256,808080")
set(faces_200 "300,238,808080" "300,256,ffffff")
# 080: loaded, the tween over, no focus; 110: the pad's down gave focus to the
# first button and moved it to the second; 140: up moved it back; 200: the
# pointer gave it to the second.
foreach(frame 080 110 140 200)
  set(shot ${OUT}/a/frame_000${frame}.png)
  execute_process(COMMAND ${CHECK} ${shot} ${panel} ${faces_${frame}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the panel as worked out")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/panel_${frame}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden panel_${frame}.png")
  endif()
endforeach()
