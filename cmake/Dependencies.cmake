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
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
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
  PkgConfig::STB PkgConfig::IMGUI ${CMAKE_DL_LIBS})
target_compile_definitions(tamarind_deps INTERFACE _FILE_OFFSET_BITS=64)
