# The walks, their lengths in frames, their checked frames and the pixels
# worked out by hand (x,y,rrggbb): the screen's black top and bottom borders
# (the picture lies 16 rows down) on every checked frame and the low-detail
# ground's 5a7a4a (world.txt, drawn unlit). The screens draw their 854 x 480
# stage with units 107 to 747 across the 640 columns and one unit a row, so a
# stage point (x, y) is pixel (x - 107, y): the conversation overlay's panel
# 203040 (stage 147..707 x 290..470) right of its texts; the pre-game screen's
# panel 203020 (stage 167..687 x 60..420) over the world faded to black; the
# same panel as the pause overlay over the game's court; the world again once
# the game has quit.
set(WALKS walk tetherball)
set(WALK_FRAMES_walk 1000)
set(WALK_FRAMES_tetherball 1150)
set(WALK_GOLDENS_walk "000850:stadium_intro" "001000:stadium")
set(WALK_GOLDENS_tetherball "000700:talker" "000800:tetherball" "001000:pause" "001150:back")
set(WALK_BORDER_POINTS "8,4,000000" "8,470,000000")
set(WALK_POINTS_talker "590,300,203040" "620,440,5a7a4a")
set(WALK_POINTS_stadium_intro "320,440,5a7a4a" "600,440,5a7a4a")
set(WALK_POINTS_stadium "320,440,5a7a4a" "600,440,5a7a4a")
set(WALK_POINTS_tetherball "70,300,203020" "20,300,000000" "632,100,000000")
set(WALK_POINTS_pause "70,300,203020" "20,300,5a7a4a" "600,300,5a7a4a")
set(WALK_POINTS_back "600,440,5a7a4a" "320,440,5a7a4a")
