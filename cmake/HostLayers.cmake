# host_layer(<target> <folder> [USES <folder>...]): the reference host is built in layers, one
# folder and one target each, and a layer may include only its own headers, the framework's and
# those of the layers it USES. The rule is checked whenever a source of the layer changes, so a
# stray include fails the build instead of growing a cycle.
function(host_layer target folder)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
                                      ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE ";" "," uses "${ARG_USES}") # one argument for the script
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DUSES=${uses} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckHostLayer.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckHostLayer.cmake
    COMMENT "Checking the includes of host layer ${folder}")
  add_custom_target(${target}_layer_check DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer_check)
endfunction()

# host_platform_sources(<target> POSIX <files...> WINDOWS <files...>): what differs between the
# platforms is in files of each platform's own, chosen here, never behind #if (the layer check
# refuses a platform #if in any other file).
function(host_platform_sources target)
  cmake_parse_arguments(ARG "" "" "POSIX;WINDOWS" ${ARGN})
  if(WIN32)
    target_sources(${target} PRIVATE ${ARG_WINDOWS})
  else()
    target_sources(${target} PRIVATE ${ARG_POSIX})
  endif()
endfunction()
