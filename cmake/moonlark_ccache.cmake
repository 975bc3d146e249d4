# Compiles through ccache when the machine has it. The tests build the project
# several times over (the sanitizers, the fuzzers, the page, the Debian package,
# the Windows program), and most of those compilations have been made before,
# by an earlier run or by another checkout: scripts/test.sh sets CCACHE_BASEDIR
# to the checkout, so the cache serves every clone alike. A launcher given on
# the command line is kept; -DMOONLARK_CCACHE=OFF compiles without.
option(MOONLARK_CCACHE "Compile through ccache when it is installed" ON)
if(MOONLARK_CCACHE)
  find_program(MOONLARK_CCACHE_PROGRAM ccache)
  foreach(lang C CXX)
    if(MOONLARK_CCACHE_PROGRAM AND NOT CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${MOONLARK_CCACHE_PROGRAM})
    endif()
  endforeach()
endif()
