# What every target of the program's own code shares: Windows version and
# character set, warnings (errors with CORVALE_WERROR), static linking and a
# precompiled header of the headers that nearly every file includes.
#
#   corvale_target_defaults(target)         product code: libraries, programs
#   corvale_target_defaults(target TEST)    test programs: the same, with the
#                                           GoogleTest header precompiled too
#   corvale_unity(target)                   test programs: compiles their files
#                                           in a few groups (CORVALE_UNITY)
#
# A library or program added later only has to call it to build like the rest.
# The precompiled header is made once per build (corvale_pch, and
# corvale_test_pch for the tests) and reused by every target. Each file still
# includes what it uses, so the code builds without it too (and with other
# compilers).
#
# CORVALE_PCH chooses what is precompiled:
#   windows  Windows headers (the default)
#   all      Windows and standard library headers (GoogleTest's for tests)
#   off      nothing
# With the standard library precompiled, GCC 12 loses track of which inline
# code comes from system headers and reports warnings there
# (-Wstringop-overread in wchar.h, -Warray-bounds) that it does not report
# without the precompiled header: "all" is for trials without -Werror.

option(CORVALE_WERROR "Treat compiler warnings as errors" ON)
set(CORVALE_PCH windows CACHE STRING "Precompiled header: windows, all or off")
set_property(CACHE CORVALE_PCH PROPERTY STRINGS all windows off)
if(NOT CORVALE_PCH MATCHES "^(all|windows|off)$")
  message(FATAL_ERROR "CORVALE_PCH must be all, windows or off, not '${CORVALE_PCH}'")
endif()

# Everything is linked statically (the runtime DLLs are not on a user's PATH).
# A 32-bit build is large-address-aware so that a search can run its
# thousand-odd threads.
set(CORVALE_LINK_OPTIONS -static)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND CORVALE_LINK_OPTIONS -Wl,--large-address-aware)
endif()

# Windows' headers in the order they have to come, then the standard
# library's that most files use, then what every test file includes.
set(CORVALE_PCH_WINDOWS <winsock2.h> <ws2tcpip.h> <windows.h> <iphlpapi.h> <objbase.h> <commctrl.h> <process.h>)
set(CORVALE_PCH_STANDARD <algorithm> <array> <atomic> <cstdint> <cstring> <deque> <functional> <list> <map>
    <memory> <mutex> <set> <stdexcept> <string> <system_error> <unordered_map> <utility> <vector>)
set(CORVALE_PCH_TESTS <condition_variable> <optional> <sstream> <thread> <variant> <gtest/gtest.h>)

function(_corvale_base_settings target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00
                             NTDDI_VERSION=0x0A000000 WIN32_LEAN_AND_MEAN NOMINMAX)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
  if(CORVALE_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
endfunction()

# The targets that make the precompiled headers; the others reuse theirs,
# which needs the same flags: they get the same settings.
function(_corvale_pch_target name)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
  _corvale_base_settings(${name})
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

if(CORVALE_PCH STREQUAL "all")
  _corvale_pch_target(corvale_pch ${CORVALE_PCH_WINDOWS} ${CORVALE_PCH_STANDARD})
elseif(CORVALE_PCH STREQUAL "windows")
  _corvale_pch_target(corvale_pch ${CORVALE_PCH_WINDOWS})
endif()

# Called by tests/CMakeLists.txt once GoogleTest's targets exist.
function(corvale_test_pch)
  if(CORVALE_PCH STREQUAL "all")
    _corvale_pch_target(corvale_test_pch ${CORVALE_PCH_WINDOWS} ${CORVALE_PCH_STANDARD} ${CORVALE_PCH_TESTS})
    target_link_libraries(corvale_test_pch PRIVATE gtest)
  endif()
endfunction()

function(corvale_target_defaults target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TEST" "" "")
  _corvale_base_settings(${target})
  target_link_options(${target} PRIVATE ${CORVALE_LINK_OPTIONS})
  if(arg_TEST AND TARGET corvale_test_pch)
    target_precompile_headers(${target} REUSE_FROM corvale_test_pch)
  elseif(TARGET corvale_pch)
    target_precompile_headers(${target} REUSE_FROM corvale_pch)
  endif()
endfunction()

# Unity build of the test programs (CORVALE_UNITY): each compiles its files
# in CORVALE_UNITY_GROUPS groups, one translation unit a group
# (unity/<target>_<n>.cpp in the build folder of tests/, which includes the
# files by their path in the tree, so that clones and work trees still share
# the compiler cache), and the GoogleTest and standard headers are read a few
# times per program instead of once per file. A file's group follows from a
# hash of its path, so a new file changes no other file's group. Files of one
# group share their file-local names: a file whose names clash with
# another's of its group is listed in CORVALE_UNITY_ALONE and compiled on its
# own. CORVALE_UNITY=OFF compiles every file on its own. The program's own
# libraries are always compiled file by file: a group would gain them little
# (their time goes into optimising, not into reading headers).
option(CORVALE_UNITY "Compile the test programs' files in groups" ON)
set(CORVALE_UNITY_GROUPS 4)
set(CORVALE_UNITY_ALONE
  tests/app/MacReacquire_serial_test.cpp
  tests/app/Shell_test.cpp
  tests/capture/PacketCaptureManager_test.cpp
  tests/search/ReacquireMacWorker_test.cpp
  tests/tools/Portscan_serial_test.cpp
  tests/tools/msgsend/SendMsg_serial_test.cpp
  tests/window/TestFrame.cpp
)

function(corvale_unity target)
  if(NOT CORVALE_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(kept)
  foreach(group RANGE 1 ${CORVALE_UNITY_GROUPS})
    set(text_${group})
  endforeach()
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    if(NOT source MATCHES "\\.(cpp|cc)$" OR relative IN_LIST CORVALE_UNITY_ALONE OR relative MATCHES "^\\.\\.")
      list(APPEND kept ${source})
      continue()
    endif()
    string(MD5 hash ${relative})
    string(SUBSTRING ${hash} 0 6 hash)
    math(EXPR group "0x${hash} % ${CORVALE_UNITY_GROUPS} + 1")
    string(APPEND text_${group} "#include \"${relative}\"\n")
  endforeach()
  foreach(group RANGE 1 ${CORVALE_UNITY_GROUPS})
    if(text_${group})
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${group}.cpp)
      file(GENERATE OUTPUT ${file} CONTENT "${text_${group}}")
      list(APPEND kept ${file})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  target_include_directories(${target} BEFORE PRIVATE ${CMAKE_SOURCE_DIR})
  # A type of a file's anonymous namespace used by a class of that file is
  # no warning in the file alone; in a group the file is an included one.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endfunction()
