# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts after they set $root: ccache as the compiler launcher when it is
# installed (scripts/setup installs it), in `launcher` for CMake's command line, set up so that
# a fresh clone anywhere on the machine reuses what any other clone has compiled.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths inside the clone are hashed relative to it and the compiler's working folder not at
  # all, so the clone's own place does not count. Debug information may then name the folder of
  # the clone that first compiled a file; file names in it stay relative.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  # Files compiled with a precompiled header are cached only with these.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi
