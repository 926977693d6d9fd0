// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows a program without a console or redirection has no standard handles to reuse: the
// C runtime keeps descriptors 0 to 2 reserved, so nothing else is handed them.
#include "app/standard_streams.h"

namespace marlu {

void OccupyClosedStandardStreams() {}

}  // namespace marlu
