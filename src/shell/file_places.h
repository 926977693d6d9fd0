// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's files live. Run from a folder of its own (a build tree, an unpacked
// archive), everything is in that folder. Installed, its folder is not the user's: DEF.INI may
// come from the per-user config folder or the installed sample, and what the user saves goes to
// the per-user data folder.

#include <string>
#include <vector>

namespace marlu {

// The name of the per-user folders and of the installed sample's folder.
inline constexpr const char* kUserFolderName = "sim-marlu";

struct FilePlaces {
  // Pose files, recordings and pictures go here.
  std::string saveFolder;
  // Whether that is the per-user data folder rather than the program's folder; a saved pose then
  // says where it went.
  bool perUser = false;
  // Where DEF.INI is looked for, first the program's folder.
  std::vector<std::string> defIniPlaces;
  // A recording that was never saved is kept here when the program ends; empty: nowhere.
  std::string recoveryFolder;
};

// Everything in the program's folder, and no recovery: the program as it ran before it could be
// installed.
FilePlaces PortablePlaces(const std::string& programFolder);

// The places for the program in `programFolder`. It counts as installed when the sample DEF.INI
// lies in ../share/sim-marlu beside its folder, or when its folder cannot be written; then saves
// go to `dataHome`/sim-marlu and DEF.INI is also looked for in `configHome`/sim-marlu and in the
// installed sample. A recording that was never saved goes to `dataHome`/sim-marlu in both cases.
FilePlaces FindFilePlaces(const std::string& programFolder, const std::string& configHome,
                          const std::string& dataHome);

// The DEF.INI a run reads, whatever it does (the window, a link, --check, --edit): `given` (from
// --def-ini) when there is one, else the first of `places.defIniPlaces` that exists; empty when
// none does.
std::string FindDefIni(const FilePlaces& places, const std::string& given = {});

// The same with the user's own folders (~/.config, ~/.local/share or where XDG_* put them).
FilePlaces UserFilePlaces(const std::string& programFolder);

}  // namespace marlu
