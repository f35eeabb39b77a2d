# The walks, their lengths in frames, their checked frames and the pixels
# worked out by hand (x,y,rrggbb): the screen's black top and bottom borders
# (the picture lies 16 rows down) on every checked frame, the low-detail
# ground's 5a7a4a (world.txt, drawn unlit), and black around the pre-game
# screen's panel (204020, stage 227..627 by 100..380, so the picture's
# 120..520 by 100..380) once the world has faded out for the tetherball game.
set(WALKS walk tetherball)
set(WALK_FRAMES_walk 1000)
set(WALK_FRAMES_tetherball 850)
set(WALK_GOLDENS_walk "000850:stadium_intro" "001000:stadium")
set(WALK_GOLDENS_tetherball "000650:talker" "000800:tetherball")
set(WALK_BORDER_POINTS "8,4,000000" "8,470,000000")
set(WALK_POINTS_talker "600,440,5a7a4a")
set(WALK_POINTS_stadium_intro "320,440,5a7a4a" "600,440,5a7a4a")
set(WALK_POINTS_stadium "320,440,5a7a4a" "600,440,5a7a4a")
set(WALK_POINTS_tetherball "8,240,000000" "320,240,204020" "320,440,000000" "632,100,000000")
