# tamarind_folder_library(folder)
# A folder with its own CMakeLists.txt defines library `folder` itself;
# otherwise every .c/.cpp below it (except an entry file main.cpp at its top)
# becomes the static library `folder`. A folder with no sources yet adds nothing.
function(tamarind_folder_library folder)
  set(dir ${PROJECT_SOURCE_DIR}/${folder})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.c ${dir}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/main\\.cpp$")
    if(NOT srcs)
      return()
    endif()
    add_library(${folder} STATIC ${srcs})
    tamarind_configure_target(${folder})
  endif()
  if(TARGET ${folder})
    set_property(GLOBAL APPEND PROPERTY TAMARIND_FOLDER_LIBRARIES ${folder})
  endif()
endfunction()

# Common include roots, warnings and dependencies for one of our targets.
function(tamarind_configure_target target)
  target_include_directories(${target} PUBLIC
    ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/runtime/include
    ${PROJECT_BINARY_DIR}/generated_include)
  target_compile_options(${target} PRIVATE ${TAMARIND_WARNINGS})
  target_link_libraries(${target} PUBLIC tamarind_deps)
endfunction()
