# One library per layer, from the bottom up (Layers.cmake), shared by the native and the browser
# build. Each links only the layers below it, and every build first checks that no include points
# up a layer. VELTURNA_LAYER_EXCLUDE: regular expressions of the sources this build leaves out of
# the layers (a platform's host, which is a target of its own; what the build has no use for).
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
set(layered_files)
foreach(layer ${VELTURNA_LAYERS})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.h ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
  list(APPEND layered_files ${files})
endforeach()
set(layer_stamp ${CMAKE_BINARY_DIR}/generated/layers.checked)
add_custom_command(
  OUTPUT ${layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${layer_stamp}
          -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${layered_files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake
  COMMENT "Checking that no include points up a layer")
add_custom_target(check_layers DEPENDS ${layer_stamp})

function(velturna_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  foreach(pattern ${VELTURNA_LAYER_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(velturna_${name} STATIC ${sources} ${ARGN})
  target_include_directories(velturna_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  add_dependencies(velturna_${name} check_layers)
  set(uses)
  foreach(used ${VELTURNA_USES_${name}})
    list(APPEND uses velturna_${used})
  endforeach()
  target_link_libraries(velturna_${name} PUBLIC ${uses})
endfunction()
