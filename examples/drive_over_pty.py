#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A controlling program's test against Sim-Marlu, with no robot and no display.

Starts the simulator headless on a pseudo-terminal of its own, sends a few poses, waits for each
to end by polling the status, checks where the robot stands, and stops the simulator with SIGTERM.
Only the standard library is used.

    python3 examples/drive_over_pty.py [path/to/sim-marlu]

Exits 0 when every check passed, 1 otherwise.
"""

import os
import select
import signal
import subprocess
import sys
import termios
import time
import tty

REPLY_LENGTH = 81  # 24 channels of letter + two hex digits, "#808080", CR LF
TIMEOUT_S = 30


def pose_line(time_field, positions):
    """A pose line: "@", the motion time in 16 ms units, then each channel's letter and position."""
    fields = "".join(f"{chr(ord('A') + n)}{p:02X}" for n, p in enumerate(positions))
    return f"@{time_field:02X}{fields}\r\n".encode("ascii")


def read_exactly(fd, count):
    data = b""
    deadline = time.monotonic() + TIMEOUT_S
    while len(data) < count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError(f"no reply within {TIMEOUT_S} s (got {data!r})")
        data += os.read(fd, count - len(data))
    return data


def ask(fd, line):
    """Sends one line and returns the status reply: 24 (letter, position) pairs."""
    os.write(fd, line)
    reply = read_exactly(fd, REPLY_LENGTH).decode("ascii")
    if not reply.endswith("#808080\r\n"):
        raise ValueError(f"malformed reply {reply!r}")
    return [(reply[i], int(reply[i + 1:i + 3], 16)) for i in range(0, 72, 3)]


def wait_until_idle(fd):
    """Asks for the status until the letters are upper case: the robot stands."""
    while True:
        status = ask(fd, b"\n")  # a line of 3 characters or fewer only asks for the status
        if all(letter.isupper() for letter, _ in status):
            return [position for _, position in status]
        time.sleep(0.05)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/release/sim-marlu"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    sim = subprocess.Popen([program, "--link", "pty"], stdout=subprocess.PIPE, env=env)
    failures = []
    try:
        first = sim.stdout.readline().decode()  # "link: /dev/pts/N"
        if not first.startswith("link: "):
            raise RuntimeError(f"expected the link line, got {first!r}")
        path = first[len("link: "):].strip()
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        try:
            tty.setraw(fd, termios.TCSANOW)  # bytes cross unchanged, no echo
            wait_until_idle(fd)
            for time_field, positions in [
                (0x10, [0x40] * 24),                # all channels to 0x40 in 256 ms
                (0x20, [0x80 + n for n in range(24)]),  # each to its own place in 512 ms
                (0x08, [0x7F] * 24),
            ]:
                status = ask(fd, pose_line(time_field, positions))
                if not all(letter.islower() for letter, _ in status):
                    failures.append(f"pose @{time_field:02X} was not accepted: {status}")
                final = wait_until_idle(fd)
                if final != positions:
                    failures.append(f"after @{time_field:02X}: {final}, expected {positions}")
                else:
                    print(f"pose @{time_field:02X}: the robot stands where it was sent")
        finally:
            os.close(fd)
    finally:
        sim.send_signal(signal.SIGTERM)
        status = sim.wait(timeout=TIMEOUT_S)
    if status != 0:
        failures.append(f"the simulator ended with status {status}")
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
