# The sample content: every content/<archive>/ folder becomes the zip archive
# run/Internal/<archive>.pak beside the game, together with the images and
# sounds that tools/zarn_assets makes at build time (a level image for every
# text drawing in content/levels/, textures, a skinned arm with its skeleton
# and animation, the title's chime) and the fonts copied from
# fonts-dejavu-core under the names the game looks up. `zarn_content` builds
# all five archives.
#
# An archive holds exactly the files its list names (content/<archive>/ as
# globbed at configure time, its generated files, its fonts): a file removed
# from the sources, or no longer generated, leaves the list and the archive
# is packed again without it; a generated file left behind in the build
# folder is never packed.
#
# The same file packs one archive when run as a script:
#   cmake -DSTAGE=<folder> -DPAK=<file> -DLIST=<file> -P ZarnContent.cmake
# where each line of LIST is "<file>=<path in the archive>".

if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE ${STAGE})
  file(MAKE_DIRECTORY ${STAGE})
  file(STRINGS ${LIST} pairs)
  foreach(pair ${pairs})
    string(FIND "${pair}" "=" split)
    string(SUBSTRING "${pair}" 0 ${split} from)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${pair}" ${split} -1 to)
    get_filename_component(folder ${STAGE}/${to} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${from} ${STAGE}/${to})
  endforeach()
  get_filename_component(pakFolder ${PAK} DIRECTORY)
  file(MAKE_DIRECTORY ${pakFolder})
  file(REMOVE ${PAK})
  # Files only, in name order: PhysicsFS knows the folders from the paths.
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
  list(SORT entries)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${PAK} --format=zip -- ${entries}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not pack ${PAK}")
  endif()
  return()
endif()

find_path(ZARN_LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
find_library(ZARN_LODEPNG_LIBRARY lodepng REQUIRED)
set(ZARN_DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
find_file(ZARN_FONT_MONO DejaVuSansMono.ttf PATHS ${ZARN_DEJAVU_DIR} NO_DEFAULT_PATH REQUIRED)
find_file(ZARN_FONT_WIDE DejaVuSans-Bold.ttf PATHS ${ZARN_DEJAVU_DIR} NO_DEFAULT_PATH REQUIRED)

# The one writer of the engine's mesh, skeleton and animation files, for
# zarn_assets, the tests and the fuzz seeds; it needs nothing of the engine.
add_library(zarn_asset_writer INTERFACE)
target_sources(zarn_asset_writer INTERFACE ${PROJECT_SOURCE_DIR}/tools/ZarnAssetWriter.h)
target_include_directories(zarn_asset_writer INTERFACE ${PROJECT_SOURCE_DIR}/tools)

add_executable(zarn_assets ${PROJECT_SOURCE_DIR}/tools/zarn_assets.cpp)
target_include_directories(zarn_assets PRIVATE ${ZARN_LODEPNG_INCLUDE_DIR})
target_link_libraries(zarn_assets PRIVATE zarn_asset_writer ${ZARN_LODEPNG_LIBRARY})

set(ZARN_CONTENT_SOURCE ${PROJECT_SOURCE_DIR}/content)
set(ZARN_CONTENT_BUILD ${CMAKE_BINARY_DIR}/content)
set(ZARN_PAK_DIR ${CMAKE_BINARY_DIR}/run/Internal)

# Draws one generated file of an archive: zarn_assets <args...> with the
# output path in place of OUT, run in the source folder so that a source
# given relative to it is named so in the tool's messages.
function(zarn_generate archive path)
  set(out ${ZARN_CONTENT_BUILD}/generated/${archive}/${path})
  list(TRANSFORM ARGN REPLACE "^OUT$" ${out} OUTPUT_VARIABLE arguments)
  get_filename_component(folder ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND zarn_assets ${arguments}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS zarn_assets ${ZARN_GENERATE_DEPENDS}
    COMMENT "Drawing ${archive}: ${path}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZARN_GENERATED_${archive} ${out})
endfunction()

# A voxel level image from its text drawing content/levels/<room>.txt, as
# the level.png of the room's overlay folder. A level.png drawn by hand in
# that folder wins: the text drawing is then not packed.
function(zarn_level room)
  set(source ${ZARN_CONTENT_SOURCE}/levels/${room}.txt)
  set(path media/overlay/${room}/level.png)
  if(EXISTS ${ZARN_CONTENT_SOURCE}/media/${path})
    message(WARNING "content/media/${path} is drawn by hand, so content/levels/${room}.txt "
      "is left out of media.pak")
    return()
  endif()
  set(ZARN_GENERATE_DEPENDS ${source})
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
  zarn_generate(media ${path} level ${shown} OUT)
endfunction()

# Packs the files of content/<archive>/, its generated files and the given
# font copies (pairs "from=path in the archive"), as listed in
# content/lists/<archive>.txt. The list is rewritten only when it changes,
# which packs the archive again.
function(zarn_pack archive)
  set(tree ${ZARN_CONTENT_SOURCE}/${archive})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${tree}/*)
  get_property(generated GLOBAL PROPERTY ZARN_GENERATED_${archive})
  set(pairs ${ARGN})
  set(inputs ${generated})
  foreach(pair ${ARGN})
    string(REGEX REPLACE "=.*$" "" from ${pair})
    list(APPEND inputs ${from})
  endforeach()
  foreach(from ${sources})
    file(RELATIVE_PATH to ${tree} ${from})
    list(APPEND pairs "${from}=${to}")
  endforeach()
  foreach(from ${generated})
    file(RELATIVE_PATH to ${ZARN_CONTENT_BUILD}/generated/${archive} ${from})
    list(APPEND pairs "${from}=${to}")
  endforeach()
  list(SORT pairs)
  list(JOIN pairs "\n" text)
  set(list ${ZARN_CONTENT_BUILD}/lists/${archive}.txt)
  file(WRITE ${list}.new "${text}\n")
  configure_file(${list}.new ${list} COPYONLY)
  set(pak ${ZARN_PAK_DIR}/${archive}.pak)
  add_custom_command(OUTPUT ${pak}
    COMMAND ${CMAKE_COMMAND}
      -DSTAGE=${ZARN_CONTENT_BUILD}/stage/${archive}
      -DPAK=${pak}
      -DLIST=${list}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${list} ${sources} ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Packing ${archive}.pak"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZARN_PAKS ${pak})
endfunction()

zarn_generate(default default/default.png checker OUT 16 4 ff00ffff 202020ff)
zarn_generate(media media/material/cube.png checker OUT 64 32 d8d0c0ff b8b0a0ff)
zarn_generate(media media/sound/enter.wav chime OUT 660 990)
file(GLOB levelSources CONFIGURE_DEPENDS ${ZARN_CONTENT_SOURCE}/levels/*.txt)
foreach(source ${levelSources})
  get_filename_component(room ${source} NAME_WLE)
  zarn_level(${room})
endforeach()
# The jointed arm that waves in the first level.
foreach(part mesh skeleton animation)
  zarn_generate(media media/arm/arm.${part} arm ${part} OUT)
endforeach()

zarn_pack(default "${ZARN_FONT_MONO}=default/mono.ttf")
zarn_pack(api)
zarn_pack(project)
zarn_pack(physics3d)
zarn_pack(media "${ZARN_FONT_WIDE}=media/PrintChar21.ttf")

get_property(ZARN_PAKS GLOBAL PROPERTY ZARN_PAKS)
add_custom_target(zarn_content DEPENDS ${ZARN_PAKS})
