# A library sees the layer's headers below it and none above: with the
# include directories it builds with, the header it may include compiles and
# each of the others is not found. By default the library is a core, which
# sees the platform headers and nothing else of the layer.
# cmake -DCOMPILER=c++ "-DINCLUDES=dir;dir" [-DVISIBLE=h "-DHIDDEN=h;h"] -P core_includes.cmake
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

if(NOT DEFINED VISIBLE)
  set(VISIBLE platform/cstring.h)
endif()
if(NOT DEFINED HIDDEN)
  set(HIDDEN dialog.h framework.h renderer.h renderer_choice.h renderer_factories.h shown_text.h qt_renderer.h
    term_renderer.h)
endif()

compile_with(${VISIBLE} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${VISIBLE} does not compile here:\n${output}")
endif()

foreach(header IN LISTS HIDDEN)
  compile_with(${header} result output)
  if(result EQUAL 0 OR NOT output MATCHES "${header}: No such file or directory")
    message(FATAL_ERROR "${header} can be included here (status ${result}):\n${output}")
  endif()
endforeach()
