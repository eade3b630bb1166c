# The CMake functions of a module project, the same in this tree and in the installed package
# (find_package(ModuleFramework CONFIG REQUIRED)).
#
# add_module_library(<target> <file name>
#                    [DISPLAY_NAME <name> DESCRIPTION <text> [VERSION <x.y.z>] [SHIP]]
#                    SOURCES <files...> [LINK <targets...>])
#
# One module library: the given sources plus the framework and its two exports, named <file
# name> on disk with no prefix ("Vintu Rescaler.dll"), exporting exactly getModuleProperties and
# makeModule and, on Windows, importing only the kernel and the C runtime.
#
# DISPLAY_NAME finishes it as a deliverable is finished. On Windows it then gets a version
# resource (VERSION, by default the version of the project() the call is in; DISPLAY_NAME, the
# name the library reports, as product name; DESCRIPTION as file description) and is stripped:
# its debug information goes to <file name>.dll.debug beside it, which the DLL names in its
# .gnu_debuglink section, so a debugger finds it.
#
# SHIP puts it in the release archive, described in <build>/release/ (see
# cmake/make-release-archive.sh): the deliverables say it, the examples do not, so the examples
# are built and checked like the deliverables and never shipped.
#
# add_module_validate_test(<target> [SEED <n>] [OPTIONS <validate options>...])
#
# Registers `modhost validate` of the module as the test modhost_validate_<target>, with seed
# SEED (1 unless given) and the given options. In a MinGW build the test runs modhost.exe
# through the toolchain's emulator (Wine); without Wine it is registered disabled. Nothing is
# registered when BUILD_TESTING is set and off (include(CTest) gives that switch).
include_guard(GLOBAL)

if(MINGW)
  enable_language(RC)
endif()

function(add_module_library target file_name)
  cmake_parse_arguments(ARG "SHIP" "DISPLAY_NAME;DESCRIPTION;VERSION" "SOURCES;LINK" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_module_library(${target}): unknown arguments '${ARG_UNPARSED_ARGUMENTS}'; "
                        "it takes DISPLAY_NAME, DESCRIPTION, VERSION, SHIP, SOURCES and LINK")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "add_module_library(${target}): no SOURCES; give the module's .cpp files")
  endif()
  if(NOT TARGET ModuleFramework::framework)
    message(FATAL_ERROR "add_module_library(${target}): there is no target ModuleFramework::framework; "
                        "call find_package(ModuleFramework CONFIG REQUIRED) first")
  endif()
  get_target_property(exports ModuleFramework::framework MODULE_EXPORTS_SOURCE)
  add_library(${target} SHARED ${ARG_SOURCES} ${exports})
  # Installed, the exports' source lies apart from the headers it includes by bare name.
  get_target_property(exports_include ModuleFramework::framework MODULE_EXPORTS_INCLUDE)
  if(exports_include)
    set_property(SOURCE ${exports} TARGET_DIRECTORY ${target}
                 PROPERTY INCLUDE_DIRECTORIES ${exports_include})
  endif()
  target_link_libraries(${target} PRIVATE
    ${ARG_LINK} ModuleFramework::framework ModuleFramework::compiler_discipline)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${file_name}"
    PREFIX ""
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    POSITION_INDEPENDENT_CODE ON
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

  if(NOT ARG_DISPLAY_NAME)
    foreach(needs_name IN ITEMS DESCRIPTION VERSION SHIP)
      if(ARG_${needs_name})
        message(FATAL_ERROR "add_module_library(${target}): ${needs_name} is for a finished "
                            "module; give its DISPLAY_NAME too")
      endif()
    endforeach()
    return()
  endif()
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "add_module_library(${target}): DISPLAY_NAME needs a DESCRIPTION")
  endif()
  set(version "${ARG_VERSION}")
  if(version STREQUAL "")
    set(version "${PROJECT_VERSION}")
  endif()
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "add_module_library(${target}): the version '${version}' is not 1 to 4 "
                        "numbers with dots; give project(... VERSION 1.0.0) or VERSION 1.0.0")
  endif()
  set_target_properties(${target} PROPERTIES
    MODULE_DISPLAY_NAME "${ARG_DISPLAY_NAME}"
    MODULE_DESCRIPTION "${ARG_DESCRIPTION}"
    MODULE_VERSION "${version}")
  set_property(GLOBAL APPEND PROPERTY MODULES_FINISHED ${target})
  if(ARG_SHIP)
    set_property(GLOBAL APPEND PROPERTY MODULES_DELIVERABLES ${target})
  endif()
  if(MINGW)
    if(NOT CMAKE_RC_COMPILER_LOADED)
      message(FATAL_ERROR "add_module_library(${target}): the resource compiler is not enabled "
                          "here, so the DLL would get no version resource; add RC to the "
                          "LANGUAGES of this folder's project()")
    endif()
    _module_version_resource(${target} "${file_name}.dll" "${version}" "${ARG_DISPLAY_NAME}"
                             "${ARG_DESCRIPTION}")
    _module_split_debug(${target} "${file_name}.dll" ${ARG_LINK} ModuleFramework::framework)
  endif()
endfunction()

