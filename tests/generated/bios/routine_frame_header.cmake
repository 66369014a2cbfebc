# The routine frame of translated BIOS code depends on no device either: the
# probe compiled with the frame header must not list a device or wiring
# header in its dependency file.
add_library(routine_frame_header_probe OBJECT ${CMAKE_CURRENT_LIST_DIR}/routine_frame_header_probe.c)
tamarind_configure_target(routine_frame_header_probe)
add_test(NAME routine_frame_header_depends_on_no_device
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_translated_header.sh
    ${PROJECT_BINARY_DIR} "$<TARGET_OBJECTS:routine_frame_header_probe>" ${PROJECT_SOURCE_DIR})
