# module_compiler_flags(<interface target> <folder>...)
#
# The flags every module and the framework are compiled with, put on an interface target: the
# tree's compiler_discipline (CompilerDiscipline.cmake) and the installed package's
# ModuleFramework::compiler_discipline (ModuleFrameworkConfig.cmake.in), so a module built
# against the package gets exactly what the deliverables get.
#
# Bit-exact numerics: no fused multiply-add, no fast-math, and SSE2 arithmetic instead of x87
# extended precision on 32-bit x86. Each folder is mapped to "." in debug information and
# __FILE__, so two builds of the same sources give the same bytes wherever they lie; give them
# outermost first, since the last matching map wins.
function(module_compiler_flags target)
  target_compile_options(${target} INTERFACE
    -Wall -Wextra
    -ffp-contract=off
    -fno-fast-math)
  foreach(folder IN LISTS ARGN)
    target_compile_options(${target} INTERFACE -ffile-prefix-map=${folder}=.)
  endforeach()

  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(${target} INTERFACE -msse2 -mfpmath=sse)
  endif()

  # Windows binaries carry their own C++ runtime: they import only the kernel and msvcrt.
  if(MINGW)
    target_link_options(${target} INTERFACE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()
