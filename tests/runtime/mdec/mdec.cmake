# The reference data sits beside the repository's main checkout. A linked
# worktree lives elsewhere, so when the usual place is missing the movie
# decoder's hardware tests look beside the checkout that owns the git folder.
if(NOT EXISTS "${TAMARIND_TESTDATA_DIR}" AND TARGET runtime_tests)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-common-dir
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _mdec_git_common OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _mdec_git_result ERROR_QUIET)
    if(_mdec_git_result EQUAL 0)
      get_filename_component(_mdec_main_checkout "${_mdec_git_common}" DIRECTORY)
      set(_mdec_testdata "${_mdec_main_checkout}/../shared/testdata")
      if(EXISTS "${_mdec_testdata}")
        target_compile_definitions(runtime_tests PRIVATE MDEC_TESTDATA_DIR="${_mdec_testdata}")
      endif()
    endif()
  endif()
endif()
