# SPDX-License-Identifier: GPL-3.0-or-later
# What of the project builds without Qt, for the Windows cross-build (cmake/windows): the core's
# sources, the motions and the posture checks, the Windows-only sources that need no Qt, and the
# tests that need no Qt.
#
# Every test in the core's folders is in; a test there that needs Qt is left out by name below,
# so a new core test runs on Windows unless someone decides otherwise.

# The same Qt-free sources as the main build's, with the Windows files in place of the POSIX ones.
include(${CMAKE_CURRENT_LIST_DIR}/core_sources.cmake)

set(MARLU_WINDOWS_ONLY_SOURCES
  ${MARLU_SOURCE_ROOT}/src/app/signal_watch_win.cpp
  ${MARLU_SOURCE_ROOT}/src/endpoints/socket_hold_win.cpp)

file(GLOB MARLU_QT_FREE_TESTS CONFIGURE_DEPENDS
  ${MARLU_SOURCE_ROOT}/tests/common/*_test.cpp ${MARLU_SOURCE_ROOT}/tests/render/*_test.cpp
  ${MARLU_SOURCE_ROOT}/tests/robot/*_test.cpp ${MARLU_SOURCE_ROOT}/tests/link/*_test.cpp
  ${MARLU_SOURCE_ROOT}/tests/motions/*_test.cpp ${MARLU_SOURCE_ROOT}/tests/analysis/*_test.cpp)

# Tests of the core that need Qt: they drive the window or Qt's event loop, or talk over a
# pseudo-terminal.
set(MARLU_TESTS_NEEDING_QT
  link/link_pty_test.cpp       # the window over a pseudo-terminal
  link/robot_com2_test.cpp     # Qt Serial Port on a pseudo-terminal
  link/soak_test.cpp           # the window over a pseudo-terminal
  motions/pose_save_faults_test.cpp  # folder faults made with Qt's process and file calls
)
foreach(test ${MARLU_TESTS_NEEDING_QT})
  list(REMOVE_ITEM MARLU_QT_FREE_TESTS ${MARLU_SOURCE_ROOT}/tests/${test})
endforeach()
