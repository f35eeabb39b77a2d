# The minigame screens end to end on the test disc, headless: the game with
# the test minigame (fegame.cpp) runs fegame.txt twice (a and b); then the
# checks: both runs ended with 0 and printed the minigame's steps in order,
# their pictures match byte for byte (but for the title's tween, frames 240 to
# 380, whose frame of start follows the host's disc reads), and the frames
# below match their goldens and the pixels worked out by hand.
#   cmake -DBRISKO=... -DSCRIPT=.../fegame.txt -DOUT=... -DSTEP=a|b -P run_fegame.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_fegame.cmake
set(frames 1600)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/shots ${dir}/home)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${BRISKO} --headless --frames ${frames} --input ${SCRIPT} --screenshots ${dir}/shots --every 25
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT 1600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

foreach(run a b)
  file(STRINGS ${OUT}/${run}/out.txt lines REGEX "^fegame: ")
  set(want "fegame: pre-game" "fegame: play" "fegame: hud loaded" "fegame: paused" "fegame: pause overlay loaded"
           "fegame: continue" "fegame: post-game" "fegame: done")
  if(NOT lines STREQUAL want)
    message(FATAL_ERROR "run ${run} printed\n${lines}\nnot\n${want}")
  endif()
endforeach()

file(GLOB shots RELATIVE ${OUT}/a/shots ${OUT}/a/shots/*.png)
foreach(shot IN LISTS shots)
  if(shot MATCHES "frame_000(2[4-9][0-9]|3[0-7][0-9]|380)\\.png")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/a/shots/${shot} ${OUT}/b/shots/${shot}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "the second run's ${shot} differs from the first's")
  endif()
endforeach()

# Pixels worked out from the screens' sources (tests/disc/fe/screens): the 4:3
# picture shows stage unit (x, y) at pixel (x - 107, y). Each sits two or more
# pixels inside its shape, as the frame buffer shares chroma between pixel
# pairs, except where an edge is the point.
# - world (600): the world HUD's sticker counter, plate 202040 at stage
#   127-247 x 16-48 and its marker e04080 at 131-155 x 20-44; the marble
#   counter's marker 40a0e0 at 131-155 x 60-84.
# - conversation (675): the panel 203040 from stage 147, 290 (pixel 40, 290,
#   its corner) and the world left of it at pixel 38; the first answer's plate
#   405080 at 167-327 x 410-450 with the choice bar ffe060 under it (452-458);
#   the third answer hidden (the talker offers two), the panel there.
# - pregame (900): the panel 203020 at 167-687 x 60-420, the play button
#   40a040 at 367-487 x 340-380 and the bar under it.
# - hud (975): the timer's plate 202040 at stage 387-467 x 16-48 and the first
#   mega meter's frame 000000 at 145-248 x 418-437 with its fill 20e040 from
#   147.
# - pause (1050): the pause overlay over the HUD: continue's plate 40a040 at
#   187-307 x 340-380, the bar under it (the first choice) and the panel
#   203020 under restart, where the bar is not.
# - postgame (1450): the panel 302030, the win banner e0c020 at 187-667 x
#   80-128, the done plate 4060a0 at 367-487 x 340-380 with the bar under it,
#   and the panel where replay would be (the record allows none).
set(goldens "600:world" "675:conversation" "900:pregame" "975:hud" "1050:pause" "1450:postgame")
set(points_world "136,44,202040" "30,30,e04080" "30,70,40a0e0")
set(points_conversation "40,290,203040,12" "44,300,203040" "62,412,405080" "215,445,405080" "100,455,ffe060" "500,440,203040")
set(points_pregame "62,62,203020" "578,418,203020" "262,342,40a040" "378,378,40a040" "300,385,ffe060")
set(points_hud "282,18,202040" "358,46,202040" "40,420,000000" "42,428,20e040")
set(points_pause "82,342,40a040" "198,378,40a040" "100,385,ffe060" "300,385,203020")
set(points_postgame "62,300,302030" "82,82,e0c020" "558,126,e0c020" "262,342,4060a0" "300,385,ffe060" "500,360,302030")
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
