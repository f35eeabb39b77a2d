# Links through lld when it is installed: the sanitizer build's programs are
# large, and after a small change most of a rebuild's time went to linking
# them, which lld does several times faster than the default linker.
option(BRISKO_LLD "Link with lld when it is installed" ON)
if(BRISKO_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld BRISKO_HAVE_LLD)
  if(BRISKO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
