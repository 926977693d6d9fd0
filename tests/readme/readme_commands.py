#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The README's command blocks, run as written against the built program.

Every indented block that starts with a command carries a marker on the line before it:

    <!-- readme-test: output -->          the first line is run; the rest is its exact output
    <!-- readme-test: output link -->     the first line starts a link that stays up; its output
                                          holds the lines shown (digits in /dev/pts/N aside)
    <!-- readme-test: script [link|ci] --> the block runs in bash and must succeed; `link` talks
                                          to the link started above, `ci` gets a `your-test`
    <!-- readme-test: static (REASON) -->  not run (REASON says why); the scripts it names must
                                          exist, the targets and cache options it names too

The blocks run in a folder of their own where build/release is the build tree under test,
build/sim-marlu its program, and examples/ and scripts/ the source tree's, with HOME and the XDG
folders inside it and no display.

    readme_commands.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

MARKER = re.compile(r"^<!-- readme-test: (\w+)(?: (.*))? -->$")
COMMAND = re.compile(r"^(scripts/|build/|cmake |sim-marlu |python3 |apt|sudo |PORT=|export |cd )")
REPLY = re.compile(r"^[a-xA-X]([0-9a-f]{2}[a-xA-X]){23}[0-9a-f]{2}#808080\r?$")
WAIT = 60

failures = []


def fail(block, why):
    failures.append(f"README.md:{block['line']}: {why}")


def blocks(text):
    """Indented blocks with the marker before them (None when there is none)."""
    lines = text.split("\n")
    found = []
    i = 0
    while i < len(lines):
        marker = MARKER.match(lines[i])
        start = i + 1 if marker else i
        top = lines[start].startswith("    ") and not lines[start].startswith("     ")
        after_blank = start == 0 or lines[start - 1].strip() == "" or marker
        if start < len(lines) and top and after_blank:
            body = []
            j = start
            while j < len(lines) and (lines[j].startswith("    ") or lines[j].strip() == ""):
                body.append(lines[j][4:])
                j += 1
            while body and body[-1].strip() == "":
                body.pop()
            kind, arg = (marker.group(1), marker.group(2) or "") if marker else (None, "")
            found.append({"line": start + 1, "kind": kind, "arg": arg, "lines": body})
            i = j
        else:
            i += 1
    return found


def targets(build):
    out = subprocess.run(["cmake", "--build", build, "--target", "help"],
                         capture_output=True, text=True).stdout
    return set(re.findall(r"^\.\.\. ([\w.-]+)", out, re.M))


def check_static(block, source, known_targets):
    if not block["arg"].startswith("("):
        fail(block, "a static block says why it is not run: static (REASON)")
    cmake_lists = open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8").read()
    for line in block["lines"]:
        words = line.split("#")[0].split()
        if not words:
            continue
        if words[0].startswith("scripts/"):
            script = os.path.join(source, words[0])
            if not os.access(script, os.X_OK):
                fail(block, f"{words[0]} is not an executable script")
        for target in re.findall(r"--target ((?:[A-Za-z_][\w.-]* ?)+)", line):
            for t in target.split():
                if t not in known_targets:
                    fail(block, f"no target {t}")
        for option in re.findall(r"-D(MARLU_\w+)=", line):
            if not re.search(rf"(option\({option}\b|set\({option}\b)", cmake_lists):
                fail(block, f"no cache option {option}")


