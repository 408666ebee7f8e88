# Hardening of the optimised builds, for a build that is not given a
# distribution's flags: stack protector, fortified libc calls, stack clash
# protection, full RELRO and PIE. A point that the caller's own flags
# (CFLAGS/CXXFLAGS/LDFLAGS, CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS) already
# decide, either way, is left to them. Debug builds, the sanitizer build among
# them, are not hardened: fortified calls need optimisation and get in the way
# of the sanitizers.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

function(harden_optimised_builds)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(config STREQUAL "DEBUG")
    return()
  endif()
  set(caller_compile "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  set(caller_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")

  if(NOT caller_compile MATCHES "-f(no-)?stack-protector")
    add_compile_options(-fstack-protector-strong)
  endif()
  if(NOT caller_compile MATCHES "-f(no-)?stack-clash-protection")
    check_cxx_compiler_flag(-fstack-clash-protection HAVE_STACK_CLASH_PROTECTION)
    if(HAVE_STACK_CLASH_PROTECTION)
      add_compile_options(-fstack-clash-protection)
    endif()
  endif()
  if(NOT caller_compile MATCHES "_FORTIFY_SOURCE")
    # Level 3 where the compiler and the C library both have it, else 2;
    # undefined first, as some compilers define a level of their own.
    set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=3")
    check_cxx_source_compiles([[
      #include <cstdio>
      #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
      #error no fortify level 3
      #endif
      int main() { return 0; }]] HAVE_FORTIFY_SOURCE_3)
    if(HAVE_FORTIFY_SOURCE_3)
      add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    else()
      add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endif()
  endif()
  if(NOT caller_link MATCHES "-z,?(no)?relro")
    add_link_options(LINKER:-z,relro)
  endif()
  if(NOT caller_link MATCHES "-z,?(now|lazy)")
    add_link_options(LINKER:-z,now)
  endif()
  if(NOT "${caller_compile} ${caller_link}" MATCHES "-f(no-)?(pie|PIE)|-(no-)?pie")
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)
  endif()
endfunction()
