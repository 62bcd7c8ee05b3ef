# One ctest entry per test method of a Python unittest file, named PREFIX.Class.method, so a
# single case runs alone (ctest -R). The cases are read from the file when CMake configures,
# and CMake configures again when the file changes. Each case gets its own temporary
# directory in the build tree and finds the programs through the build directory (ENVIRONMENT
# may name a program's path instead; PYTHONPATH adds module directories; SKIP_RETURN_CODE is
# the exit status of a case that cannot run here). The temporary directory is named by a short
# hash of the case, not by the case itself, so the paths the tests write into files (such as
# the server's configuration, whose reader takes lines of at most 199 characters) stay short
# however deep the checkout lies.
function(vanta_python_tests prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 PY "" "TIMEOUT;SKIP_RETURN_CODE" "ENVIRONMENT;PYTHONPATH")
  if(NOT PY_TIMEOUT)
    set(PY_TIMEOUT 600)
  endif()
  get_filename_component(script_dir ${script} DIRECTORY)
  list(PREPEND PY_PYTHONPATH ${CMAKE_SOURCE_DIR}/tests ${script_dir})
  string(REPLACE ";" ":" python_path "${PY_PYTHONPATH}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(STRINGS ${script} lines REGEX "^class [A-Za-z0-9_]+|^    def test_[A-Za-z0-9_]+\\(")
  set(class "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^class ([A-Za-z0-9_]+)")
      set(class ${CMAKE_MATCH_1})
    elseif(line MATCHES "^    def (test_[A-Za-z0-9_]+)\\(")
      set(case ${class}.${CMAKE_MATCH_1})
      string(MD5 case_hash ${case})
      string(SUBSTRING ${case_hash} 0 10 case_tmp)
      add_test(NAME ${prefix}.${case} COMMAND ${Python3_EXECUTABLE} ${script} ${case})
      set(environment "PYTHONPATH=${python_path}" PYTHONDONTWRITEBYTECODE=1
        "VANTA_BUILD_DIR=${CMAKE_BINARY_DIR}" "VANTA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp/${prefix}/${case_tmp}"
        ${PY_ENVIRONMENT})
      set_tests_properties(${prefix}.${case} PROPERTIES TIMEOUT ${PY_TIMEOUT} ENVIRONMENT "${environment}")
      if(PY_SKIP_RETURN_CODE)
        set_tests_properties(${prefix}.${case} PROPERTIES SKIP_RETURN_CODE ${PY_SKIP_RETURN_CODE})
      endif()
    endif()
  endforeach()
endfunction()
