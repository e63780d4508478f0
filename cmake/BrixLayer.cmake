# Each subsystem folder is one layer: its sources are picked up by glob so that adding a
# class never means editing a build file, and each layer links only the layers below it.
function(brix_layer name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  # The Qt adapter lives in platform/qt, outside the core.
  if(dir STREQUAL "platform")
    list(FILTER _srcs EXCLUDE REGEX "/platform/qt/")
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
    list(FILTER _srcs EXCLUDE REGEX "/platform/qt/")
  endif()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(TARGET Qt6::Test AND "Qt6::Test" IN_LIST ARGN)
    brix_precompile(${name} gui_test)
  else()
    brix_precompile(${name} core_test)
  endif()
  # Labelled by program, so that a run can take or leave a whole test program.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# Precompiled headers, one set per family of targets whose compile flags agree: the first target
# of a family compiles the set and the others reuse it, so each family parses these headers once.
# Only headers from outside the project belong here; a change to a project header must not
# recompile every source of a family.
set(BRIX_PCH_STD <algorithm> <atomic> <cstdint> <cstdlib> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <stdexcept> <string> <string_view> <thread> <utility> <vector>)
set(BRIX_PCH_QT <QApplication> <QDialog> <QDir> <QFileInfo> <QKeyEvent> <QLabel> <QLineEdit>
    <QMessageBox> <QMouseEvent> <QPainter> <QPushButton> <QString> <QTimer> <QVBoxLayout> <QWidget>)
set(BRIX_PCH_FAMILY_core_test ${BRIX_PCH_STD} <gtest/gtest.h>)
set(BRIX_PCH_FAMILY_gui_test ${BRIX_PCH_STD} ${BRIX_PCH_QT} <QTemporaryDir> <QTest> <gtest/gtest.h>)
set(BRIX_PCH_FAMILY_gui ${BRIX_PCH_STD} ${BRIX_PCH_QT})

# A family whose first real target would make the others wait for its whole build gets a trivial
# program of its own as the owner instead, linked to what the family links: GCC takes a
# precompiled header only with the defines (Qt's QT_*_LIB among them) and the -fPIE or -fPIC
# setting it was made with, which is why the owner is an executable and not an object library.
function(brix_precompile_owner family)
  if(NOT BRIX_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_main ${CMAKE_CURRENT_BINARY_DIR}/brix_pch_${family}.cpp)
  if(NOT EXISTS ${_main})
    file(WRITE ${_main} "int main()\n{\n    return 0;\n}\n")
  endif()
  add_executable(brix_pch_${family} EXCLUDE_FROM_ALL ${_main})
  target_link_libraries(brix_pch_${family} PRIVATE ${ARGN})
  set_property(GLOBAL PROPERTY BRIX_PCH_OWNER_${family} brix_pch_${family})
  target_precompile_headers(brix_pch_${family} PRIVATE ${BRIX_PCH_FAMILY_${family}})
endfunction()

function(brix_precompile name family)
  if(NOT BRIX_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(_owner GLOBAL PROPERTY BRIX_PCH_OWNER_${family})
  if(_owner)
    target_precompile_headers(${name} REUSE_FROM ${_owner})
  else()
    set_property(GLOBAL PROPERTY BRIX_PCH_OWNER_${family} ${name})
    target_precompile_headers(${name} PRIVATE ${BRIX_PCH_FAMILY_${family}})
  endif()
endfunction()
