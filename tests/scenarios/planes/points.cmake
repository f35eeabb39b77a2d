# The paper-airplane scenario's length in frames, its checked frames and the
# pixels worked out by hand (x,y,rrggbb[,tolerance]). The picture shows units
# 107 to 747 of the screens' 854 by 480 stage, one unit a pixel, so a stage
# point (x, y) is the pixel (x - 107, y); the black borders above and below
# the picture show on every frame. The game's HUD (its screen's shapes file):
# the clock plate (202040, stage 387..467 by 16..48) holds (282, 18) above its
# digits; the boost plate (204060, stage 627..707 by 16..48) holds (522, 18);
# the course strip (f0f0f0, stage 147..707 by 452..460) holds (100, 455) (the
# plane's marker, 4 units either side of stage 147 + 560 x its progress,
# covers the strip's start once the plane has flown); the checkpoints
# at x = -25 and -75 of the course's 100 m stand on the strip as marks (2040c0, 2 units
# either side of stage 147 + 560 x 0.25 = 287 and 567, rows 446..466): (180,
# 448) above the strip and (460, 456) over it; the
# checkpoint message (20a040, stage 327..527 by 200..240) holds (225, 235) below
# its plane's wing; the bonus plate (20a0a0, stage 407..447 by 120..152) holds
# (302, 148) left of its "+3". Before the throw the chase camera looks down the
# course from behind the kid: the floor of course 1 (8a7a5a, curved away with
# the world's radius of 75) holds (600, 400). The post-game screen's panel
# (302030) holds (62, 300); a won game's banner (e0c020, stage 187..667 by
# 80..128) holds (82, 82), a lost one leaves the panel there; the done plate
# (4060a0, stage 367..487 by 340..380) holds (262, 342) with the focus bar
# (ffe060) under it at (300, 385); the replay plate (stage 547..667 by 340..380)
# shows only when the record allows a replay, as after the lost dare, at
# (500, 360). The world afterwards shows the high five's help pop-up (its
# panel 213040) by the paper-plane kid, over the school's ground (5a7a4a).
#   throw:      the plane leaves the kid's hand: the clock at its 6 s, three
#               boosts (frame 1150)
#   checkpoint: the plane passes the checkpoint at x = -50, its message and
#               the +3 s bonus shown (frame 1400)
#   postgame:   the game won, its post-game screen (frame 1800)
#   darepost:   the red-ring dare lost, its post-game screen (frame 3000)
#   world:      the world back after the dare (frame 3150)
set(PLANES_FRAMES 3200)
# The game's music and wind sound without a break while the checkpoint game
# runs: the WAV, from the sound engine's start, holds sound in every 10 ms
# from 22 s to 54 s (the game runs from about 21 s to 55 s; without the
# game's bank, its stream and music on the disc that stretch is silent).
set(PLANES_SOUND "22000|54000")
set(PLANES_GOLDENS "001150:throw" "001400:checkpoint" "001800:postgame" "003000:darepost" "003150:world")
set(PLANES_BORDER_POINTS "8,4,000000" "8,470,000000")
set(PLANES_HUD_POINTS "282,18,202040,3" "522,18,204060,3" "100,455,f0f0f0,3" "180,448,2040c0,3"
    "460,456,2040c0,3")
set(PLANES_POINTS_throw ${PLANES_HUD_POINTS} "600,400,8a7a5a,3")
set(PLANES_POINTS_checkpoint ${PLANES_HUD_POINTS} "225,235,20a040,3" "302,148,20a0a0,3")
set(PLANES_POINTS_postgame "62,300,302030,3" "82,82,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,302030,3")
set(PLANES_POINTS_darepost "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,4060a0,3")
set(PLANES_POINTS_world "320,300,213040,3" "600,440,5a7a4a,3")

# The two-player points game (split.txt): the HUD's score plates (402020,
# stage 147..307 by 16..48 and, for the second player in the lower half,
# 147..307 by 256..288) hold (42, 18) and (42, 258) left of their scores, the
# place plate (404040, stage 627..707 by 60..92) shows the second player's
# place at (522, 62), the boost plate (522, 18). The record: player 1 won with
# the course's ten red rings (10 points each) and both blue rings (20 each),
# 10 x 10 + 2 x 20 = 140 points, player 0 with none: winner 1, scores 0 and
# 140, first place player 1 and second player 0.
#   split: both planes in flight, one viewport each, player 1 at 60 points
#          (frame 1300)
set(SPLIT_FRAMES 1950)
set(SPLIT_GOLDENS "001300:split")
set(SPLIT_POINTS_split "42,18,402020,3" "42,258,402020,3" "522,62,404040,3" "522,18,204060,3")
set(SPLIT_LINES "game 6 points 0 0 places 0 1" "record 1 0 140 1 0" "world")
