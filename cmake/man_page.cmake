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
[\\fB\\-\\-link\\fR \\fIENDPOINT\\fR] [\\fB\\-\\-def\\-ini\\fR \\fIPATH\\fR] [\\fB\\-\\-robot\\fR \\fIPATH\\fR]
[\\fB\\-\\-log\\fR \\fIFILE\\fR] [\\fB\\-\\-record\\fR \\fIFILE\\fR] [\\fB\\-\\-edit\\fR \\fIFILE\\fR]
.br
.B sim\\-marlu \\-\\-check
[\\fB\\-\\-json\\fR] [\\fB\\-\\-repeats\\fR \\fIN\\fR] [\\fB\\-\\-def\\-ini\\fR \\fIPATH\\fR]
[\\fB\\-\\-robot\\fR \\fIPATH\\fR] \\fIFILE\\fR...
.br
.B sim\\-marlu
\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR
.SH DESCRIPTION
${description}.PP
The window shows the robot and a panel to turn the view, move one channel, play two motion
files, save the pose and choose the port; its texts are Japanese. Messages on the standard
error are English.
.SH OPTIONS
${options}.SH THE LINE PROTOCOL
The link runs at 38400 baud, 8 data bits, no parity, 1 stop bit, no flow control. Every line
that ends in a line feed gets one status reply of 81 characters; a controlling program waits
for each reply before it sends the next line.
.TP
.B Pose line
\\fB@\\fR\\fITT\\fR and then, for each of the 24 channels, a letter \\fBA\\fR to \\fBX\\fR and two
hexadecimal digits: the motion time in units of 16 ms and each channel's target, such as
.B @10A40B40...X40
(256 ms). A line that comes while the robot moves is refused and only answered.
.TP
.B Status reply
The 24 channels as letter and two hexadecimal digits of their position, upper\\-case letters
while the robot stands and lower\\-case while it moves, then \\fB#808080\\fR and CR LF.
A line of three characters or fewer (a bare line feed) only asks for the status.
.PP
The simulator looks at the port at most once per 80 ms after a reply; a burst of 256 bytes or
more between two looks is thrown away unanswered.
.SH EXIT STATUS
.TP
.B The window and \\-\\-link
0 when the window was closed or SIGINT, SIGTERM or SIGHUP came; 1 when start\\-up failed (the
port cannot be opened, the transcript or the recording cannot be written, \\fBDEF.INI\\fR is
missing or unusable) or the transcript or the recording could not be written later; 2 for a
usage error, or for a run that needs the window where there is no display.
.TP
.B \\-\\-check
0 when nothing was found, 1 when something was found, 2 when a file could not be read or an
option was wrong (the other files are still checked).
.TP
.B \\-\\-help, \\-\\-version
0.
.SH FILES
.TP
.I DEF.INI
The channel table: three header lines, then one line per channel,
.IR direction , \\- , home , trim , \\- , \\- , \\- , name .
Read from the program's folder. Installed (the sample lies in
.I ../share/sim\\-marlu
beside the program's folder) or when that folder cannot be written, the first of the
program's folder,
.I ~/.config/sim\\-marlu/DEF.INI
and the installed sample,
.IR /usr/share/sim\\-marlu/DEF.INI ;
the same for the window, \\fB\\-\\-link\\fR, \\fB\\-\\-check\\fR and \\fB\\-\\-edit\\fR.
.TP
.I robot.toml
The robot description the posture checks read, beside \\fBDEF.INI\\fR; every key is optional.
The sample documents them:
.IR /usr/share/doc/sim\\-marlu/examples/robot.toml .
.TP
.I ~/.config/sim\\-marlu/sim\\-marlu.ini
The window's own settings, such as whether the posture overlay is on.
.TP
.I ~/.local/share/sim\\-marlu
Pose files, recordings and pictures of an installed program, and recordings that were never
saved when the program ended.
.PP
The per\\-user folders follow
.B XDG_CONFIG_HOME
and
.BR XDG_DATA_HOME .
.SH ENVIRONMENT
.TP
.B DISPLAY, WAYLAND_DISPLAY
Without either, a run with \\fB\\-\\-link\\fR takes Qt's offscreen platform by itself.
.TP
.B QT_QPA_PLATFORM
Chooses Qt's platform, such as \\fBoffscreen\\fR for a window nobody sees.
.SH EXAMPLES
Answer a controlling program on a pseudo\\-terminal of its own, with no display; the first line
says where to connect:
.PP
.RS
.nf
$ sim\\-marlu \\-\\-link pty
link: /dev/pts/5
.fi
.RE
.PP
The same on a TCP port for a test, keeping a transcript:
.PP
.RS
.nf
$ sim\\-marlu \\-\\-link tcp:0 \\-\\-log link.log
.fi
.RE
.PP
Check a motion file for poses the real robot could not hold; this one lifts a leg too fast and
swings an arm into the body, so the check lists those findings and ends with status 1:
.PP
.RS
.nf
$ sim\\-marlu \\-\\-check /usr/share/doc/sim\\-marlu/examples/lift_leg.txt
.fi
.RE
.PP
Check every motion of a project in CI, against its own channel table:
.PP
.RS
.nf
$ sim\\-marlu \\-\\-check \\-\\-def\\-ini robot/DEF.INI motions/*.txt
.fi
.RE
.SH SEE ALSO
.BR socat (1),
.BR stty (1);
.I /usr/share/doc/sim\\-marlu/README.md
for the panel, motion files, the transcript and the checks in full;
.I /usr/share/doc/sim\\-marlu/examples/drive_over_pty.py
for a complete controlling program's test.
")
