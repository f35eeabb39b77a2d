# The wallball scenario's length in frames, its checked frames and the pixels
# worked out by hand (x,y,rrggbb). The picture shows units 107 to 747 of the
# screens' 854 by 480 stage, one unit a pixel, so a stage point (x, y) is the
# pixel (x - 107, y); the black borders above and below the picture show on
# every frame. The HUD's hit counter plate (204060, stage 627..707 by 60..92)
# holds (528, 84) left of its count; its round banner (204020, stage 327..527
# by 200..240), shown for each point's intro only, holds (230, 235) left of
# its text and (280, 220), stage 387, the middle the text took when its field
# lost its offset; its text, the round from 1, is centred in its 120-wide
# field 40 units in (stage 367..487, middle 427, pixel 320): the first point's
# "1", one glyph at most 14 units wide, leaves the plate at (305, 222), where
# a round and a count ("0/1") would stand, and its upright, at the glyph's
# middle, stands white at (321, 222), halfway down the 24-high text from 208;
# in the game state the banner is hidden and the ground shows at (380, 225);
# the post-game screen's panel (302030) holds (62, 300); a won game's banner
# (e0c020, stage 187..667 by 80..128) holds (82, 82), a lost one leaves the
# panel there; the done plate (4060a0, stage 367..487 by 340..380) holds
# (262, 342) with the focus bar (ffe060) under it at (300, 385); the replay
# plate (stage 547..667) shows only when the record allows a replay, as after
# the lost dare, at (500, 360). Below the HUD lies the school's ground
# (5a7a4a, world.txt); the world after the game looks at the school building's
# wall (b05a40), under the high five's help pop-up (its panel 213040), which
# the world shows once the kid stands by a kid it can high-five.
#   intro:    the first point's intro, the round banner up (frame 1000)
#   serve:    the first point, the player's kid waits to serve, the bubble
#             over it (frame 1050)
#   powerup:  the return met the power-up at the wall: its pick-up's effect
#             there and the hit counter at 1 (frame 1400)
#   postgame: the match won 2 to 0, its post-game screen (frame 1650)
#   solo:     the solo dare's game state, the hit counter at 0 (frame 2150)
#   solopost: the dare lost, its post-game screen (frame 2400)
#   world:    the world back after the dare (frame 2600)
set(WALLBALL_FRAMES 2650)
set(WALLBALL_GOLDENS "001000:intro" "001050:serve" "001400:powerup" "001650:postgame" "002150:solo" "002400:solopost" "002600:world")
set(WALLBALL_BORDER "8,4,000000" "8,470,000000")
set(WALLBALL_POINTS_intro "528,84,204060" "230,235,204020" "280,220,204020,3" "305,222,204020,3" "321,222,ffffff,8"
    "600,440,5a7a4a")
set(WALLBALL_POINTS_serve "528,84,204060" "380,225,5a7a4a" "600,440,5a7a4a")
set(WALLBALL_POINTS_powerup "528,84,204060" "380,225,5a7a4a" "600,440,5a7a4a")
set(WALLBALL_POINTS_postgame "62,300,302030,3" "82,82,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,302030,3" "600,440,5a7a4a")
set(WALLBALL_POINTS_solo "528,84,204060" "380,225,5a7a4a" "600,440,5a7a4a")
set(WALLBALL_POINTS_solopost "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,4060a0,3" "600,440,5a7a4a")
set(WALLBALL_POINTS_world "100,100,b05a40,6" "600,440,5a7a4a" "320,300,213040,3")
