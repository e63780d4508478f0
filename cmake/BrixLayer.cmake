# Each subsystem folder is one layer: its sources are picked up by glob so that adding a
# class never means editing a build file, and each layer links only the layers below it.
function(brix_layer name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  # Adapters to Qt and SDL live in platform/qt and platform/sdl, outside the core.
  if(dir STREQUAL "platform")
    list(FILTER _srcs EXCLUDE REGEX "/platform/(qt|sdl)/")
  endif()
  if(NOT _srcs)
    # A layer that has no classes yet still has to exist for the layers above it.
    set(_srcs ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${_srcs} "")
  endif()
  add_library(${name} OBJECT ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test program per layer folder, every *.cpp under it, discovered test by test.
function(brix_test_dir name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(dir STREQUAL "platform")
    list(FILTER _srcs EXCLUDE REGEX "/platform/(qt|sdl)/")
  endif()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # Labelled by program, so that a run can take or leave a whole test program.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
