# A compiler cache outside the tree (ccache), where the machine has one.
# Paths are taken relative to the source tree, so clones and work trees share
# the cache. The precompiled headers need the cache to leave out what changes
# with every new header file: its defines, time macros and the time stamps of
# the freshly made header. CORVALE_CCACHE=OFF (or CCACHE_DISABLE=1 in the
# environment) builds without it.
#
# The cache runs in its depend mode: a file it has not seen is compiled once,
# and what it depends on is read from the compiler's own dependency list
# instead of a second pass of the preprocessor over every header. That pass
# made a compile that missed the cache take half as long again (about 0.4 to
# 0.6 s a file, the Windows headers being read once more): with an empty
# cache, as on a new machine, it cost minutes of a build. The precompiled
# header is in no dependency list, so its contents are hashed as an extra
# file (once per build: the cache keeps a file's hash by its inode).
option(CORVALE_CCACHE "Compile through ccache when it is installed" ON)
if(CORVALE_CCACHE AND (NOT CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER STREQUAL "ccache"))
  find_program(CORVALE_CCACHE_PROGRAM ccache)
  find_program(CORVALE_ENV_PROGRAM env)
  if(CORVALE_CCACHE_PROGRAM AND CORVALE_ENV_PROGRAM)
    set(cache_settings CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_DEPEND=1
        CCACHE_INODECACHE=1)
    # The header that every target but the third-party ones reuses
    # (cmake/CorvaleTargets.cmake); until it is made, a compile is not cached.
    if(NOT CORVALE_PCH STREQUAL "off")
      list(APPEND cache_settings CCACHE_EXTRAFILES=${CMAKE_BINARY_DIR}/CMakeFiles/corvale_pch.dir/cmake_pch.hxx.gch)
    endif()
    set(launcher ${CORVALE_ENV_PROGRAM} ${cache_settings} ${CORVALE_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()
