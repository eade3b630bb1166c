# add_module_library(<target> <file name> [DISPLAY_NAME <name> DESCRIPTION <text>]
#                    SOURCES <files...> LINK <core targets...>)
#
# One module library: the given sources plus the framework's two exports, named <file name>
# on disk with no prefix ("Vintu Rescaler.dll"), exporting exactly getModuleProperties and
# makeModule and, on Windows, importing only the kernel and the C runtime.
#
# DISPLAY_NAME marks a deliverable. On Windows it then gets a version resource (the project's
# version, DISPLAY_NAME as product name, DESCRIPTION as file description) and is shipped
# stripped: its debug information goes to <file name>.dll.debug beside it, which the DLL names
# in its .gnu_debuglink section, so a debugger finds it. The deliverables also make up the
# release archive, described in <build>/release/ (see cmake/make-release-archive.sh).

if(MINGW)
  enable_language(RC)
endif()
set(MODULES_RELEASE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

function(add_module_library target file_name)
  cmake_parse_arguments(ARG "" "DISPLAY_NAME;DESCRIPTION" "SOURCES;LINK" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/framework/ModuleExports.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LINK} framework compiler_discipline)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${file_name}"
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(MINGW)
    # No import library, no auto-export: only the two marked entry points are exported.
    # No time stamp in the headers, so a build of the same sources gives the same bytes.
    target_link_options(${target} PRIVATE
      -Wl,--exclude-all-symbols -Wl,--no-undefined -Wl,--no-insert-timestamp)
  elseif(UNIX)
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  endif()

  if(ARG_DISPLAY_NAME)
    if(NOT ARG_DESCRIPTION)
      message(FATAL_ERROR "add_module_library(${target}): DISPLAY_NAME needs a DESCRIPTION")
    endif()
    set_target_properties(${target} PROPERTIES
      MODULE_DISPLAY_NAME "${ARG_DISPLAY_NAME}"
      MODULE_DESCRIPTION "${ARG_DESCRIPTION}")
    set_property(GLOBAL APPEND PROPERTY MODULES_DELIVERABLES ${target})
    if(MINGW)
      _module_version_resource(${target} "${file_name}.dll" "${ARG_DISPLAY_NAME}"
                               "${ARG_DESCRIPTION}")
      _module_split_debug(${target} "${file_name}.dll" ${ARG_LINK} framework)
    endif()
  endif()
endfunction()

# The four numbers of a Windows version from the project's (set once, in project()); a
# missing part counts as 0.
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(MODULE_VERSION_${part} 0)
  else()
    set(MODULE_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()

function(_module_version_resource target dll_name display_name description)
  set(MODULE_FILE_NAME "${dll_name}")
  set(MODULE_DISPLAY_NAME "${display_name}")
  set(MODULE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${MODULES_RELEASE_TEMPLATES}/ModuleVersion.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Debug information for the deliverable and the code it links, split off after linking.
# -g does not change the generated code, only adds sections that the strip removes again.
# __DATE__ and __TIME__ would make every build differ: they are errors in this code.
function(_module_split_debug target dll_name)
  foreach(compiled IN ITEMS ${target} ${ARGN})
    if(TARGET ${compiled})
      get_target_property(kind ${compiled} TYPE)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(${compiled} PRIVATE -g -Werror=date-time)
      endif()
    endif()
  endforeach()
  set(debug_file "$<TARGET_FILE_DIR:${target}>/${dll_name}.debug")
  # objcopy stamps the PE header with the time unless SOURCE_DATE_EPOCH says otherwise; 0 is
  # what the linker writes with --no-insert-timestamp.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${objcopy} --strip-all $<TARGET_FILE:${target}>
    # Run in the DLL's folder: the link holds the debug file's name only.
    COMMAND ${objcopy} --add-gnu-debuglink=${dll_name}.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${debug_file})
endfunction()

# <build>/release/ describes the Windows release archive once every deliverable is known: its
# name (the project's in lower case with dashes, the version, "win32"), the DLLs it holds, one
# per line, and the install note.
function(_module_release_files)
  get_property(deliverables GLOBAL PROPERTY MODULES_DELIVERABLES)
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1-\\2" product "${PROJECT_NAME}")
  string(TOLOWER "${product}" product)
  set(RELEASE_ARCHIVE_NAME "${product}-${PROJECT_VERSION}-win32")
  set(dlls "")
  set(lines "")
  set(names "")
  set(quoted "")
  foreach(target IN LISTS deliverables)
    get_target_property(file_name ${target} OUTPUT_NAME)
    get_target_property(display_name ${target} MODULE_DISPLAY_NAME)
    get_target_property(description ${target} MODULE_DESCRIPTION)
    string(APPEND dlls "${file_name}.dll\n")
    list(APPEND lines "  ${file_name}.dll (\"${display_name}\")" "      ${description}.")
    list(APPEND names "${display_name}")
    list(APPEND quoted "\"${display_name}\"")
  endforeach()
  # configure_file turns only the template's own line ends into CRLF.
  list(JOIN lines "\r\n" RELEASE_MODULE_LINES)
  list(JOIN names " and " RELEASE_TITLE)
  list(JOIN quoted " and " RELEASE_DISPLAY_NAMES)
  set(out ${PROJECT_BINARY_DIR}/release)
  file(CONFIGURE OUTPUT ${out}/archive-name.txt CONTENT "${RELEASE_ARCHIVE_NAME}\n")
  file(CONFIGURE OUTPUT ${out}/version.txt CONTENT "${PROJECT_VERSION}\n")
  file(CONFIGURE OUTPUT ${out}/dlls.txt CONTENT "${dlls}")
  # CRLF: the note is read on Windows, where older editors show LF text as one line.
  configure_file(${MODULES_RELEASE_TEMPLATES}/ReleaseInstall.txt.in ${out}/INSTALL.txt @ONLY
                 NEWLINE_STYLE CRLF)
endfunction()

if(MINGW)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _module_release_files)
endif()
