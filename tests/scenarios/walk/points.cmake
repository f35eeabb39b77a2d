# The walk's checked frames and their hand-worked pixels (x,y,rrggbb): the
# black border (the picture lies 16 rows down), the low-detail ground's
# 5a7a4a (world.txt, drawn unlit), and in the tetherball stand-in its pole's
# 0.85 grey = d9d9d9 and its ball's (1, 0.85, 0.1) = ffd91a.
set(WALK_GOLDENS "000650:talker" "000800:tetherball" "001450:stadium_intro" "001650:stadium")
set(WALK_STEADY_POINTS "8,4,000000" "8,470,000000" "600,440,5a7a4a")
set(WALK_POINTS_talker "8,4,000000" "8,470,000000" "600,440,5a7a4a")
set(WALK_POINTS_tetherball "8,4,000000" "320,110,d9d9d9" "380,173,ffd91a" "320,440,5a7a4a")
set(WALK_POINTS_stadium_intro "8,4,000000" "8,470,000000" "320,440,5a7a4a")
set(WALK_POINTS_stadium "8,4,000000" "8,470,000000" "320,440,5a7a4a")
