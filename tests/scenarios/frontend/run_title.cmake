# Runs the program headless on the test disc from a clean start through the
# root movie, the "Loading" screen, the title, the profile screen with a saved
# profile and the main menu into the world, once
# in 4:3 and once in wide screen, and checks: exit code 0; the four screens
# reported ready on the print channel; the title (frame 390, the focus moved
# by the pad, the pointer's marker by the pointer) against its
# goldens and at pixels worked out by hand from tests/disc/fe/screens/title
# (4:3 shows stage unit x at pixel x - 107 and draws text there too; wide
# screen leaves the shapes and draws text at x * 640/854); the world's ground
# at frame 690; the profile screen with its saved slot at frame 450; and the
# 4:3 run's pictures byte for byte against its record (records/title.txt,
# scenario_checks.cmake).
#   cmake -DBRISKO=... -DCHECK=... -DSCRIPT=... -DGOLDEN=... -DOUT=... -P run_title.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
file(REMOVE_RECURSE ${OUT})
brisko_scenario_profile(${BRISKO} saved)
foreach(run a wide)
  file(MAKE_DIRECTORY ${OUT}/${run})
  file(COPY ${saved}/ DESTINATION ${OUT}/${run}-home/nand)
  set(aspect 4:3)
  if(run STREQUAL "wide")
    set(aspect 16:9)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${OUT}/${run}-home/config XDG_DATA_HOME=${OUT}/${run}-home/data
            ${BRISKO} --headless --verbose --aspect ${aspect} --frames 690 --input ${SCRIPT}
            --nand ${OUT}/${run}-home/nand --screenshots ${OUT}/${run} --every 30
    RESULT_VARIABLE rc
    ERROR_VARIABLE printed
    TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brisko (run ${run}) ended with ${rc}, not 0")
  endif()
  foreach(screen loading/Loading title/Title profile/Profile mainmenu/MainMenu)
    string(FIND "${printed}" "ScreenReady screens/${screen}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "run ${run}: screens/${screen} did not report ready")
    endif()
  endforeach()
endforeach()
brisko_scenario_record(${CMAKE_CURRENT_LIST_DIR}/records/title.txt ${OUT}/a)
# The title's panel (stage 167-687 x 30-400, 202040), the tween's bar at its end
# (stage 637-677 x 420-432, ffe060) over the world the orbit camera shows, and the
# column left of the paragraph's field (stage left 177: pixel 70 in 4:3,
# 177 * 640/854 = 132.6 in wide screen), which no glyph reaches; the buttons
# (stage 597-657 x 300-324 and 340-364): the first grey, the second white, as
# the pad moved the focus onto it. The column right of the paragraph's field
# (stage right 677: pixel 570 in 4:3, 677 * 640/854 = 507.4 in wide screen),
# which the word wrap keeps every line's glyphs from: pixel 575 and 512. The
# pointer's marker (stage 585-593 x 300-324, left of the first button): in 4:3
# the pointer lies over the first button and the marker shows at pixel 478-486;
# in wide screen the pointer lies right of the buttons (movie x 693.9) and the
# marker's place (the same pixels: shapes are not squeezed) shows the panel.
# A glyph of the title "Brisko" (48 high, centred, colour ffe060) in 4:3: the
# disc's title48 font is rasterised at 46 pixels (its line height is 55, the
# face's ascent 43 plus descent 11 plus 1, at that size). There the text's ink
# runs from the "B"'s left bearing 4 to the "o"'s right edge: advances 32 + 19
# + 13 + 24 + 27, the "ko" kerning -2, the "o"'s bearing 2 and width 24, so 139
# - 4 = 135 wide. The single-line field fits itself to it around its middle
# 227 + 200: left 427 - 67.5 = 359.5, cut to 359; drawn at 359 - 107 + 0.5,
# cut to 252, the "B"'s bitmap from 252 + 4 = 256; its top at 40 - 16 (the text
# offset) + 0.5, cut to 24, plus the ascent 43 less the "B"'s top 34: 33 of the
# view, line 49 of the picture. The "B"'s bitmap row 8 is solid in columns 1-4
# (the stem) and empty in 6-17 (the upper bowl's hole), as are rows 7 and 9:
# pixel (258, 57) is the text's colour, (266, 57) the panel's. The first pixel
# of the right-aligned Japanese line (white, in the field 327-527 at 120): the
# line's ink runs from the bearing 4 of its first glyph, whose advance is 24 as
# every one's, to the right edge of the "。" (pen 120, bearing 1, width 7), 124
# wide, so the field's left becomes 527 - 124 = 403, drawn at 403 - 107 + 0.5,
# cut to 296; the first glyph's bitmap begins at 300, its top at 120 - 16 +
# 0.5, cut to 104, plus the ascent 23 less its top 18: line 125 of the picture.
# Its column 1 is solid all down (the box's left side), columns 3-12 of rows 1-7
# empty (the box's upper half): row 4 is line 129, (301, 129) white, (305, 129)
# and (299, 129), left of the line, the panel's.
set(points_a "301,129,ffffff" "305,129,202040" "299,129,202040" "258,57,ffe060" "266,57,202040" "482,312,ffe060"
    "520,312,808080" "520,352,ffffff" "100,300,202040" "550,426,ffe060" "69,180,202040" "69,185,202040"
    "69,190,202040"
    "575,180,202040" "575,185,202040" "575,190,202040")
set(points_wide "482,312,202040" "520,312,808080" "520,352,ffffff" "100,300,202040" "550,426,ffe060" "131,180,202040" "131,185,202040"
    "131,190,202040" "512,180,202040" "512,185,202040" "512,190,202040")
# Before the pad and the pointer: both buttons grey, no marker.
execute_process(COMMAND ${CHECK} ${OUT}/a/frame_000270.png "520,312,808080" "520,352,808080" "482,312,202040"
                RESULT_VARIABLE bad)
if(NOT bad EQUAL 0)
  message(FATAL_ERROR "a button had focus before the pad moved it")
endif()
foreach(pair "a;title" "wide;title_wide")
  list(GET pair 0 run)
  list(GET pair 1 name)
  set(shot ${OUT}/${run}/frame_000390.png)
  execute_process(COMMAND ${CHECK} ${shot} ${points_${run}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the title's colours")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
  # In the world: the black borders and the low-detail ground (5a7a4a).
  execute_process(COMMAND ${CHECK} ${OUT}/${run}/frame_000690.png "8,4,000000" "8,470,000000" "600,440,5a7a4a"
                  RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "run ${run} did not reach the world by frame 690")
  endif()
endforeach()
# The profile screen (frame 450) with the saved slot "KID" chosen: its panel
# (stage 267-587 x 90-380, 203050; a stage point (x, y) is pixel (x - 107, y)
# in 4:3) just inside its top left corner and at its bottom right, and the
# choice bar (stage 287-299 x 110-138, ffe060) left of the first slot's name,
# with the panel left of the bar.
set(shot ${OUT}/a/frame_000450.png)
execute_process(COMMAND ${CHECK} ${shot} "161,91,203050" "470,370,203050" "186,124,ffe060" "175,124,203050"
                RESULT_VARIABLE bad)
if(NOT bad EQUAL 0)
  message(FATAL_ERROR "${shot} does not show the profile screen's colours")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${GOLDEN}/profile.png RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${shot} differs from the golden profile.png")
endif()
