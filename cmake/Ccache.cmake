# Compiles through ccache when it is installed. The cache and its configuration
# stay where the user keeps them; the base folder is this tree and the working
# folder is left out of the hash, so a clone in another folder reuses what an
# earlier one compiled.
option(BRISKO_CCACHE "Compile through ccache when it is installed" ON)
if(BRISKO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(BRISKO_CCACHE_PROGRAM ccache)
  if(BRISKO_CCACHE_PROGRAM)
    set(brisko_launcher env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${BRISKO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${brisko_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${brisko_launcher})
  endif()
endif()
