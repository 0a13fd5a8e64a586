# One static library per layer (cmake/Layers.cmake), corvale_<layer>, each
# linked only to the layers it may use; the application shell (app/) adds
# corvale_app over all of them. A call into a layer that is not linked fails
# where that library is linked alone (the engine tests link nothing above
# the search engine and the result store), and the include check
# (corvale_layers, which every library waits for) fails the build for a
# header included the wrong way.

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(layer_sources)
foreach(folder ${CORVALE_LAYER_FOLDERS})
  file(GLOB_RECURSE found RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND layer_sources ${found})
endforeach()
foreach(layer ${CORVALE_LIBRARY_LAYERS})
  set(sources_${layer})
endforeach()
foreach(source ${layer_sources})
  corvale_layer_of(${source} layer)
  if(NOT layer IN_LIST CORVALE_LIBRARY_LAYERS)
    message(FATAL_ERROR "${source} is in no library layer (cmake/Layers.cmake)")
  endif()
  list(APPEND sources_${layer} ${CMAKE_SOURCE_DIR}/${source})
endforeach()

# The include check: again whenever a file of the program changes.
file(GLOB_RECURSE checked_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h)
foreach(folder ${CORVALE_LAYER_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(APPEND checked_files ${found})
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/layers.stamp
          -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${checked_files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake
  COMMENT "Checking the includes against the layers"
  VERBATIM)
add_custom_target(corvale_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)

# The program's operator new and delete spread over several heaps (README,
# "Performance notes").
option(CORVALE_SPREAD_HEAP "Replace the global allocator with one spread over several heaps" ON)
if(NOT CORVALE_SPREAD_HEAP)
  list(REMOVE_ITEM sources_foundation ${CMAKE_SOURCE_DIR}/foundation/SpreadHeap.cpp)
endif()

foreach(layer ${CORVALE_LIBRARY_LAYERS})
  add_library(corvale_${layer} STATIC ${sources_${layer}})
  corvale_target_defaults(corvale_${layer})
  add_dependencies(corvale_${layer} corvale_layers)
  foreach(used ${CORVALE_LAYER_USES_${layer}})
    if(used IN_LIST CORVALE_LIBRARY_LAYERS)
      target_link_libraries(corvale_${layer} PUBLIC corvale_${used})
    endif()
  endforeach()
endforeach()

target_include_directories(corvale_foundation PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(corvale_foundation SYSTEM PUBLIC ${SQLITE_DIR})
target_link_libraries(corvale_foundation PUBLIC ${CORVALE_SYSTEM_LIBS})
add_dependencies(corvale_foundation sqlite3)
