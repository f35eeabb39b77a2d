# The dart shootout scenarios' lengths in frames, their checked frames and the
# pixels worked out by hand (x,y,rrggbb[,tolerance]). The picture shows units
# 107 to 747 of the screens' 854 by 480 stage, one unit a pixel, so a stage
# point (x, y) is the pixel (x - 107, y); the black borders above and below
# the picture show on every frame. The HUD ("DartHud"): the score plate
# (402020, stage 147..307 by 16..48) holds (195, 20) right of its texts and
# (43, 32), stage 150, left of the score, which starts at its field's left
# edge 8 units in (stage 155), not at the plate's own edge as it did when
# the field lost its offset; the
# dart counter's plate (204060, stage 627..707 by 16..48) holds (522, 18)
# left of its count; the health bar's fill (20e040, stage 147..247 by
# 440..456, full) holds (45, 448); the shoot message (702060, stage 327..527
# by 100..140), shown in bullet time, holds (225, 105). The course stands on
# the school's ground (5a7a4a, world.txt), which the vignette leaves alone in
# the middle of the picture (320, 300). The post-game screen is the one
# wallball's scenario worked out: its panel (302030) at (62, 300), a won
# game's banner (e0c020) at (82, 82), the done plate (4060a0) at (262, 342)
# with the focus bar (ffe060) at (300, 385), and no replay plate at
# (500, 360), which shows only when the record allows a replay, as after
# the lost dare. The world after the won game shows the high five's help
# pop-up (its panel 213040) by the shootout kid, as in wallball's scenario.
#   kids:      the fourth encounter, the hostile kid standing at
#              (-28.8, 0, -16) before the camera at (-30, 1.2, -10) that
#              looks down -z: 6 m ahead and 1.2 m right, with the picture's
#              60 degree width (554 pixels a unit of depth) its middle is at
#              x 320 + 554 * 1.2 / 6 = 431, and its shirt (0.9 to 1.6 m
#              high, the camera at 1.2 m) covers y 203 to 268: the pixel
#              (431, 240) shows the red shirt as lit (ff605f), the ground
#              (5a7a4a) below the picture's middle at (600, 440) (frame 2100)
#   darehealth: still the fourth encounter, nothing blocked: the kids' darts
#              have taken the team's 10 health, the health bar's fill scaled
#              to nothing shows its black frame (000000) at (45, 448); the
#              standing kid and the ground as in kids, the score plate and
#              the dart counter's plate (frame 3000)
#   darepost:  the points dare lost by health, its post-game screen: no won
#              banner, the replay plate beside done (frame 3100)
#   world:     the world back after the dare, not won: no help pop-up; the
#              world's camera behind the player's kid puts its shirt (the
#              kid_blue model's 3060c0, unlit in the world) at the middle of
#              the picture's width (320, 200), the ground at (600, 440)
#              (frame 3300)
set(DARTS_FRAMES 3350)
set(DARTS_GOLDENS "002100:kids" "003000:darehealth" "003100:darepost" "003300:world")
set(DARTS_BORDER_POINTS "8,4,000000" "8,470,000000")
set(DARTS_POINTS_kids "431,240,ff605f,8" "600,440,5a7a4a,3" "43,32,402020,3")
set(DARTS_POINTS_darehealth "45,448,000000,3" "431,240,ff605f,8" "600,440,5a7a4a,3" "195,20,402020,3"
    "43,32,402020,3" "522,18,204060,3")
set(DARTS_POINTS_darepost "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,4060a0,3" "600,440,5a7a4a,3")
set(DARTS_POINTS_world "600,440,5a7a4a,3" "320,200,3060c0,3")

# The won run that shoots the kids (kids.txt), its checked frames and points:
#   shield:      the first encounter (shield only), the shield held up: it
#                covers the whole picture in its flat colour (60a0ff) at
#                alpha 127 over the ground (5a7a4a): 60a0ff * 127/255 +
#                5a7a4a * 128/255 = 5d8da4, the HUD over it (frame 1250)
#   vignette:    bullet time in the third encounter, the vignette and the
#                shoot message, the score 100 (frame 1800)
#   kidshit:     the running boy hit at about step 2048, in its 100 ms hit
#                highlight, which draws in the kid's own colours: its shirt
#                shows red as lit (ff605f) at (300, 222) above the hit's
#                effect, its head white (ffffff) at (285, 198); the ground
#                (5a7a4a) at (600, 440); the HUD: the score plate, the dart
#                counter's plate and the full health bar (frame 2050)
#   kidsblocked: the kids' last darts met by the shield held up from step
#                2080: the shield over the ground is 5d8da4 (as in the shield
#                golden) at (600, 440); the health bar still full (frame 2100)
#   boss:        the fifth encounter, the boss's megashot in bullet time with
#                the vignette, the shield held up; the HUD over them: the
#                score plate, the boss's bar full (its fill e02020, stage
#                587..687 by 440..456) at (485, 448) and the level boss's
#                message (6020a0, stage 587..787 by 360..400) at (500, 380);
#                the team's health still full (frame 2400)
#   postgame:    the course finished and won, its post-game screen: the won
#                banner, no replay plate (frame 2850)
#   kidsworld:   the world back after the sticker book, the high five's help
#                pop-up (213040) by the shootout kid (frame 3150); the kid's
#                answer plate (405080, stage 167..327 x 410..450) carries its
#                label "Dare" in white, the first letter's upright at (71,
#                430), the column the same string takes on the same plate
#                in the tetherball talker's conversation
set(KIDS_FRAMES 3200)
set(KIDS_GOLDENS "001250:shield" "001800:vignette" "002050:kidshit" "002100:kidsblocked" "002400:boss"
    "002850:postgame" "003150:kidsworld")
set(KIDS_POINTS_shield "195,20,402020,3" "43,32,402020,3" "522,18,204060,3" "45,448,20e040,3" "320,300,5d8da4,3"
    "600,440,5d8da4,3")
set(KIDS_POINTS_vignette "195,20,402020,3" "43,32,402020,3" "522,18,204060,3" "225,105,702060,3" "320,300,5a7a4a,3"
    "300,285,5a7a4a,3")
set(KIDS_POINTS_kidshit "300,222,ff605f,8" "285,198,ffffff,8" "600,440,5a7a4a,3" "195,20,402020,3" "43,32,402020,3"
    "522,18,204060,3" "45,448,20e040,3")
set(KIDS_POINTS_kidsblocked "600,440,5d8da4,3" "45,448,20e040,3" "195,20,402020,3" "43,32,402020,3")
set(KIDS_POINTS_boss "195,20,402020,3" "43,32,402020,3" "485,448,e02020,3" "500,380,6020a0,3" "45,448,20e040,3")
set(KIDS_POINTS_postgame "62,300,302030,3" "82,82,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,302030,3" "600,440,5a7a4a,3")
set(KIDS_POINTS_kidsworld "320,300,213040,3" "62,412,405080,3" "71,430,ffffff,4")