function(add_module_validate_test target)
  cmake_parse_arguments(ARG "" "SEED" "OPTIONS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_module_validate_test(${target}): unknown arguments "
                        "'${ARG_UNPARSED_ARGUMENTS}'; it takes SEED and OPTIONS")
  endif()
  if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
    return()
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "add_module_validate_test(${target}): there is no target ${target}; "
                        "call add_module_library(${target} ...) first")
  endif()
  if(NOT TARGET ModuleFramework::modhost)
    message(FATAL_ERROR "add_module_validate_test(${target}): there is no modhost for this "
                        "platform (ModuleFramework::modhost); install the package with ./run sdk PREFIX")
  endif()
  if("${ARG_SEED}" STREQUAL "")
    set(ARG_SEED 1)
  endif()
  set(test modhost_validate_${target})
  # The library by its file name from its own folder, which modhost.exe reads as well as modhost.
  add_test(NAME ${test}
    COMMAND ModuleFramework::modhost validate $<TARGET_FILE_NAME:${target}> --seed ${ARG_SEED}
            ${ARG_OPTIONS}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>)
  set_tests_properties(${test} PROPERTIES TIMEOUT 300)
  if(CMAKE_CROSSCOMPILING)
    find_program(MODULES_WINE wine)
    if(NOT MODULES_WINE)
      set_tests_properties(${test} PROPERTIES DISABLED TRUE)
      message(STATUS "${test}: no wine to run modhost.exe with, so the test is disabled "
                     "(Debian packages wine and wine32:i386)")
    endif()
  endif()
endfunction()

# The four numbers of a Windows version; a missing part counts as 0.
function(_module_version_resource target dll_name version display_name description)
  string(REPLACE "." ";" parts "${version}")
  list(APPEND parts 0 0 0)
  list(GET parts 0 MODULE_VERSION_MAJOR)
  list(GET parts 1 MODULE_VERSION_MINOR)
  list(GET parts 2 MODULE_VERSION_PATCH)
  list(GET parts 3 MODULE_VERSION_TWEAK)
  set(MODULE_VERSION "${version}")
  set(MODULE_FILE_NAME "${dll_name}")
  set(MODULE_DISPLAY_NAME "${display_name}")
  set(MODULE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ModuleVersion.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Debug information for the deliverable and the code it links, split off after linking.
# -g does not change the generated code, only adds sections that the strip removes again.
# __DATE__ and __TIME__ would make every build differ: they are errors in this code.
function(_module_split_debug target dll_name)
  foreach(compiled IN ITEMS ${target} ${ARGN})
    if(TARGET ${compiled})
      get_target_property(real ${compiled} ALIASED_TARGET)
      if(real)
        set(compiled ${real})
      endif()
      get_target_property(kind ${compiled} TYPE)
      get_target_property(imported ${compiled} IMPORTED)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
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

# "a", "a and b", "a, b and c".
function(_module_join_names out)
  set(text "")
  list(LENGTH ARGN count)
  math(EXPR last "${count} - 1")
  set(index 0)
  foreach(name IN LISTS ARGN)
    if(index EQUAL 0)
      set(text "${name}")
    elseif(index EQUAL last)
      string(APPEND text " and ${name}")
    else()
      string(APPEND text ", ${name}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# <build>/release/ describes the Windows release archive once every module is known: its name
# (the project's in lower case with dashes, the version, "win32"), the DLLs it holds and their
# targets, one per line, and the install note. ./run reads it for what to build and ship. A
# build that ships nothing (a module project of its own) gets no such folder.
function(_module_release_files)
  get_property(deliverables GLOBAL PROPERTY MODULES_DELIVERABLES)
  if(NOT deliverables)
    return()
  endif()
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1-\\2" product "${PROJECT_NAME}")
  string(TOLOWER "${product}" product)
  set(RELEASE_ARCHIVE_NAME "${product}-${PROJECT_VERSION}-win32")
  set(dlls "")
  set(targets "")
  set(lines "")
  set(names "")
  set(files "")
  set(quoted "")
  foreach(target IN LISTS deliverables)
    get_target_property(file_name ${target} OUTPUT_NAME)
    get_target_property(display_name ${target} MODULE_DISPLAY_NAME)
    get_target_property(description ${target} MODULE_DESCRIPTION)
    string(APPEND dlls "${file_name}.dll\n")
    string(APPEND targets "${target}\n")
    list(APPEND lines "  ${file_name}.dll (\"${display_name}\")" "      ${description}.")
    list(APPEND names "${display_name}")
    list(APPEND files "${file_name}.dll")
    list(APPEND quoted "\"${display_name}\"")
  endforeach()
  # configure_file turns only the template's own line ends into CRLF.
  list(JOIN lines "\r\n" RELEASE_MODULE_LINES)
  _module_join_names(RELEASE_TITLE ${names})
  _module_join_names(RELEASE_DLL_NAMES ${files})
  _module_join_names(RELEASE_DISPLAY_NAMES ${quoted})
  list(LENGTH deliverables count)
  if(count EQUAL 1)
    set(RELEASE_MODULES_APPEAR "The module appears as")
  else()
    set(RELEASE_MODULES_APPEAR "The modules appear as")
  endif()
  set(out ${PROJECT_BINARY_DIR}/release)
  file(CONFIGURE OUTPUT ${out}/archive-name.txt CONTENT "${RELEASE_ARCHIVE_NAME}\n")
  file(CONFIGURE OUTPUT ${out}/version.txt CONTENT "${PROJECT_VERSION}\n")
  file(CONFIGURE OUTPUT ${out}/dlls.txt CONTENT "${dlls}")
  file(CONFIGURE OUTPUT ${out}/targets.txt CONTENT "${targets}")
  # CRLF: the note is read on Windows, where older editors show LF text as one line.
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ReleaseInstall.txt.in ${out}/INSTALL.txt @ONLY
                 NEWLINE_STYLE CRLF)
endfunction()

# Once per build, in the top folder, where PROJECT_NAME and PROJECT_VERSION are the product's.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _module_release_files)
