# Each engine folder is one library of its own sources. core/ to physics/ are
# object libraries that zarn_engine bundles into one static library: the core
# services and the Windows core create objects of higher folders (managers, the
# renderer), and that composition must link without a cycle between targets.
# The sources follow the name, relative to the folder, one per line.
function(zarn_folder_library name)
  set(sources ${ARGN})
  if(sources)
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# Links a folder library to the libraries below it (usage requirements only).
function(zarn_folder_links name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
