# The module framework package (./run sdk PREFIX installs it from the native and the mingw build
# into one prefix, component ModuleFramework):
#
#   include/framework/*.h                the headers, as "framework/Module.h"
#   share/ModuleFramework/               the CMake package (ModuleFrameworkConfig.cmake), the
#                                        functions and templates it uses, the framework's
#                                        sources, the MinGW toolchain file and its Wine runner
#   share/ModuleFramework/templates/     what bin/new-module writes
#   bin/modhost, bin/modhost.exe         the host, native and for Windows
#   bin/new-module                       writes a module project that builds as it stands
#
# Everything but modhost is the same from either build, so the second install leaves the first's
# files as they were.
include(CMakePackageConfigHelpers)
set(package_dir share/ModuleFramework)
set(component COMPONENT ModuleFramework)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/framework/ DESTINATION include/framework ${component}
  FILES_MATCHING PATTERN "*.h")

get_target_property(framework_sources framework SOURCES)
get_target_property(exports_source framework MODULE_EXPORTS_SOURCE)
set(installed_sources "")
foreach(source IN LISTS framework_sources)
  get_filename_component(name ${source} NAME)
  install(FILES ${PROJECT_SOURCE_DIR}/framework/${name} DESTINATION ${package_dir}/framework
          ${component})
  string(APPEND installed_sources "\n  \${CMAKE_CURRENT_LIST_DIR}/framework/${name}")
endforeach()
install(FILES ${exports_source} DESTINATION ${package_dir}/framework ${component})
string(STRIP "${installed_sources}" MODULE_FRAMEWORK_INSTALLED_SOURCES)

set(generated ${PROJECT_BINARY_DIR}/ModuleFramework)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ModuleFrameworkConfig.cmake.in
               ${generated}/ModuleFrameworkConfig.cmake @ONLY)
# One prefix serves 64-bit native and 32-bit Windows builds alike.
write_basic_package_version_file(${generated}/ModuleFrameworkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
    ${generated}/ModuleFrameworkConfig.cmake
    ${generated}/ModuleFrameworkConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/AddModuleLibrary.cmake
    ${CMAKE_CURRENT_LIST_DIR}/ModuleCompilerFlags.cmake
    ${CMAKE_CURRENT_LIST_DIR}/ModuleVersion.rc.in
    ${CMAKE_CURRENT_LIST_DIR}/ReleaseInstall.txt.in
    ${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake
  DESTINATION ${package_dir} ${component})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh DESTINATION ${package_dir} ${component})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/templates/ DESTINATION ${package_dir}/templates
  ${component})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/sdk/new-module DESTINATION bin ${component})
install(TARGETS modhost RUNTIME DESTINATION bin ${component})
