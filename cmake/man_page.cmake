# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the manual page from the program's own --help, so the two never disagree.
#   cmake -DPROGRAM=<sim-marlu> -DVERSION=<x.y> -DOUT=<sim-marlu.1> -P man_page.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
endif()

# roff: a backslash is written \e, a hyphen in an option \-; a line must not start with a dot.
function(roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Each line an entry of a list: the text's own semicolons kept aside.
string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(description "")
set(options "")
set(part usage)
foreach(line IN LISTS lines)
  if(part STREQUAL "usage")
    set(part description)
  elseif(line STREQUAL "Options:")
    set(part options)
  elseif(part STREQUAL "description")
    if(line STREQUAL "")
      continue()
    endif()
    roff("${line}" line)
    string(APPEND description "${line}\n.br\n")
  elseif(line MATCHES "^  (-[^ ]*( [^ ]+)*)  +(.*)$")
    # An option: its names, then its text, which may go on in the lines below.
    set(text "${CMAKE_MATCH_3}")
    roff("${CMAKE_MATCH_1}" names)
    roff("${text}" text)
    string(REGEX REPLACE "<([^>]*)>" "\\\\fI\\1\\\\fR" names "${names}")
    string(APPEND options ".TP\n\\fB${names}\\fR\n${text}\n")
  elseif(line MATCHES "^  +(.*)$")
    # roff fills the lines of a paragraph itself.
    roff("${CMAKE_MATCH_1}" text)
    string(APPEND options "${text}\n")
  endif()
endforeach()

file(WRITE "${OUT}" ".TH SIM-MARLU 1 \"\" \"sim-marlu ${VERSION}\" \"User Commands\"
.SH NAME
sim\\-marlu \\- simulator of a 24\\-servo humanoid robot on a serial port
.SH SYNOPSIS
.B sim\\-marlu
[\\fIoptions\\fR]
.SH DESCRIPTION
${description}.SH OPTIONS
${options}.SH FILES
.TP
.I DEF.INI
The channel table: read from the program's folder, else from
.IR ~/.config/sim\\-marlu/DEF.INI ,
else the installed sample,
.I ../share/sim\\-marlu/DEF.INI
beside the program's folder.
.TP
.I ~/.local/share/sim\\-marlu
Pose files and recordings of an installed program, and recordings that were never saved when
the program ended.
.SH EXIT STATUS
0 when the window was closed or a signal came; 1 when start\\-up failed; 2 for a usage error or
a window run without a display.
")
