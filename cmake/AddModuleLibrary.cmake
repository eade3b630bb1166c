# add_module_library(<target> <file name> SOURCES <files...> LINK <core targets...>)
#
# One module library: the given sources plus the framework's two exports, named <file name>
# on disk with no prefix ("Vintu Rescaler.dll"), exporting exactly getModuleProperties and
# makeModule and, on Windows, importing only the kernel and the C runtime.
function(add_module_library target file_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/framework/ModuleExports.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LINK} framework compiler_discipline)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${file_name}"
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(MINGW)
    # No import library, no auto-export: only the two marked entry points are exported.
    target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols -Wl,--no-undefined)
  elseif(UNIX)
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  endif()
endfunction()
