# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt-free sources, listed once for the main build and the Windows cross-build (cmake/windows)
# so that the two cannot drift apart, and the rule that picks a system's own files.

# Files named *_posix.cpp or *_win.cpp are built on that kind of system only.
function(marlu_platform_files var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

get_filename_component(MARLU_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The core: drawing engine, robot model, serial link. No Qt here; it reaches the platform through
# the small interfaces in src/common, src/render and src/link.
file(GLOB_RECURSE MARLU_CORE_SOURCES CONFIGURE_DEPENDS
  ${MARLU_SOURCE_ROOT}/src/common/*.cpp ${MARLU_SOURCE_ROOT}/src/render/*.cpp
  ${MARLU_SOURCE_ROOT}/src/robot/*.cpp ${MARLU_SOURCE_ROOT}/src/link/*.cpp)
marlu_platform_files(MARLU_CORE_SOURCES)
# Motion files: reading and writing them, the table walk, the player, the recorder, pose files,
# the editor's document, playback paths and mirroring.
file(GLOB MARLU_MOTIONS_SOURCES CONFIGURE_DEPENDS ${MARLU_SOURCE_ROOT}/src/motions/*.cpp)

# The posture checks: balance, support, self-collision and servo limits of the figure. The
# collision back end is left to the build: collision_fcl.cpp with the collision library,
# collision_none.cpp, which says that collisions go unchecked, without it.
file(GLOB MARLU_ANALYSIS_SOURCES CONFIGURE_DEPENDS ${MARLU_SOURCE_ROOT}/src/analysis/*.cpp)
list(FILTER MARLU_ANALYSIS_SOURCES EXCLUDE REGEX "collision_(fcl|none)\\.cpp$")
