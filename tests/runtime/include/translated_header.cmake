# Translated code depends on no device: the probe compiled with the one
# translated-code header must not list a device or wiring header in its
# dependency file, so touching one rebuilds no translated routine.
add_library(translated_header_probe OBJECT ${CMAKE_CURRENT_LIST_DIR}/translated_header_probe.c)
tamarind_configure_target(translated_header_probe)
add_test(NAME translated_header_depends_on_no_device
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_translated_header.sh
    ${PROJECT_BINARY_DIR} "$<TARGET_OBJECTS:translated_header_probe>" ${PROJECT_SOURCE_DIR})
