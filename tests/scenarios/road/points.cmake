# The road's two starts, their lengths and checked frames, and the pixels
# worked out by hand (x,y,rrggbb[,tolerance]). The screens draw their 854 x 480
# stage with units 107 to 747 across the 640 columns and one unit a row, so a
# stage point (x, y) is pixel (x - 107, y).
# - hover (400): the pointer lands over the front row's middle kid, slot 6
#   ("lineup_06", shirt 3060c0 and face f0c8a0, both doubled by the kids'
#   lighting: 60c0ff and white) at (13.31, 0.15, -58.4), seen from the
#   line-up camera at (13.38, 2.4, -55.63) looking at (13.36, 0.77, -59.39),
#   23.4 degrees down, 60 degrees high: the kid stands 0.06 m left of the
#   view's axis about 2.9 m off, a few columns left of 320; its shirt's middle
#   (1.25 m up) is 3.6 degrees above the axis (row 240 - 26 = 214) and its
#   face's (1.78 m up) 13.7 degrees (row 240 - 101 = 139); the line-up's
#   1200 ms guard is not over yet, so nothing is highlighted;
# - highlight (450): the guard over, the same kid hovered and still standing
#   in the line-up, with its yellow highlight at its feet ("select_kid": 1 m
#   camera-facing sprites of the plain white glow image in ffe600, added at
#   full alpha): the feet (0.15 m up) are 15.7 degrees below the view's axis
#   (row 240 + 117 = 357) about 3.4 m deep, so a newborn sprite covers some
#   60 pixels each way from (312, 357); left of the kid's legs at (270, 380)
#   the ground 5a7a4a plus ffe600 clips to ffff4a, and the kid's shirt and
#   face are where they were;
# - line-up (500): the kid chosen and ready, the kid screen's next plate
#   4060a0 (stage 627..747 x 410..450) at its corners, beside its text "Next";
# - confirmation (700): the panel 302040 (stage 187..667 x 120..380) inside its
#   corners, the yes plate 4060a0 (stage 307..427 x 300..340) and the choice bar
#   ffe060 under it (rows 342..348);
# - post-game (2000): the won match's banner e0c020 (stage 187..667 x 80..128)
#   on the panel 302030 (stage 167..687 x 60..420), the done plate 4060a0
#   (stage 367..487 x 340..380);
# - back in the world (2200): the talker's goodbye, the conversation panel
#   203040 (stage 147..707 x 290..470) with its "DONE" plate 405080 (stage
#   167..327 x 410..450) and the choice bar ffe060 under it (rows 452..458);
# - profile (again, 350): the panel 203050 (stage 267..587 x 90..380) inside
#   its corners, the choice bar ffe060 (stage 287..299 x 110..138) by slot 0,
#   and slot 0's grade "0" (stage 507, 110, height 24, ffe060): its left stroke
#   at stage x 509, row 124, with the panel in its hollow middle (stage 514);
# - main menu (again, 400): the menu's panel 203040 (stage 287..567 x
#   120..410) inside its corners and the choice bar ffe060 by "Play".
set(ROAD_road_FRAMES 2200)
set(ROAD_again_FRAMES 400)
set(ROAD_road_GOLDENS "000400:hover" "000450:highlight" "000500:lineup" "000700:confirm" "002000:postgame" "002200:world")
set(ROAD_again_GOLDENS "000350:profile" "000400:mainmenu")
set(ROAD_POINTS_hover "312,214,60c0ff,6" "312,139,ffffff,6")
set(ROAD_POINTS_highlight "270,380,ffff4a,3" "312,214,60c0ff,6" "312,139,ffffff,6")
set(ROAD_POINTS_lineup "522,412,4060a0,3" "637,447,4060a0,3")
set(ROAD_POINTS_confirm "82,122,302040,3" "557,377,302040,3" "202,302,4060a0,3" "210,345,ffe060,3")
set(ROAD_POINTS_postgame "100,100,e0c020,3" "70,300,302030,3" "262,342,4060a0,3")
set(ROAD_POINTS_world "583,300,203040,3" "62,412,405080,3" "140,455,ffe060,3")
set(ROAD_POINTS_profile "161,91,203050,3" "470,370,203050,3" "186,124,ffe060,3" "402,124,ffe060,24" "407,124,203050,3")
set(ROAD_POINTS_mainmenu "182,122,203040,3" "458,408,203040,3" "205,155,ffe060,3")
