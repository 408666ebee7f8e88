# A core sees the platform headers and nothing else of the layer: with the
# include directories a core library builds with, a platform header compiles
# and each framework or renderer header is not found.
# cmake -DCOMPILER=c++ "-DINCLUDES=dir;dir" -P core_includes.cmake
set(flags -std=c++20 -fsyntax-only -x c++)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()

# Compiles an empty source that includes header first.
function(compile_with header result_var output_var)
  execute_process(
    COMMAND ${COMPILER} ${flags} -include ${header} /dev/null
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
    RESULT_VARIABLE result
    ERROR_VARIABLE output
    OUTPUT_QUIET)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

compile_with(platform/cstring.h result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "platform/cstring.h does not compile for a core:\n${output}")
endif()

foreach(header dialog.h framework.h renderer.h renderer_choice.h shown_text.h qt_renderer.h term_renderer.h)
  compile_with(${header} result output)
  if(result EQUAL 0 OR NOT output MATCHES "${header}: No such file or directory")
    message(FATAL_ERROR "a core can include ${header} (status ${result}):\n${output}")
  endif()
endforeach()
