# The layering checker itself, on a miniature build it makes.
add_test(NAME scripts_check_layering_catches_upward_calls
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_layering_test.sh
    ${PROJECT_SOURCE_DIR}/scripts/check_layering.sh ${CMAKE_C_COMPILER})
set_tests_properties(scripts_check_layering_catches_upward_calls PROPERTIES
  ENVIRONMENT "TAMARIND_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")

# PSX_* switches are read only by the switches record, and tests set the
# record, not the environment.
add_test(NAME scripts_switches_only_through_the_record
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_switches.sh ${PROJECT_SOURCE_DIR})

# No function is declared in two headers; the checker itself on a miniature
# tree it makes.
add_test(NAME scripts_each_function_declared_in_one_header
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_header_declarations.sh ${PROJECT_SOURCE_DIR})
add_test(NAME scripts_check_header_declarations_catches_a_second_declaration
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_header_declarations_test.sh
    ${PROJECT_SOURCE_DIR}/scripts/check_header_declarations.sh)
set_tests_properties(scripts_check_header_declarations_catches_a_second_declaration PROPERTIES
  ENVIRONMENT "TAMARIND_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")

# setup.sh takes its source-package entries from the machine's own apt
# configuration; the helper on a miniature apt folder.
add_test(NAME scripts_apt_source_entries_follow_the_machines_sources
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/apt_source_entries_test.sh ${PROJECT_SOURCE_DIR}/scripts/apt_source_entries.sh)
set_tests_properties(scripts_apt_source_entries_follow_the_machines_sources PROPERTIES
  ENVIRONMENT "TAMARIND_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
