# Hand-written translated test functions and the tables the generator builds
# from their declarations, linked into the runtime tests.
file(GLOB test_translated_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/translated/*.c)
set(test_tables_c ${CMAKE_CURRENT_BINARY_DIR}/test_dispatch_tables.c)
tamarind_dispatch_tables(${test_tables_c} k_test_game test_bios 0x80011000 0x2000 ${test_translated_srcs})
target_sources(runtime_tests PRIVATE ${test_translated_srcs} ${test_tables_c})
