# The minigame screens end to end on the test disc, headless: the game with
# the test minigame (fegame.cpp) runs fegame.txt once (run a); then the
# checks: the run ended with 0 and printed the minigame's steps in order, its
# lines and pictures match its record byte for byte (records/fegame.txt,
# scenario_checks.cmake), and the frames below match their goldens and the
# pixels worked out by hand.
#   cmake -DBRISKO=... -DSCRIPT=.../fegame.txt -DOUT=... -DSTEP=a -P run_fegame.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_fegame.cmake
set(frames 1800)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/shots ${dir}/home)
  brisko_scenario_start(${SCRIPT} ${dir}/home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${BRISKO} --headless --frames ${frames} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND}
            --screenshots ${dir}/shots --every 25
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT 1600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

file(STRINGS ${OUT}/a/out.txt lines REGEX "^fegame: ")
set(want "fegame: pre-game" "fegame: play" "fegame: hud loaded" "fegame: paused" "fegame: pause overlay loaded"
         "fegame: continue" "fegame: post-game" "fegame: done" "fegame: press-A prompt")
if(NOT lines STREQUAL want)
  message(FATAL_ERROR "the run printed\n${lines}\nnot\n${want}")
endif()

brisko_scenario_record(${CMAKE_CURRENT_LIST_DIR}/records/fegame.txt ${OUT}/a/shots ${OUT}/a/out.txt)

# Pixels worked out from the screens' sources (tests/disc/fe/screens): the 4:3
# picture shows stage unit (x, y) at pixel (x - 107, y). Each sits two or more
# pixels inside its shape, as the frame buffer shares chroma between pixel
# pairs, except where an edge is the point; each colour holds within 3.
# - conversation (675): the panel 203040 from stage x 147 (pixel 40, its left
#   edge; the world at 39); the talker's three answers, plates 405080 at stage
#   167-327, 347-507 and 527-687 x 410-450, the choice bar ffe060 under the
#   first (452-458).
# - pregame (900): the panel 203020 at 167-687 x 60-420, the play button
#   40a040 at 367-487 x 340-380 and the bar under it.
# - hud (975): the timer's plate 202040 at stage 387-467 x 16-48 and the first
#   mega meter's frame 000000 at 145-248 x 418-437 (pixel 39, left of the
#   fill) and its fill 20e040 from 147 (pixel 40).
# - pause (1050): the pause overlay over the HUD: continue's plate 40a040 at
#   187-307 x 340-380, the bar under it (the first choice) and the panel
#   203020 under restart, where the bar is not.
# - postgame (1450): the panel 302030, the win banner e0c020 at 187-667 x
#   80-128, the done plate 4060a0 at 367-487 x 340-380 with the bar under it,
#   and the panel where replay would be (the record allows none).
# - world (1700), back in the world: the sticker counter's plate 202040 at
#   stage 127-247 x 16-48 and its marker e04080 at 131-155 x 20-44, the marble
#   counter's marker 40a0e0 at 131-155 x 60-84; the sticker count's first
#   digit, "0", from stage 159 (pixel 52, the text's left at 32 in the
#   counter): its left stroke two pixels in is white at the digit's middle row
#   (33, a 24-unit line from row 20) and its hollow middle (pixel 59) the
#   plate; the press-A prompt's plate 20a040 from its corner at stage 647, 424
#   (pixel 540) and its white square at 655-679 x 432-456.
set(goldens "675:conversation" "900:pregame" "975:hud" "1050:pause" "1450:postgame" "1700:world")
set(points_conversation "40,300,203040,3" "39,300,5a7a4a,3" "62,412,405080,3" "215,445,405080,3" "370,430,405080,3"
    "500,440,405080,3" "100,455,ffe060,3")
set(points_pregame "62,62,203020,3" "578,418,203020,3" "262,342,40a040,3" "378,378,40a040,3" "300,385,ffe060,3")
set(points_hud "282,18,202040,3" "358,46,202040,3" "39,428,000000,3" "41,428,20e040,3")
set(points_pause "82,342,40a040,3" "198,378,40a040,3" "100,385,ffe060,3" "300,385,203020,3")
set(points_postgame "62,300,302030,3" "82,82,e0c020,3" "558,126,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,302030,3")
set(points_world "136,44,202040,3" "30,30,e04080,3" "30,70,40a0e0,3" "54,33,ffffff,12" "59,33,202040,3"
    "542,426,20a040,3" "560,444,ffffff,3")
foreach(pair IN LISTS goldens)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 frame)
  list(GET pair 1 name)
  string(LENGTH "${frame}" n)
  math(EXPR pad "6 - ${n}")
  string(REPEAT "0" ${pad} zeros)
  set(shot ${OUT}/a/shots/frame_${zeros}${frame}.png)
  execute_process(COMMAND ${CHECK} ${shot} ${points_${name}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the colours worked out for ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
