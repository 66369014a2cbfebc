# Each test executable once as a whole, in one process and shuffled. The
# per-case registrations run every case in a process of its own, which hides
# state one test leaves behind for the next; this run does not.
foreach(folder IN LISTS TAMARIND_FOLDERS)
  if(TARGET ${folder}_tests)
    add_test(NAME ${folder}_tests_whole_shuffled
      COMMAND ${folder}_tests --gtest_shuffle --gtest_random_seed=1)
    # These are the longest runs of the suite: they start first, so a fresh
    # build folder with no timing record yet does not end waiting on them,
    # and a sanitized build on a busy machine gets more than the per-case
    # time limit for a whole executable.
    set_tests_properties(${folder}_tests_whole_shuffled PROPERTIES
      ENVIRONMENT "TAMARIND_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
      COST 100000
      TIMEOUT 2400)
  endif()
endforeach()
