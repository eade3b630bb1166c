# Cross build of the 32-bit Windows deliverables with MinGW-w64; tests run under 32-bit Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The posix thread model gives the C++ runtime std::mutex (the tests need it); it is linked
# statically, so the DLLs still import only the kernel and the C runtime.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# Installed with the module package (PREFIX/share/ModuleFramework), find_package looks in the
# package's prefix too, which the root path above would hide.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/ModuleFrameworkConfig.cmake)
  get_filename_component(_module_framework_prefix ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
  if(NOT _module_framework_prefix IN_LIST CMAKE_FIND_ROOT_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH ${_module_framework_prefix})
  endif()
endif()
