# The micro games the walkable world owns and drives (the bug hunt, dribbling,
# the high five), the free-throw courts it offers and what they share are kept
# with the court games but build into the world's library, which calls them;
# the minigames' library leaves them out.
set(BRISKO_WORLD_MICROGAME_SOURCES
    court/dribblingmanager.cpp
    court/freethrowcourts.cpp
    court/highfivemanager.cpp
    court/microbug.cpp
    court/microbughuntmanager.cpp
    court/microgamemodels.cpp
    court/micropausemenu.cpp)
