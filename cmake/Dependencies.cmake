# Every external library the project uses, gathered into one interface target
# `tamarind_deps`. All come from Debian packages installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(toml11 REQUIRED)
find_package(fmt REQUIRED)
find_package(ZLIB REQUIRED)
find_package(zstd REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(LibArchive REQUIRED)
find_package(Boost REQUIRED COMPONENTS context)
find_package(Freetype REQUIRED)
# Only for reading the X desktop's content scale; built without it elsewhere.
find_package(X11)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Dear ImGui is built here from Debian's source package (scripts/setup.sh
# unpacks it) with 32-bit characters, so symbols and emoji above U+FFFF are
# glyphs of the font atlas. ImWchar's width is part of ImGui's ABI: this is
# the program's only ImGui, for the launcher and the in-game menus alike.
set(TAMARIND_IMGUI_SOURCE /usr/src/imgui-src/imgui-1.86+ds CACHE PATH "Dear ImGui 1.86 sources")
if(NOT EXISTS ${TAMARIND_IMGUI_SOURCE}/imgui.cpp)
  message(FATAL_ERROR "Dear ImGui sources not found in ${TAMARIND_IMGUI_SOURCE} (run scripts/setup.sh)")
endif()
add_library(tamarind_imgui STATIC
  ${TAMARIND_IMGUI_SOURCE}/imgui.cpp ${TAMARIND_IMGUI_SOURCE}/imgui_draw.cpp
  ${TAMARIND_IMGUI_SOURCE}/imgui_tables.cpp ${TAMARIND_IMGUI_SOURCE}/imgui_widgets.cpp
  ${TAMARIND_IMGUI_SOURCE}/imgui_demo.cpp
  ${TAMARIND_IMGUI_SOURCE}/backends/imgui_impl_opengl3.cpp ${TAMARIND_IMGUI_SOURCE}/backends/imgui_impl_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imgui_item_hook.cpp)
target_include_directories(tamarind_imgui SYSTEM PUBLIC ${TAMARIND_IMGUI_SOURCE})
# Its item hooks are on: the launcher learns from them the order of the
# controls it drew (cmake/imgui_item_hook.h). The switch adds no member and
# changes no size in the headers, so only ImGui's own sources need it.
target_compile_definitions(tamarind_imgui PUBLIC IMGUI_USE_WCHAR32
  PRIVATE IMGUI_ENABLE_TEST_ENGINE IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>
  IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>)
target_link_libraries(tamarind_imgui PUBLIC SDL2::SDL2 PkgConfig::STB OpenGL::OpenGL ${CMAKE_DL_LIBS})
# Its OpenGL 3 back end calls the system's GL directly: the bundled loader of
# this release stores 54 function pointers into a table of 53.
set_source_files_properties(${TAMARIND_IMGUI_SOURCE}/backends/imgui_impl_opengl3.cpp PROPERTIES
  COMPILE_DEFINITIONS "IMGUI_IMPL_OPENGL_LOADER_CUSTOM;GL_GLEXT_PROTOTYPES"
  COMPILE_OPTIONS "-include;GL/gl.h;-include;GL/glext.h")
set_target_properties(tamarind_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Not our code: its C++20 deprecation warnings are upstream's.
target_compile_options(tamarind_imgui PRIVATE -w)
if(TAMARIND_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TAMARIND_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

add_library(tamarind_deps INTERFACE)
target_link_libraries(tamarind_deps INTERFACE
  Threads::Threads SDL2::SDL2 toml11::toml11 fmt::fmt ZLIB::ZLIB
  zstd::libzstd_shared LibLZMA::LibLZMA nlohmann_json::nlohmann_json
  OpenSSL::Crypto LibArchive::LibArchive Boost::context Freetype::Freetype OpenGL::OpenGL OpenGL::EGL
  PkgConfig::FLAC PkgConfig::WEBP PkgConfig::XXHASH PkgConfig::HARFBUZZ
  PkgConfig::STB tamarind_imgui ${CMAKE_DL_LIBS})
target_compile_definitions(tamarind_deps INTERFACE _FILE_OFFSET_BITS=64)
