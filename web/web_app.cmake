# The browser build of the game: tidyholm.js + tidyholm.wasm + tidyholm.data (content, generated art
# and sound, the fonts), with the page of our own, into <build>/www, ready to serve.
set(th_www ${CMAKE_BINARY_DIR}/www)
set_target_properties(tidyholm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${th_www} SUFFIX ".js")
set(th_fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
             /usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf
             /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
# SHELL: keeps each --preload-file with its argument (CMake would fold the repeated flag).
set(th_preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
               "SHELL:--preload-file ${TH_GENERATED_DIR}/resources@/generated/resources")
foreach(f ${th_fonts})
  list(APPEND th_preload "SHELL:--preload-file ${f}@${f}")
endforeach()
target_link_options(tidyholm PRIVATE
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  --js-library ${CMAKE_SOURCE_DIR}/web/library_tidyholm.js
  -sEXPORTED_RUNTIME_METHODS=['FS','ccall'] -sEXPORTED_FUNCTIONS=['_main','_th_web_flush','_th_web_back','_th_web_console','_th_web_ui_point','_th_web_screen_changed','_th_web_frame_ms']
  ${th_preload})
set(th_page_files index.html manifest.webmanifest page.css page.js)
foreach(f ${th_page_files})
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${th_www}/${f} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/web/icons/icon.svg ${th_www}/icons/icon.svg COPYONLY)
find_program(TH_RSVG rsvg-convert REQUIRED)
foreach(size 192 512)
  add_custom_command(OUTPUT ${th_www}/icons/icon-${size}.png
    COMMAND ${TH_RSVG} -w ${size} -h ${size} ${CMAKE_SOURCE_DIR}/web/icons/icon.svg -o ${th_www}/icons/icon-${size}.png
    DEPENDS ${CMAKE_SOURCE_DIR}/web/icons/icon.svg VERBATIM)
  list(APPEND th_icons ${th_www}/icons/icon-${size}.png)
endforeach()
add_custom_target(th_web_icons ALL DEPENDS ${th_icons})
# The data file is packed at link time: relink when the content or the generated art changes.
file(GLOB_RECURSE th_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET tidyholm APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/library_tidyholm.js ${th_content} ${TH_GENERATED_DIR}/resources/.artgen.stamp)

# The browser budget's reference (bench/web): an empty emscripten page, beside the game's folder.
add_executable(th_web_empty ${CMAKE_SOURCE_DIR}/bench/web/empty.c)
set_target_properties(th_web_empty PROPERTIES OUTPUT_NAME empty SUFFIX ".js"
                                              RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-www)
target_link_options(th_web_empty PRIVATE -sENVIRONMENT=web -sEXIT_RUNTIME=0)
configure_file(${CMAKE_SOURCE_DIR}/bench/web/empty.html ${CMAKE_BINARY_DIR}/bench-www/empty.html COPYONLY)
