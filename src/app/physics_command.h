// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command-line uses of the physics: --check --physics, and the model written for other tools
// with --export-mjcf and --export-urdf. Both run before any window toolkit starts.

#include <optional>
#include <string>
#include <vector>

#include "analysis/posture.h"
#include "analysis/robot_description.h"
#include "motions/motion_file.h"
#include "robot/channel_table.h"

namespace marlu {

// The checks' exit statuses beside 0: something found at the severity that fails; the check could
// not be made (an option wrong, a file unread, the model refused).
inline constexpr int kCheckFound = 1;
inline constexpr int kCheckFailed = 2;

// Whether this build simulates physics (it needs MuJoCo).
bool PhysicsAvailable();
// What a build without it says.
inline constexpr const char* kPhysicsNotAvailable =
    "physics is not available in this build (made without MuJoCo)";

struct PhysicsCheckFile {
  std::string path;
  MotionTable motions;
};

// Plays each file under gravity, from `start` where given (else home), and prints its verdicts
// (text or JSON) to the standard output. Returns 0 nothing found at or above the severity that
// fails (errors, or warnings too with `failOnWarning`), 1 something was, 2 physics not available or
// the model refused.
int RunPhysicsCheck(const ChannelTable& table, const RobotDescription& description,
                    const std::vector<PhysicsCheckFile>& files, int repeats, bool json,
                    bool failOnWarning = false, const ChannelPositions* start = nullptr);

// Runs --export-mjcf FILE / --export-urdf FILE when the command line asks for it, and returns its
// exit status: 0 written, 2 an option wrong or a file not written. Nothing when it does not ask.
std::optional<int> RunExportCommand(int argc, char** argv);

}  // namespace marlu
