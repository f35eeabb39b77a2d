# Runs and checks of the requirement dialogs' scenario (scenario.cmake).
#   cmake -DBRISKO=... -DDIR=... -DOUT=... -DSTEP=saves|quota|plain -P run_trc.cmake
#   cmake -DCHECK=<pixelcheck> -DDIR=... -DOUT=... -DSTEP=check -P run_trc.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(run ${OUT}/${STEP})
  file(REMOVE_RECURSE ${run})
  file(MAKE_DIRECTORY ${run}/shots ${run}/home)
  set(frames 780)
  set(script ${DIR}/saves.txt)
  set(extra)
  if(STEP STREQUAL "plain")
    set(frames 300)
    set(extra --verbose)
  elseif(STEP MATCHES "^quota")
    set(frames 500)
    set(script ${DIR}/quota.txt)
    set(extra --settings ${DIR}/quota.ini --verbose)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${run}/home/config XDG_DATA_HOME=${run}/home/data
            ${BRISKO} --headless --frames ${frames} --input ${script} --nand ${run}/nand --screenshots ${run}/shots
            --every 10 ${extra}
    RESULT_VARIABLE rc
    OUTPUT_FILE ${run}/out.txt
    ERROR_FILE ${run}/err.txt
    TIMEOUT 800)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

# The watcher's lines, in this order (others come between): the boot check
# runs on the empty folder and ends without a dialog; the save's question, the
# save, its two files (the header and body, 192 + 9,984 bytes, and the
# banner), every dialog closed; the load gives back what was saved; the delete
# leaves the banner alone; the name typed on the keyboard comes back.
file(STRINGS ${OUT}/saves/out.txt lines)
set(want "state 5" "state 4" "dialogs 1" "dialog flag 1" "state 0" "save done 1" "files 000 10176 banner.bin 29344"
    "dialogs 0" "dialog flag 0" "state 1" "load done 1 same" "dialogs 0" "dialog flag 0" "state 3" "delete done 1"
    "files banner.bin 29344" "dialogs 0" "dialog flag 0" "keyboard open" "keyboard done 1 KID")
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

# The shortage run reached the title after its dialog.
file(READ ${OUT}/quota/err.txt printed)
string(FIND "${printed}" "ScreenReady screens/title/Title" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the shortage run did not reach the title")
endif()

# The program as shipped on an empty flash folder ran the boot check through
# its boot flow (the home folder is there) and reached the same title as the
# watcher's run, which saves only after frame 400.
file(READ ${OUT}/plain/err.txt printed)
string(FIND "${printed}" "ScreenReady screens/title/Title" at)
if(at EQUAL -1 OR NOT IS_DIRECTORY ${OUT}/plain/nand/title)
  message(FATAL_ERROR "the shipped program did not check its flash folder and reach the title")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/plain/shots/frame_000290.png
                        ${OUT}/saves/shots/frame_000290.png RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the shipped program's title differs from the watcher's")
endif()

# The watcher's lines and every screenshot of the saves run those of its
# record byte for byte (records/saves.txt, scenario_checks.cmake).
brisko_scenario_record(${DIR}/records/saves.txt ${OUT}/saves/shots ${OUT}/saves/out.txt)

# The dialogs against their goldens and at pixels worked out by hand from the
# popup in tests/disc/fe/main.txt. A 4:3 picture shows stage unit x at pixel
# x - 107 and stage row y at pixel row y. The frame (e0e0e0) spans stage
# 145-147, pixels 38-39, round the panel (203050) from pixel 40; left of it
# the world behind the title. Button i's face (506080) spans stage
# 167-687 x 270 + 34 i to 300 + 34 i, pixels 60-579; the ring (ffe060) of the
# chosen button reaches three units further out, pixels 57-582. The message
# field starts at stage 167 (pixel 60), row 54. Rows blur by a pixel through
# the frame buffer, so points stay off the shapes' top and bottom edges;
# chroma is shared by pixel pairs, hence the tolerances.
#   confirm (frame 410): "Yes" and "No", the ring on "No" (focus 1): left of
#   the face of "Yes" (row 285) the panel, at pixel 58 no ring; beside "No"
#   (row 319) the ring at 58, the face at 61.
#   saved (frame 480): "The game was saved." with one button, ringed. Its
#   first glyph, the T, starts at the field's left (pixel 60): a bar at the
#   cap height (0.73 of the font's 24 units above the baseline at row 77,
#   row 59.5, so rows 59-60 share it through the blur) across the advance,
#   and a stem in the advance's middle (60 + 14.7 / 2: pixel 67) down to the
#   baseline; below the bar either side of the stem, the panel.
#   shortage (quota run, frame 250): "Brisko has no room ...", one button. The
#   B's stem is its left edge, 0.1 of the font size in from pixel 60 (62.4)
#   and about two pixels wide, so 63 is covered and 61 is the panel.
#   keyboard (frame 750): "KID" typed. The keyboard's 608 x 456 units fill the
#   640 x 448 picture (16 rows down the shot), y up: pixel (x + 304) * 640 /
#   608, 16 + (228 - y) * 448 / 456. Its text field (f0f0f0) spans -280 to
#   280 and 130 to 180; the first glyph, K, is 5 x 7 dots of 2 units from
#   (-270, 170) down. Its left column (units -270 to -268: pixels 35.8-37.9)
#   is ink (101010) on every row, pixel 36 on row 80 (unit 162.9, dot row 3);
#   its second column (pixels 37.9-40) is only set on dot row 3, so pixel 39
#   on row 76 (dot row 1) is the field.
set(points_keyboard "36,80,101010,8" "39,76,f0f0f0,8" "530,102,f0f0f0,8")
set(points_confirm "38,200,e0e0e0,8" "39,200,e0e0e0,8" "40,200,203050,4" "300,200,203050,4"
    "58,285,203050,4" "61,285,506080,4" "579,285,506080,4" "581,285,203050,4" "58,319,ffe060,12" "61,319,506080,4")
set(points_saved "58,285,ffe060,12" "61,285,506080,4" "58,319,203050,4" "64,59,ffffff,60" "72,59,ffffff,60"
    "67,68,ffffff,8" "67,72,ffffff,8" "64,68,203050,12" "70,68,203050,12")
set(points_shortage "63,64,ffffff,8" "63,72,ffffff,8" "61,68,203050,12")
foreach(item "saves;000410;confirm" "saves;000480;saved" "quota;000250;shortage" "saves;000750;keyboard")
  list(GET item 0 run)
  list(GET item 1 frame)
  list(GET item 2 name)
  set(shot ${OUT}/${run}/shots/frame_${frame}.png)
  execute_process(COMMAND ${CHECK} ${shot} ${points_${name}} RESULT_VARIABLE bad)
  if(NOT bad EQUAL 0)
    message(FATAL_ERROR "${shot} does not show the colours worked out for the ${name} dialog")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${DIR}/golden/${name}.png RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${shot} differs from the golden ${name}.png")
  endif()
endforeach()
