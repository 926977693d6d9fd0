#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""`scripts/setup program`, the README's package list for building the program, against what
CMake found: every package config that a configured build tree used (its *_DIR entries) comes
from a package on the list or from one the list pulls in.

    setup_packages.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import subprocess
import sys

# Found for the tests alone, which a build of the program leaves out.
TESTS_ONLY = {"GTest", "benchmark", "Qt6Test"}


def owner(path):
    r = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    return {p.strip().split(":")[0] for p in r.stdout.split(":", 1)[0].split(",")}


def depends(package):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Depends},${Pre-Depends}", package],
                       capture_output=True, text=True)
    names = set()
    for alternative in r.stdout.split(","):
        for choice in alternative.split("|"):
            name = choice.strip().split(" ")[0].split(":")[0]
            if name:
                names.add(name)
    return names


def main():
    source, build = sys.argv[1], sys.argv[2]
    listed = subprocess.run([os.path.join(source, "scripts", "setup"), "--list", "program"],
                            capture_output=True, text=True, check=True).stdout.split()
    closure = set()
    todo = list(listed)
    while todo:
        p = todo.pop()
        if p not in closure:
            closure.add(p)
            todo.extend(depends(p) - closure)
    cache = open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8").read()
    missing = []
    checked = 0
    for name, path in re.findall(r"^(\w+)_DIR:PATH=(/\S+)$", cache, re.M):
        if name in TESTS_ONLY or name.endswith("_INCLUDE") or not os.path.isdir(path):
            continue
        packages = owner(path)
        if packages is None:
            continue  # not from a package (built by hand): nothing to install
        checked += 1
        if not packages & closure:
            missing.append(f"{name} ({path}) comes from {', '.join(sorted(packages))}")
    for m in missing:
        print(f"scripts/setup program lacks: {m}", file=sys.stderr)
    print(f"{checked} package configs checked against {len(listed)} listed packages")
    return 1 if missing or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
