# The browser build (emcc through emcmake; scripts/web drives it): the layers the player needs,
# linked with the libraries scripts/web built for WebAssembly into VELTURNA_WEB_PREFIX, and the
# page's program. No SDL, X11, EGL or fontconfig; the GL device draws on WebGL 2 (GLES 3.0 entry
# points linked in directly), and the software device with its scalar rasteriser on one thread.
set(VELTURNA_WEB_PREFIX "" CACHE PATH "Where scripts/web installed the WebAssembly libraries")
if(NOT VELTURNA_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs -DVELTURNA_WEB_PREFIX (scripts/web sets it)")
endif()

# The show's end and load failures unwind to the page's frame as C++ exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

foreach(lib z png16 jpeg mpg123 openmpt freetype)
  add_library(web_${lib} STATIC IMPORTED)
  set_target_properties(web_${lib} PROPERTIES IMPORTED_LOCATION ${VELTURNA_WEB_PREFIX}/lib/lib${lib}.a
                        INTERFACE_INCLUDE_DIRECTORIES ${VELTURNA_WEB_PREFIX}/include)
endforeach()
set_target_properties(web_png16 PROPERTIES INTERFACE_LINK_LIBRARIES web_z)
set_target_properties(web_freetype PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                      "${VELTURNA_WEB_PREFIX}/include;${VELTURNA_WEB_PREFIX}/include/freetype2")

# The layers as the native build makes them, less what a page has no use for: EGL's context
# (host/web/ makes the canvas's) and the desktop's host, the sanitizer builds' leak-check
# exceptions. The browser's host is a target of its own, as the desktop's is.
set(VELTURNA_LAYER_EXCLUDE "^${CMAKE_SOURCE_DIR}/host/(sdl|web)/" "^${CMAKE_SOURCE_DIR}/platform/sanitizer/"
                           "^${CMAKE_SOURCE_DIR}/device/gl/EglHeadlessContext\\.cpp$")
include(${CMAKE_SOURCE_DIR}/cmake/LayerTargets.cmake)

velturna_layer(platform)
set_source_files_properties(platform/Version.cpp PROPERTIES COMPILE_DEFINITIONS VELTURNA_VERSION="${PROJECT_VERSION}")
velturna_layer(device)
target_link_libraries(velturna_device PRIVATE web_png16)
velturna_layer(scene)
target_link_libraries(velturna_scene PRIVATE web_jpeg web_png16)
velturna_layer(audio)
target_link_libraries(velturna_audio PRIVATE web_mpg123 web_openmpt)
velturna_layer(text)
target_link_libraries(velturna_text PRIVATE web_freetype)
set(BUILTIN_SCRIPT_CPP ${CMAKE_BINARY_DIR}/generated/BuiltinScriptData.cpp)
add_custom_command(
  OUTPUT ${BUILTIN_SCRIPT_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/script/show.txt -DOUTPUT=${BUILTIN_SCRIPT_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/script/show.txt ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake)
velturna_layer(script ${BUILTIN_SCRIPT_CPP})
velturna_layer(pipeline)
velturna_layer(effects)
velturna_layer(player)
velturna_layer(host)
velturna_layer(shell)

# Objects, not an archive: the layers below call into it (the GL context the tools' GL device
# asks for), which an archive linked before them would not answer.
file(GLOB_RECURSE host_web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/web/*.cpp)
add_library(velturna_host_web OBJECT ${host_web_sources})
target_link_libraries(velturna_host_web PUBLIC velturna_host)

# The page's program: the player on the browser's host (web/main.cpp), the still mode on the
# offline renderer's fixed-step show, so that a still is the render tool's frame, and the music
# mode (web/MusicOnly.cpp).
file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.cpp)
add_executable(velturna-web ${web_sources} tools/render/OfflineShow.cpp tools/render/ShowOptions.cpp)
target_link_libraries(velturna-web PRIVATE velturna_shell velturna_host_web)
target_link_options(velturna-web PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMODULARIZE=1 -sEXPORT_NAME=createVelturna
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall -sEXPORTED_FUNCTIONS=_main,_VelturnaStill,_VelturnaUseDevice
  -sINVOKE_RUN=0 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
set_target_properties(velturna-web PROPERTIES SUFFIX ".js")
