# The browser build (emcc through emcmake; scripts/web drives it): the layers the player needs,
# linked with the libraries scripts/web built for WebAssembly into VELTURNA_WEB_PREFIX, and the
# page's program. No SDL, X11, EGL or fontconfig; the software device draws with its scalar
# rasteriser on one thread.
set(VELTURNA_WEB_PREFIX "" CACHE PATH "Where scripts/web installed the WebAssembly libraries")
if(NOT VELTURNA_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs -DVELTURNA_WEB_PREFIX (scripts/web sets it)")
endif()

# The show's end and load failures unwind to the page's frame as C++ exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

foreach(lib z png16 jpeg mpg123 freetype)
  add_library(web_${lib} STATIC IMPORTED)
  set_target_properties(web_${lib} PROPERTIES IMPORTED_LOCATION ${VELTURNA_WEB_PREFIX}/lib/lib${lib}.a
                        INTERFACE_INCLUDE_DIRECTORIES ${VELTURNA_WEB_PREFIX}/include)
endforeach()
set_target_properties(web_png16 PROPERTIES INTERFACE_LINK_LIBRARIES web_z)
set_target_properties(web_freetype PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                      "${VELTURNA_WEB_PREFIX}/include;${VELTURNA_WEB_PREFIX}/include/freetype2")

include(${CMAKE_SOURCE_DIR}/cmake/Layers.cmake)
function(velturna_web_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  # The desktop GL device has no place in a page; module
  # music is left out (web/NoModuleMusic.cpp says so when a script asks for it).
  list(FILTER sources EXCLUDE REGEX ".*/(ModuleSource\\.cpp|gl/.*)$")
  # The desktop host and the sanitizer builds' leak-check exceptions neither.
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/(host/sdl|platform/sanitizer)/")
  add_library(velturna_${name} STATIC ${sources} ${ARGN})
  target_include_directories(velturna_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set(uses)
  foreach(used ${VELTURNA_USES_${name}})
    list(APPEND uses velturna_${used})
  endforeach()
  target_link_libraries(velturna_${name} PUBLIC ${uses})
endfunction()

velturna_web_layer(platform)
set_source_files_properties(platform/Version.cpp PROPERTIES COMPILE_DEFINITIONS VELTURNA_VERSION="${PROJECT_VERSION}")
velturna_web_layer(device)
target_link_libraries(velturna_device PRIVATE web_png16)
velturna_web_layer(scene)
target_link_libraries(velturna_scene PRIVATE web_jpeg web_png16)
velturna_web_layer(audio)
target_link_libraries(velturna_audio PRIVATE web_mpg123)
velturna_web_layer(text)
target_link_libraries(velturna_text PRIVATE web_freetype)
set(BUILTIN_SCRIPT_CPP ${CMAKE_BINARY_DIR}/generated/BuiltinScriptData.cpp)
add_custom_command(
  OUTPUT ${BUILTIN_SCRIPT_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/script/show.txt -DOUTPUT=${BUILTIN_SCRIPT_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/script/show.txt ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake)
velturna_web_layer(script ${BUILTIN_SCRIPT_CPP})
velturna_web_layer(pipeline)
velturna_web_layer(effects)
velturna_web_layer(player)
velturna_web_layer(host)

# The page's program: the player on the offline renderer's fixed-step show (so a still frame is
# the render tool's frame), driven frame by frame from the page.
file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.cpp)
add_executable(velturna-web ${web_sources} tools/render/OfflineShow.cpp tools/render/ShowOptions.cpp)
target_link_libraries(velturna-web PRIVATE velturna_host)
target_link_options(velturna-web PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMODULARIZE=1 -sEXPORT_NAME=createVelturna
  -sEXPORTED_RUNTIME_METHODS=FS,HEAPU8,HEAP16 -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sINVOKE_RUN=0
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1)
set_target_properties(velturna-web PROPERTIES SUFFIX ".js")
