# libFuzzer targets, one per reader of outside input: tests/fuzz/fuzz_<name>.cpp
# becomes fuzz_<name> (a link to the one program that holds them all). They are built in a Clang sanitizer build
# (TAMARIND_FUZZ); their seed corpora are written at build time by fuzz_seeds
# from the tests' own fixtures, into <build>/fuzz/seeds/<name>. ctest runs
# each target over its seeds (and, with TAMARIND_FUZZ_CI_SECONDS set, for
# that many seconds more from a fixed seed) through tests/fuzz/run_target.sh;
# scripts/fuzz_long.sh runs them longer.
if(NOT TAMARIND_FUZZ)
  return()
endif()

# After the whole tests folder is read: the targets reuse sources that other
# test registrations define (the translated test program and its tables).
function(tamarind_add_fuzz_targets)
  set(fuzz_dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  set(seeds_dir ${PROJECT_BINARY_DIR}/fuzz/seeds)
  set(work_dir ${PROJECT_BINARY_DIR}/fuzz/work)
  file(GLOB fixtures CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/runtime/disc/disc_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/runtime/dma/dma_test_support.cpp
    ${PROJECT_SOURCE_DIR}/tests/runtime/mdec/mdec_test_support.cpp
    ${PROJECT_SOURCE_DIR}/tests/runtime/cdrom/cdrom_guest.cpp
    ${PROJECT_SOURCE_DIR}/tests/runtime/spu/spu_test_support.cpp)
  file(GLOB translated CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/runtime/dispatch/translated/*.c)
  set(tables ${CMAKE_CURRENT_BINARY_DIR}/test_dispatch_tables.c)

  add_library(tamarind_fuzz_support STATIC ${fuzz_dir}/harness.cpp ${fixtures} ${TAMARIND_TEST_SUPPORT}
    ${translated} ${tables})
  target_link_libraries(tamarind_fuzz_support PUBLIC tamarind_all GTest::gtest)
  target_include_directories(tamarind_fuzz_support PUBLIC
    ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/runtime ${PROJECT_SOURCE_DIR}/tests/runtime/dispatch)
  target_compile_options(tamarind_fuzz_support PRIVATE ${TAMARIND_WARNINGS})
  target_compile_definitions(tamarind_fuzz_support PUBLIC
    TAMARIND_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAMARIND_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TAMARIND_TESTDATA_DIR="${TAMARIND_TESTDATA_DIR}"
    TAMARIND_GAME_EXE="$<TARGET_FILE:Ruckus_Zovirarodu>")

  # The seed corpora, from the fixtures.
  add_executable(fuzz_seeds ${fuzz_dir}/make_seeds.cpp ${fuzz_dir}/seeds_machine.cpp ${fuzz_dir}/seeds_game_data.cpp
    ${fuzz_dir}/seeds_packages.cpp)
  target_link_libraries(fuzz_seeds PRIVATE tamarind_fuzz_support)
  target_compile_options(fuzz_seeds PRIVATE ${TAMARIND_WARNINGS})
  add_custom_command(OUTPUT ${seeds_dir}/.made
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds_dir}
    COMMAND fuzz_seeds ${seeds_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${seeds_dir}/.made
    DEPENDS fuzz_seeds
    COMMENT "Writing the fuzz seed corpora"
    VERBATIM)
  add_custom_target(fuzz_seed_corpora ALL DEPENDS ${seeds_dir}/.made)

  # Seconds each target runs in the test suite after its seeds; 0 replays
  # the seeds only.
  set(TAMARIND_FUZZ_CI_SECONDS 0 CACHE STRING "Seconds per fuzz target in the test suite, after its seeds")
  if(TAMARIND_FUZZ_CI_SECONDS GREATER 0)
    set(ci_run -max_total_time=${TAMARIND_FUZZ_CI_SECONDS})
  else()
    set(ci_run -runs=0)
  endif()
  # Every target links into one program, `fuzzers`, and fuzz_<name> is a
  # link to it that picks the target by its own name: forty separate
  # programs, each holding the whole runtime under the sanitizers, took
  # three gigabytes and most of the checked build's link time. Each file's
  # entry point is renamed as it is compiled, so a target stays an ordinary
  # libFuzzer file; its own types and helpers stay in an anonymous namespace,
  # since the targets now share one program.
  file(GLOB targets CONFIGURE_DEPENDS ${fuzz_dir}/fuzz_*.cpp)
  set(declarations "")
  set(rows "")
  set(names "")
  foreach(src IN LISTS targets)
    get_filename_component(name ${src} NAME_WE)
    string(REPLACE "fuzz_" "" short ${name})
    set_source_files_properties(${src} PROPERTIES
      COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=tamarind_fuzz_${short}")
    string(APPEND declarations "extern \"C\" int tamarind_fuzz_${short}(const uint8_t*, size_t);\n")
    string(APPEND rows "    {\"${short}\", tamarind_fuzz_${short}},\n")
    list(APPEND names ${short})
  endforeach()
  set(table ${CMAKE_CURRENT_BINARY_DIR}/fuzz_target_table.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT
"// Written by tests/fuzz/fuzz.cmake: every fuzz target the program holds.
#include \"targets.h\"

${declarations}
namespace Tamarind::fuzz {
const Target kTargets[] = {
${rows}};
const size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];
}  // namespace Tamarind::fuzz
")
  add_executable(fuzzers ${fuzz_dir}/targets_main.cpp ${table} ${targets})
  target_link_libraries(fuzzers PRIVATE tamarind_fuzz_support)
  target_include_directories(fuzzers PRIVATE ${fuzz_dir})
  target_compile_options(fuzzers PRIVATE ${TAMARIND_WARNINGS})
  target_link_options(fuzzers PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_seed_corpora)
  foreach(short IN LISTS names)
    add_custom_command(TARGET fuzzers POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE_DIR:fuzzers>/fuzz_${short}
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:fuzzers> $<TARGET_FILE_DIR:fuzzers>/fuzz_${short}
      VERBATIM)
    add_test(NAME fuzz_${short}
      COMMAND bash ${fuzz_dir}/run_target.sh $<TARGET_FILE_DIR:fuzzers>/fuzz_${short} ${seeds_dir}/${short}
              ${work_dir}/${short} ${ci_run})
    set_tests_properties(fuzz_${short} PROPERTIES LABELS fuzz TIMEOUT 600)
  endforeach()
endfunction()
cmake_language(DEFER CALL tamarind_add_fuzz_targets)
