# A compiler cache outside the tree (ccache), where the machine has one.
# Paths are taken relative to the source tree, so clones and work trees share
# the cache. The precompiled headers need the cache to leave out what changes
# with every new header file: its defines, time macros and the time stamps of
# the freshly made header. CORVALE_CCACHE=OFF (or CCACHE_DISABLE=1 in the
# environment) builds without it.
option(CORVALE_CCACHE "Compile through ccache when it is installed" ON)
if(CORVALE_CCACHE AND (NOT CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER STREQUAL "ccache"))
  find_program(CORVALE_CCACHE_PROGRAM ccache)
  find_program(CORVALE_ENV_PROGRAM env)
  if(CORVALE_CCACHE_PROGRAM AND CORVALE_ENV_PROGRAM)
    set(launcher ${CORVALE_ENV_PROGRAM} CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CORVALE_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()
