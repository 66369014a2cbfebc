# The boot program's disc check runs against the machine's drive on discs
# made at test time.
target_sources(generated_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/disc/disc_fixture.cpp)
