# compiler_discipline: the flags every target of the tree links (ModuleCompilerFlags.cmake), with
# the source tree and the build folder mapped to "." in debug information and __FILE__. The build
# folder comes last: it may lie inside the source tree, and the last matching map wins.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ModuleCompilerFlags.cmake)

add_library(compiler_discipline INTERFACE)
module_compiler_flags(compiler_discipline ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
# The name add_module_library links, here and in the installed package.
add_library(ModuleFramework::compiler_discipline ALIAS compiler_discipline)

# Sanitizer presets set MODULES_SANITIZE to a -fsanitize= list.
set(MODULES_SANITIZE "" CACHE STRING "Sanitizers for the native build, e.g. address,undefined")
if(MODULES_SANITIZE)
  target_compile_options(compiler_discipline INTERFACE
    -fsanitize=${MODULES_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(compiler_discipline INTERFACE -fsanitize=${MODULES_SANITIZE})
endif()
