# Installs the programs' component into an empty prefix and checks that both
# binaries land in the binary directory, executable.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component programs
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(program fermeda tolvaruna)
  set(binary "${PREFIX}/${BINDIR}/${program}")
  if(NOT EXISTS "${binary}")
    message(SEND_ERROR "missing ${binary}")
  else()
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${binary}" UNRESOLVED_DEPENDENCIES_VAR unresolved)
    if(unresolved)
      message(SEND_ERROR "${binary} needs libraries that are not found: ${unresolved}")
    endif()
    execute_process(COMMAND test -x "${binary}" RESULT_VARIABLE not_executable)
    if(not_executable)
      message(SEND_ERROR "${binary} is not executable")
    endif()
  endif()
endforeach()
