# What every target of the program's own code shares: Windows version and
# character set, warnings (errors with CORVALE_WERROR), static linking and a
# precompiled header of the headers that nearly every file includes.
#
#   corvale_target_defaults(target)         product code: libraries, programs
#   corvale_target_defaults(target TEST)    test programs: the same, with the
#                                           GoogleTest header precompiled too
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
