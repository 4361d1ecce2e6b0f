#!/usr/bin/env python3
"""votamberlit-cut's progress bar as a person sees it: standard error on a pseudo-terminal of a
given width, the cut lines on a pipe this script reads at its own pace, so that the run lasts as
many frames as a case needs. What the terminal shows is replayed, returns and line ends and all,
and every frame is checked against the width the terminal had when it was drawn.

Usage: progress_terminal.py PROGRAM
"""
import fcntl
import os
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios

PROGRAM = os.path.abspath(sys.argv[1])
TEMPLATE = "C:\\data\\/*\\.txt"
failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")
    print(f"FAIL {case}: {message}")


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


class Terminal:
    """The pseudo-terminal standard error is drawn on, and what arrived on it."""

    def __init__(self, columns):
        self.master, self.slave = os.openpty()
        # The bytes as the program wrote them: no LF made CR LF on the way.
        attributes = termios.tcgetattr(self.slave)
        attributes[1] &= ~termios.OPOST
        termios.tcsetattr(self.slave, termios.TCSANOW, attributes)
        set_columns(self.slave, columns)
        self.received = b""

    def take(self, wait):
        """What arrived within `wait` seconds, if anything."""
        ready, _, _ = select.select([self.master], [], [], wait)
        if not ready:
            return b""
        try:
            got = os.read(self.master, 65536)
        except OSError:  # the other end closed: Linux says EIO
            return b""
        self.received += got
        return got

    def frames(self):
        """Each text drawn from the line's start: between returns and line ends."""
        text = self.received.decode("ascii", "replace")
        return [piece for piece in re.split(r"[\r\n]", text)]

    def screen(self):
        """The lines the terminal shows at the end, for a terminal that wraps nothing."""
        lines, line, at = [], [], 0
        for char in self.received.decode("ascii", "replace"):
            if char == "\r":
                at = 0
            elif char == "\n":
                lines.append("".join(line).rstrip())
                line, at = [], 0
            else:
                if at < len(line):
                    line[at] = char
                else:
                    line.append(char)
                at += 1
        lines.append("".join(line).rstrip())
        return lines


def start(arguments, terminal, stdin=subprocess.DEVNULL):
    return subprocess.Popen([PROGRAM] + arguments, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=terminal.slave, env=dict(os.environ, LC_ALL="C"))


def bars(frames):
    return [frame for frame in frames if re.match(r"^ *\d+% \[", frame)]


def percent(frame):
    return int(frame.split("%")[0])


def make_input(folder, name, lines):
    path = os.path.join(folder, name)
    with open(path, "w", newline="") as out:
        for i in range(lines):
            out.write(f"C:\\data\\file{i}.txt\r\n" if i % 2 else f"junk line {i} with no prefix\n")
    return path


def drain_until(process, terminal, wanted):
    """Reads the cut lines a little at a time, giving the bar its turns, until `wanted` holds
    for the frames or the run ends."""
    while not wanted():
        chunk = process.stdout.read1(16384)
        terminal.take(0.01)
        if not chunk:
            return


def finish(process, terminal):
    out = process.stdout.read()
    status = process.wait()
    os.close(terminal.slave)
    while terminal.take(0.5):
        pass
    return out, status


def summary_ok(case, terminal, total_bytes):
    screen = [line for line in terminal.screen() if line]
    if len(screen) != 1 or not re.fullmatch(
            rf"{total_bytes} bytes \(\d+\.\d MiB\) read in \d+\.\d s(, \d+\.\d MiB/s)?",
            screen[0]):
        fail(case, f"the terminal ends showing {screen!r}, not one summary line")


with tempfile.TemporaryDirectory() as folder:
    big = make_input(folder, "big.txt", 400000)
    size = os.path.getsize(big)

    # Each width: every frame fits, a bar fills the line, and it ends on its summary alone.
    for columns in (50, 120):
        case = f"{columns} columns"
        terminal = Terminal(columns)
        process = start(["--progress", TEMPLATE, big], terminal)
        drain_until(process, terminal, lambda: len(bars(terminal.frames())) >= 3)
        out, status = finish(process, terminal)
        if status != 0:
            fail(case, f"status {status}")
        # The summary is a line of its own, which may wrap as any line does.
        too_wide = [frame for frame in terminal.frames()[:-2] if len(frame) >= columns]
        if too_wide:
            fail(case, f"frames as wide as the terminal or wider: {too_wide[:2]!r}")
        if not any(len(frame) == columns - 1 for frame in bars(terminal.frames())):
            fail(case, f"no bar fills the line: {bars(terminal.frames())[:2]!r}")
        summary_ok(case, terminal, size)

    # A resize while the bar runs: the frames after it fit the new width.
    case = "a resize from 120 to 50 columns"
    terminal = Terminal(120)
    process = start(["--progress", TEMPLATE, big], terminal)
    drain_until(process, terminal, lambda: any(len(f) == 119 for f in bars(terminal.frames())))
    before = len(terminal.frames())
    set_columns(terminal.slave, 50)
    drain_until(process, terminal,
                lambda: any(len(f) == 49 for f in bars(terminal.frames()[before:])))
    out, status = finish(process, terminal)
    after = terminal.frames()[before:]
    if not any(len(f) == 49 for f in bars(after)):
        fail(case, f"no frame drawn at the new width: {after[:3]!r}")
    # The one frame that may have been measured just before the resize, and none after it.
    late = [f for f in after if len(f) >= 50]
    if len(late) > 1:
        fail(case, f"frames wider than the new width: {late[:2]!r}")

    # Several inputs: one bar whose count never goes back, and one summary of all their bytes.
    case = "one bar for several inputs"
    terminal = Terminal(80)
    process = start(["--progress", TEMPLATE, big, big], terminal)
    drain_until(process, terminal, lambda: False)
    out, status = finish(process, terminal)
    shown = [percent(f) for f in bars(terminal.frames())]
    if shown != sorted(shown):
        fail(case, f"the count goes back: {shown!r}")
    summary_ok(case, terminal, 2 * size)

    # A bar that was not asked for: drawn once the run has lasted a while (here, as long as the
    # script holds the input open), then erased, leaving the terminal as it was.
    case = "a bar not asked for is erased"
    terminal = Terminal(80)
    reader, writer = os.pipe()
    process = start([TEMPLATE], terminal, stdin=reader)
    os.close(reader)
    os.write(writer, b"C:\\data\\a.txt\n" * 1000)
    while not terminal.received.strip(b"\r ") and process.poll() is None:
        terminal.take(0.1)
    os.close(writer)
    out, status = finish(process, terminal)
    if status != 0:
        fail(case, f"status {status}")
    drawn = [frame for frame in terminal.frames() if frame.strip()]
    if not drawn or not re.fullmatch(r"\d+\.\d KiB  \d:\d\d(  \d+\.\d KiB/s)?", drawn[0]):
        fail(case, f"the bar of a pipe shows no time: {drawn[:3]!r}")
    if any(terminal.screen()):
        fail(case, f"the terminal still shows {terminal.screen()!r}")
    if out != b"a\n" * 1000:
        fail(case, "the cut lines differ")

sys.exit(1 if failures else 0)
