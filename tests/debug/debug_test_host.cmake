# (a .cc file, so the folder's test executable does not take it in.)
# The stand-in emulation the debug server's whole-process tests start.
add_executable(debug_test_host ${CMAKE_CURRENT_LIST_DIR}/debug_test_host.cc)
target_link_libraries(debug_test_host PRIVATE tamarind_all)
target_compile_options(debug_test_host PRIVATE ${TAMARIND_WARNINGS})
target_compile_definitions(debug_tests PRIVATE
  TAMARIND_DEBUG_TEST_HOST="$<TARGET_FILE:debug_test_host>"
  TAMARIND_DEBUG_CLIENT_PY="${CMAKE_CURRENT_LIST_DIR}/debug_client.py")
add_dependencies(debug_tests debug_test_host)
