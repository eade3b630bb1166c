# Flags every target gets. Bit-exact numerics: no fused multiply-add, no fast-math, and SSE2
# arithmetic instead of x87 extended precision on 32-bit x86.
add_library(compiler_discipline INTERFACE)
target_compile_options(compiler_discipline INTERFACE
  -Wall -Wextra
  -ffp-contract=off
  -fno-fast-math)

# Paths in debug information and __FILE__ relative to the source tree, wherever the sources
# and the build folder are, so two builds of the same commit give the same bytes. The build
# folder comes last: it may lie inside the source tree, and the last matching map wins.
target_compile_options(compiler_discipline INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(compiler_discipline INTERFACE -msse2 -mfpmath=sse)
endif()

# Windows binaries carry their own C++ runtime: they import only the kernel and msvcrt.
if(MINGW)
  target_link_options(compiler_discipline INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# Sanitizer presets set MODULES_SANITIZE to a -fsanitize= list.
set(MODULES_SANITIZE "" CACHE STRING "Sanitizers for the native build, e.g. address,undefined")
if(MODULES_SANITIZE)
  target_compile_options(compiler_discipline INTERFACE
    -fsanitize=${MODULES_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(compiler_discipline INTERFACE -fsanitize=${MODULES_SANITIZE})
endif()
