#!/usr/bin/env python3
"""The real window under Xvfb.

Starts a private X server, runs `pickwell --trace-bridge` on it and checks
that the page loaded inside the web view (its document title), that a bound
call made the round trip (GetAppInfo's answer reached the page), that a
screenshot of the screen shows the header, and that SIGTERM closes the window
through the shut-down hook with exit status 0.

Environment: PICKWELL_BINARY (the executable), PICKWELL_ARTIFACTS (where the
screenshot goes).
"""

import os
import queue
import json
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

BINARY = os.environ["PICKWELL_BINARY"]
ARTIFACTS = os.environ["PICKWELL_ARTIFACTS"]
APP_INFO = '{"result":{"platform":"windows","version":"2.0.29","repository":"Norvane/pickwell-15"}}'
TIMEOUT = 120  # seconds; generous, the machine may be loaded


def start_xvfb():
    """An X server on a free display number; returns (process, ":N")."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
        pass_fds=[write_fd],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def refusing_address():
    """A loopback socket that is bound but never listens, so connections to it
    are refused: the window's catalogue refresh stays off the internet."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    return sock, "http://127.0.0.1:%d" % sock.getsockname()[1]


def read_lines(stream, lines):
    for line in stream:
        lines.put(line.rstrip("\n"))
    lines.put(None)


def wait_for(lines, wanted, seen):
    """Reads stderr lines until every wanted line was seen."""
    deadline = time.monotonic() + TIMEOUT
    while not wanted <= set(seen):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            sys.exit("timed out; pickwell wrote:\n" + "\n".join(seen))
        try:
            line = lines.get(timeout=remaining)
        except queue.Empty:
            continue
        if line is None:
            sys.exit("pickwell ended early; it wrote:\n" + "\n".join(seen))
        seen.append(line)


def only_colour(crop, colour):
    """convert arguments that keep `crop` (WxH+X+Y) and paint the pixels of
    `colour` (within a small fuzz) white and every other pixel black."""
    return ["-crop", crop, "+repage", "-fuzz", "4%", "-fill", "black", "+opaque", colour,
            "-fill", "white", "-opaque", colour]


def close_window(app, lines, seen):
    """SIGTERM closes the window through the shut-down hook, exit status 0."""
    app.send_signal(signal.SIGTERM)
    wait_for(lines, {"shutdown"}, seen)
    status = app.wait(timeout=TIMEOUT)
    if status != 0:
        sys.exit(f"pickwell exited with {status}")


def count_colour(image, crop, colour):
    """Pixels of `colour` (within a small fuzz) inside `crop` (WxH+X+Y)."""
    out = subprocess.run(
        ["convert", image, *only_colour(crop, colour), "-format", "%[fx:mean*w*h]", "info:"],
        check=True, capture_output=True, text=True).stdout
    return float(out)


def main():
    os.makedirs(ARTIFACTS, exist_ok=True)
    shot = os.path.join(ARTIFACTS, "window-xvfb.png")
    xvfb, display = start_xvfb()
    refusing, outside = refusing_address()
    try:
        with tempfile.TemporaryDirectory(prefix="pickwell-window-") as config:
            endpoints = os.path.join(config, "endpoints.json")
            with open(endpoints, "w") as f:
                json.dump({"appleStoreCN": outside, "appleStoreGlobal": outside,
                           "statistics": outside}, f)
            env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
            env.pop("WAYLAND_DISPLAY", None)
            app = subprocess.Popen(
                [BINARY, "--trace-bridge", "--config-dir", config, "--endpoints", endpoints],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE, text=True)
            lines = queue.Queue()
            threading.Thread(target=read_lines, args=(app.stderr, lines), daemon=True).start()
            seen = []
            try:
                wait_for(lines, {"page-loaded pickwell://app/ 阿岚蹲货 2026",
                                 "bridge GetAppInfo " + APP_INFO}, seen)
                # With no window manager the window sits at the top left: the
                # avatar (accent colour) is in the header's left corner and
                # the page background fills the title bar strip. The web view may
                # paint a while after the page has loaded on a busy machine.
                deadline = time.monotonic() + TIMEOUT
                while True:
                    subprocess.run(["import", "-display", display, "-window", "root", shot],
                                   check=True)
                    avatar = count_colour(shot, "120x140+0+0", "#fe6043")
                    page = count_colour(shot, "600x25+200+5", "#ebebeb")
                    if avatar >= 300 and page >= 12000:
                        break
                    if time.monotonic() > deadline:
                        sys.exit(f"header not seen in {shot}: {avatar} avatar, {page} page pixels")
                    time.sleep(1)

                close_window(app, lines, seen)
            finally:
                if app.poll() is None:
                    app.kill()
                    app.wait()
    finally:
        refusing.close()
        xvfb.terminate()
        xvfb.wait()
    print(f"window smoke test passed; screenshot in {shot}")


if __name__ == "__main__":
    main()
