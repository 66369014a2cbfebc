# Checked builds. TAMARIND_SANITIZE builds everything with AddressSanitizer
# and UndefinedBehaviorSanitizer; the first report ends the program, so any
# fault fails the test that met it. TAMARIND_FUZZ (Clang only, on top of the
# sanitizers) adds libFuzzer's coverage to every object and builds the fuzz
# targets under tests/fuzz.
option(TAMARIND_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(_tamarind_fuzz_default OFF)
if(TAMARIND_SANITIZE AND CMAKE_C_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_tamarind_fuzz_default ON)
endif()
option(TAMARIND_FUZZ "Build the libFuzzer targets (Clang, with TAMARIND_SANITIZE)" ${_tamarind_fuzz_default})

if(TAMARIND_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every program of the checked build keeps the software OpenGL driver
  # loaded (cmake/sanitizer_pins.cpp), so that the leak check can tell the
  # driver's lasting allocations from ours.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_library(tamarind_sanitizer_pins OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_pins.cpp)
    link_libraries(tamarind_sanitizer_pins)
  endif()
endif()

if(TAMARIND_FUZZ)
  if(NOT TAMARIND_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAMARIND_FUZZ needs Clang for C and C++ and TAMARIND_SANITIZE=ON")
  endif()
  # Coverage for libFuzzer's guidance; executables that are not fuzz targets
  # link without its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
