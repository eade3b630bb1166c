# cmake -DFOLDER=host/validate -DUSES=host/loader,host/runtime -DSTAMP=file [-DROOT=tree] -P CheckHostLayer.cmake
# Fails when a file of FOLDER includes a project header that is neither its own folder's, the
# framework's, nor one of the folders in USES (see HostLayers.cmake), or when a file that is not
# a platform's own asks with #if which platform it is built for.
cmake_policy(SET CMP0057 NEW) # IN_LIST
string(REPLACE "," ";" USES "${USES}")
if(ROOT) # a tree of its own, for the test of this check
  set(source_root "${ROOT}")
else()
  get_filename_component(source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
file(GLOB files "${source_root}/${FOLDER}/*.h" "${source_root}/${FOLDER}/*.cpp")
set(faults "")
set(platform_faults "")
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  # What differs between platforms or processors lives in files of their own, which CMake
  # chooses (PlatformPosix.cpp, FloatRegistersX86.cpp, ...); elsewhere no #if asks.
  if(NOT name MATCHES "(Posix|Windows|I386|X86|None)[A-Za-z]*\\.cpp$")
    file(STRINGS "${file}" platform_tests REGEX
         "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__MINGW|_MSC_VER|__linux__|__unix__|__APPLE__|__i386__|__x86_64__|_M_IX86|_M_X64|__aarch64__|__arm__|_M_ARM)")
    foreach(line IN LISTS platform_tests)
      string(STRIP "${line}" line)
      string(APPEND platform_faults "  ${FOLDER}/${name}: ${line}\n")
    endforeach()
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "^framework/[^/]+$")
      continue()
    endif()
    if(NOT header MATCHES "/" AND EXISTS "${source_root}/${FOLDER}/${header}")
      continue() # a header of this layer
    endif()
    get_filename_component(header_folder "${header}" DIRECTORY)
    if(header_folder IN_LIST USES AND EXISTS "${source_root}/${header}")
      continue()
    endif()
    string(APPEND faults "  ${FOLDER}/${name} includes \"${header}\"\n")
  endforeach()
endforeach()
if(platform_faults)
  message(FATAL_ERROR "${FOLDER} asks which platform it is built for outside a platform file; move the "
                      "difference into a file of each platform's own (host/base/Platform*.cpp):\n${platform_faults}")
endif()
if(faults)
  string(REPLACE ";" ", " allowed "${USES}")
  if(NOT allowed)
    set(allowed "no other layer")
  endif()
  message(FATAL_ERROR "${FOLDER} may include only its own headers, the framework's and those of "
                      "${allowed}:\n${faults}")
endif()
file(TOUCH "${STAMP}")
