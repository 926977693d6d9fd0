// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program started with its standard input, output or error closed (by a service manager, or a
// script's `>&-`) would hand those descriptors to the first files and sockets it opens: the link
// line, messages and the transcript would then land in them. Taken first thing, they stay taken.

namespace marlu {

// Opens the null device on every one of the three standard descriptors that is closed.
void OccupyClosedStandardStreams();

}  // namespace marlu
