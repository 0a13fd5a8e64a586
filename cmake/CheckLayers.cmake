# The include check of the layers (cmake/Layers.cmake), run by the build:
#   cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file>] -P cmake/CheckLayers.cmake
# Every "#include "..."" of a file in a layer must name a header of the same
# layer or of one that the layer may use. A name is looked up beside the file
# first, then from the top of the tree; names found in neither (SQLite's,
# system headers) are not checked. Each wrong-way include is reported with
# its file and the check fails. So is a "#include <...>" of one of the
# CORVALE_WINDOW_SYSTEM_HEADERS in a layer that makes no window.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(files)
foreach(folder ${CORVALE_LAYER_FOLDERS} app)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()

set(errors 0)
foreach(file ${files})
  corvale_layer_of(${file} layer)
  if(NOT layer)
    continue()
  endif()
  set(allowed ${layer} ${CORVALE_LAYER_USES_${layer}})
  if(NOT layer IN_LIST CORVALE_WINDOW_LAYERS)
    file(STRINGS ${SOURCE_DIR}/${file} system_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${system_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" name "${line}")
      string(TOLOWER "${name}" name)
      if(name IN_LIST CORVALE_WINDOW_SYSTEM_HEADERS)
        list(JOIN CORVALE_WINDOW_LAYERS ", " window_layers)
        message(SEND_ERROR "${file}: #include <${name}>: layer ${layer} makes no window; "
                           "only ${window_layers} may include the controls' headers")
        math(EXPR errors "${errors} + 1")
      endif()
    endforeach()
  endif()
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    if(EXISTS ${SOURCE_DIR}/${dir}/${name})
      file(RELATIVE_PATH target ${SOURCE_DIR} ${SOURCE_DIR}/${dir}/${name})
    elseif(EXISTS ${SOURCE_DIR}/${name})
      set(target ${name})
    else()
      continue()
    endif()
    corvale_layer_of(${target} target_layer)
    if(target_layer AND NOT target_layer IN_LIST allowed)
      message(SEND_ERROR "${file}: #include \"${name}\": layer ${layer} may not include ${target} (layer ${target_layer}); "
                         "${layer} may use: ${CORVALE_LAYER_USES_${layer}}")
      math(EXPR errors "${errors} + 1")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "${errors} include(s) against the layers (cmake/Layers.cmake)")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
