# Every dependency is a Debian package installed by cmake/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(PNG IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(MPG123 IMPORTED_TARGET libmpg123)
# The developer program's script console.
pkg_check_modules(LUA IMPORTED_TARGET lua5.1)
