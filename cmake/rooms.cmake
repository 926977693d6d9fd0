# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt-free rooms of src, a library each, and the core's test program: defined once, here, for
# the main build and the Windows cross-build (cmake/windows), so that the two cannot drift apart.
# A room's library links only the rooms that room may include (docs/architecture.md), so an
# include that runs the wrong way fails to link.
#
# Before including this file: MARLU_TESTS (whether to make the test program) and, for the tests,
# GoogleTest found or added.

get_filename_component(MARLU_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Files named *_posix.cpp or *_win.cpp are built on that kind of system only.
function(marlu_platform_files var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# Precompiled headers: the standard library's for the core; the main build adds Qt's for every
# target that uses it, where most of a file's compile time goes to reading Qt's headers.
option(MARLU_PCH "Precompile the standard library's and Qt's headers" ON)
set(MARLU_STD_PCH <algorithm> <array> <cstdint> <functional> <memory> <optional> <string>
    <string_view> <vector>)
function(marlu_precompile target)
  if(MARLU_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# toml++ and nlohmann-json as headers alone, in both builds. Cross-compiling, only their own
# folders go on the path: the rest of /usr/include is Linux's and would shadow MinGW's.
add_library(marlu_header_libs INTERFACE)
target_compile_definitions(marlu_header_libs INTERFACE TOML_HEADER_ONLY=1)
if(CMAKE_CROSSCOMPILING)
  set(MARLU_HEADER_LIBS ${CMAKE_BINARY_DIR}/header-libs)
  file(MAKE_DIRECTORY ${MARLU_HEADER_LIBS})
  foreach(lib toml++ nlohmann)
    if(NOT EXISTS /usr/include/${lib})
      message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/setup windows")
    endif()
    file(CREATE_LINK /usr/include/${lib} ${MARLU_HEADER_LIBS}/${lib} SYMBOLIC)
  endforeach()
  target_include_directories(marlu_header_libs SYSTEM INTERFACE ${MARLU_HEADER_LIBS})
endif()

# marlu_room(ROOM ROOMS...): the library of src/ROOM, linked to the rooms it may include.
function(marlu_room room)
  file(GLOB sources CONFIGURE_DEPENDS ${MARLU_SOURCE_ROOT}/src/${room}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "collision_(fcl|none)\\.cpp$")
  marlu_platform_files(sources)
  add_library(marlu_${room} STATIC ${sources})
  target_include_directories(marlu_${room} PUBLIC ${MARLU_SOURCE_ROOT}/src)
  foreach(dep ${ARGN})
    target_link_libraries(marlu_${room} PUBLIC marlu_${dep})
  endforeach()
endfunction()

marlu_room(common)
marlu_room(render common)
marlu_room(robot common render)
marlu_room(link common robot)
marlu_room(motions common robot)
marlu_room(analysis common render robot motions)
target_link_libraries(marlu_analysis PRIVATE marlu_header_libs)
if(MARLU_PCH)
  target_precompile_headers(marlu_common PRIVATE ${MARLU_STD_PCH})
  foreach(room render robot link motions analysis)
    target_precompile_headers(marlu_${room} REUSE_FROM marlu_common)
  endforeach()
endif()
# Everything below the checks, for what needs the core alone (the fuzzers).
add_library(marlu_core INTERFACE)
target_link_libraries(marlu_core INTERFACE marlu_common marlu_render marlu_robot marlu_link
                      marlu_motions)
set(MARLU_CORE_ROOMS common render robot link motions)

# Self-collision with FCL where it is found; without it (always on Windows, where it is not
# packaged for MinGW) collision_none.cpp says that collisions go unchecked.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(fcl QUIET)
endif()
if(fcl_FOUND)
  target_sources(marlu_analysis PRIVATE ${MARLU_SOURCE_ROOT}/src/analysis/collision_fcl.cpp)
  target_link_libraries(marlu_analysis PRIVATE fcl)
else()
  message(STATUS "FCL not found: self-collision is not checked")
  target_sources(marlu_analysis PRIVATE ${MARLU_SOURCE_ROOT}/src/analysis/collision_none.cpp)
endif()

# The robot under gravity, on MuJoCo; without it (always on Windows) an empty stand-in, and the
# program says that physics is not available.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(mujoco QUIET)
endif()
if(mujoco_FOUND)
  marlu_room(physics common render robot motions analysis)
  target_link_libraries(marlu_physics PUBLIC mujoco::mujoco PRIVATE marlu_header_libs)
  target_compile_definitions(marlu_physics PUBLIC MARLU_HAVE_PHYSICS=1)
else()
  message(STATUS "MuJoCo not found: physics is not available")
  add_library(marlu_physics INTERFACE)
  target_compile_definitions(marlu_physics INTERFACE MARLU_HAVE_PHYSICS=0)
endif()

# The clone's own path goes into this one file only, for every program that asks where the
# sources are (the tests, the link tools): the other files then compile alike in every clone, and
# ccache serves a fresh clone from another's work.
set_source_files_properties(${MARLU_SOURCE_ROOT}/tests/support/build_paths.cpp PROPERTIES
                            COMPILE_DEFINITIONS "MARLU_SOURCE_DIR=\"${MARLU_SOURCE_ROOT}\"")

# The core's tests: one program, with no Qt, which the Windows build runs as it is. The tests of
# the Qt rooms, and of the core driven through them, are in the main build's own programs.
if(MARLU_TESTS)
  set(MARLU_CORE_TEST_FOLDERS ${MARLU_CORE_ROOMS} analysis)
  if(mujoco_FOUND)
    list(APPEND MARLU_CORE_TEST_FOLDERS physics)
  endif()
  set(MARLU_CORE_TEST_SOURCES)
  foreach(folder ${MARLU_CORE_TEST_FOLDERS})
    file(GLOB tests CONFIGURE_DEPENDS ${MARLU_SOURCE_ROOT}/tests/${folder}/*_test.cpp)
    list(APPEND MARLU_CORE_TEST_SOURCES ${tests})
  endforeach()
  if(NOT mujoco_FOUND)
    # One test that skips and says why, so that a summary shows the physics as not run.
    list(APPEND MARLU_CORE_TEST_SOURCES ${MARLU_SOURCE_ROOT}/tests/physics/physics_unavailable.cpp)
  endif()
  add_executable(marlu_core_tests ${MARLU_CORE_TEST_SOURCES}
                                  ${MARLU_SOURCE_ROOT}/tests/support/build_paths.cpp)
  target_include_directories(marlu_core_tests PRIVATE ${MARLU_SOURCE_ROOT}/tests)
  # The tests' files are read and written through the standard library, not through Qt.
  target_compile_definitions(marlu_core_tests PRIVATE MARLU_TESTS_WITHOUT_QT)
  target_link_libraries(marlu_core_tests PRIVATE marlu_analysis marlu_physics marlu_link
                        marlu_header_libs GTest::gtest_main)
  marlu_precompile(marlu_core_tests ${MARLU_STD_PCH} <gtest/gtest.h>)
endif()
