# What the sticker-book run must show, at fixed frames, with the pixels worked
# out by hand (x,y,rrggbb). The screens' 854 x 480 stage puts units 107 to 747
# across the 640 columns and one unit a row: stage (x, y) is pixel (x - 107, y).
# - reward (1650, the won game's reward view over the tetherball page): the
#   reward panel 303030 (stage 227..627 x 180..300) beside its text, the page
#   e8dcb8 below it, and the bar ffe060 (12 x 28 at stage 207, 412) left of
#   "World", none left of "Cover" (stage 457);
# - cover_save (2350, the cover over the paused world after two presses of
#   right): the panel 803020 (stage 267..587 x 40..410) and the bar ffe060 at
#   stage 307, 150 + 2 x 44 = 238 left of "Save", none left of "Book" (150);
# - saved (2500, the answer to the save): the root's popup, its frame e0e0e0
#   (stage 145..709 x 38..446) round the panel 203050, its one button 506080
#   (stage 167..687 x 270..300) ringed ffe060 (stage 164..690 x 267..303);
# - menu (2750, after the cover's quit): the main menu's panel 203040 (stage
#   287..567 x 120..410) inside its corners and the choice bar ffe060 by
#   "Play" (stage 307..319 x 140..168);
# - page (again, 700, the book opened from the cover after loading the slot
#   saved): tetherball's page e8dcb8 with the three won stickers 2060c0, 40
#   units a side, placed at x 10 + 70 k, y 10 + 30 k from the page's corner
#   (stage 147, 80): corners at stage (157, 90), (227, 120) and (297, 150),
#   each checked two pixels inside its edges and beside it on the page (the
#   edges' own rows blend with the page).
set(STICKERS_FRAMES 2750)
set(STICKERS_AGAIN_FRAMES 700)
set(STICKERS_BORDER_POINTS "8,4,000000" "8,470,000000")
set(STICKERS_GOLDENS "001650:reward" "002350:cover_save" "002500:saved" "002750:menu")
set(STICKERS_AGAIN_GOLDENS "000700:page")
set(STICKERS_POINTS_reward "130,190,303030" "500,290,303030" "300,350,e8dcb8" "105,425,ffe060" "355,425,e8dcb8")
set(STICKERS_POINTS_cover_save "165,400,803020" "205,250,ffe060" "205,165,803020")
set(STICKERS_POINTS_saved "39,200,e0e0e0" "493,200,203050" "93,275,506080" "58,285,ffe060")
set(STICKERS_POINTS_menu "182,122,203040,3" "458,408,203040,3" "205,155,ffe060,3")
set(STICKERS_POINTS_page "52,92,2060c0" "47,92,e8dcb8" "52,87,e8dcb8" "122,122,2060c0" "157,157,2060c0" "162,157,e8dcb8"
    "192,152,2060c0" "192,147,e8dcb8" "227,187,2060c0" "232,187,e8dcb8")