def sandbox(source, build):
    root = tempfile.mkdtemp(prefix="readme-")
    os.makedirs(os.path.join(root, "build"))
    os.symlink(build, os.path.join(root, "build", "release"))
    os.symlink(os.path.join(build, "sim-marlu"), os.path.join(root, "build", "sim-marlu"))
    for name in ("examples", "scripts"):
        os.symlink(os.path.join(source, name), os.path.join(root, name))
    bin_dir = os.path.join(root, "bin")
    os.makedirs(bin_dir)
    # The controlling program's own tests of the CI example: one status query over the socket.
    with open(os.path.join(bin_dir, "your-test"), "w", encoding="utf-8") as f:
        f.write("""#!/usr/bin/env python3
import socket, sys
host, port = sys.argv[2].removeprefix("socket://").rsplit(":", 1)
with socket.create_connection((host, int(port)), timeout=30) as s:
    s.sendall(b"\\n")
    reply = b""
    while len(reply) < 81:
        chunk = s.recv(81 - len(reply))
        if not chunk:
            break
        reply += chunk
sys.exit(0 if len(reply) == 81 and reply.endswith(b"\\r\\n") else 1)
""")
    os.chmod(os.path.join(bin_dir, "your-test"), 0o755)
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    env["HOME"] = os.path.join(root, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(root, "home", ".config")
    env["XDG_DATA_HOME"] = os.path.join(root, "home", ".local", "share")
    env["PATH"] = bin_dir + os.pathsep + env["PATH"]
    return root, env


def loose(line):
    """A line as a pattern in which the numbers of devices and ports may differ."""
    return re.compile("^" + re.sub(r"\\d\+", r"\\d+", re.sub(r"\d+", r"\\d+", re.escape(line))) + "$")


def start_link(block, root, env):
    command = block["lines"][0]
    p = subprocess.Popen(["bash", "-c", "exec " + command], cwd=root, env=env, text=True,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = []
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline and not any(l.startswith("link: ") for l in seen):
        ready, _, _ = select.select([p.stdout], [], [], 1)
        if ready:
            line = p.stdout.readline()
            if not line:
                break
            seen.append(line.rstrip("\n"))
    expected = block["lines"][1:]
    at = 0
    for line in seen:
        if at < len(expected) and loose(expected[at]).match(line):
            at += 1
    if at < len(expected):
        fail(block, f"{command}: expected {expected}, got {seen}")
    link = next((l[len("link: "):] for l in seen if l.startswith("link: ")), None)
    return p, link


def stop_link(block, process):
    process.send_signal(signal.SIGINT)
    try:
        status = process.wait(WAIT)
    except subprocess.TimeoutExpired:
        process.kill()
        status = "no end"
    if status != 0:
        fail(block, f"the link ended with {status} after Ctrl-C")


def main():
    source, build = sys.argv[1], sys.argv[2]
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    known = targets(build)
    root, env = sandbox(source, build)
    link = None
    ran = 0
    for block in blocks(readme):
        text = "\n".join(block["lines"])
        if re.search(r"(^|[;&|]\s*)sudo ", text, re.M):
            fail(block, "sudo: a root-only Debian has none")
        if block["kind"] is None:
            if COMMAND.match(block["lines"][0]):
                fail(block, "a command block without a readme-test marker")
            continue
        ran += 1
        if block["kind"] == "static":
            check_static(block, source, known)
        elif block["kind"] == "output" and block["arg"] == "link":
            if link:
                stop_link(block, link[0])
            link = start_link(block, root, env)
        elif block["kind"] == "output":
            command = block["lines"][0]
            r = subprocess.run(["bash", "-c", command], cwd=root, env=env, capture_output=True,
                               text=True, timeout=WAIT)
            if r.stdout.rstrip("\n").split("\n") != block["lines"][1:]:
                fail(block, f"{command} printed:\n{r.stdout}{r.stderr}")
        elif block["kind"] == "script":
            script = text
            if block["arg"] == "link":
                if not link or not link[1]:
                    fail(block, "no link started above it")
                    continue
                # The path the README shows stands for the one this run was given.
                script = re.sub(r"/dev/pts/\d+", link[1], script)
            r = subprocess.run(["bash", "-e", "-c", script], cwd=root, env=env,
                               capture_output=True, text=True, timeout=WAIT * 2)
            if r.returncode != 0:
                fail(block, f"ended with {r.returncode}:\n{r.stdout}{r.stderr}")
            elif block["arg"] == "link" and not REPLY.match(r.stdout.split("\n")[0]):
                fail(block, f"no status reply: {r.stdout!r}")
            elif block["arg"] == "ci":
                log = open(os.path.join(root, "link.log"), encoding="utf-8").read()
                if " in \\n" not in log or " out " not in log:
                    fail(block, f"link.log lacks the exchange:\n{log}")
        else:
            fail(block, f"unknown kind {block['kind']}")
    if link:
        stop_link({"line": 0}, link[0])
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{ran} README blocks checked, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
