#!/usr/bin/env python3
"""The monitor screen in the real window under Xvfb.

Pre-seeds a settings file with three targets of the tests' Singapore fixture
catalogue (tests/e2e/fixtures), serves an HTTPS stand-in for Apple's store on
loopback (one store has nothing, one is refused, one wants a browser check),
clicks "开始监控" with xdotool, waits until the page has read all three
statuses, and saves a screenshot of the window (window-monitor-xvfb.png).
Then SIGTERM closes the window with exit status 0.

Environment: PICKWELL_BINARY, PICKWELL_ARTIFACTS (as for smoke_test.py).
"""

import http.server
import json
import os
import queue
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from smoke_test import (ARTIFACTS, BINARY, TIMEOUT, close_window, count_colour, only_colour,
                        read_lines, start_xvfb)

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "e2e", "fixtures")
ACCENT = "#fe6043"
PART = "TEST1ZP/A"
# Store number → (HTTP status, body) of its pickup answer.
ANSWERS = {
    "T101": (200, json.dumps({"body": {"stores": [{
        "storeNumber": "T101",
        "partsAvailability": {PART: {"pickupDisplay": "unavailable"}}}]}})),
    "T102": (503, "Service Unavailable"),
    "T103": (541, "<html><body>Please verify you are a human</body></html>"),
}
STATUSES = ["无货", "触发风控，冷却中，稍后再尝试", "需官网验证"]


def make_certificates(folder):
    """A throw-away authority and a server certificate for 127.0.0.1."""
    def path(name):
        return os.path.join(folder, name)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    with open(path("server.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("req", "-x509", *ec, "-days", "3", "-subj", "/CN=Pickwell Test Authority",
            "-keyout", path("ca.key"), "-out", path("ca.pem"))
    openssl("req", *ec, "-subj", "/CN=localhost", "-keyout", path("server.key"),
            "-out", path("server.csr"))
    openssl("x509", "-req", "-days", "3", "-in", path("server.csr"), "-CA", path("ca.pem"),
            "-CAkey", path("ca.key"), "-CAcreateserial", "-extfile", path("server.ext"),
            "-out", path("server.pem"))
    return path("ca.pem"), path("server.pem"), path("server.key")


class AppleStandIn(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/sg/shop":
            self.answer(200, "<html>store</html>", {"Set-Cookie": "visitor=1; Path=/"})
        elif url.path == "/sg/shop/retail/pickup-message":
            store = urllib.parse.parse_qs(url.query).get("store", [""])[0]
            self.answer(*ANSWERS.get(store, (404, "")))
        else:
            self.answer(404, "")

    def answer(self, status, body, headers=None):
        data = body.encode()
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def start_apple(folder):
    ca, cert, key = make_certificates(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), AppleStandIn)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "https://127.0.0.1:%d" % server.server_address[1], ca


def seed(folder):
    """Working directory with the fixture data files, and a settings file with
    one target per fixture store of the province 测试省."""
    work = os.path.join(folder, "work")
    for kind, name in (("store", "store_sg.json"), ("product", "product_data_sg.json")):
        os.makedirs(os.path.join(work, "data", kind))
        shutil.copy(os.path.join(FIXTURES, name), os.path.join(work, "data", kind, name))
    with open(os.path.join(FIXTURES, "store_sg.json")) as f:
        stores = json.load(f)["stores"]
    with open(os.path.join(FIXTURES, "product_data_sg.json")) as f:
        product = next(p for group in json.load(f)["products"].values()
                       for p in group if p["Code"] == PART)
    area = {"Title": "新加坡", "Locale": "en_SG", "ShortCode": "sg"}
    items = [{
        "id": "sg:%s:%s" % (store["StoreNumber"], PART),
        "area": area,
        "store": store,
        "product": {"Title": " ".join([product["Model"], product["Capacity"], product["Color"]]),
                    "Type": product["Type"], "Code": PART,
                    "PurchasePath": product["PurchasePath"]},
        "status": "等待", "checkedAt": "", "detail": "",
    } for store in stores if store["StoreNumber"] in ANSWERS]
    settings = os.path.join(folder, "config", "Norvane", "Dunhuo2")
    os.makedirs(settings, mode=0o700)
    with open(os.path.join(settings, "settings.json"), "w") as f:
        json.dump({"items": items, "bark": ""}, f, ensure_ascii=False)
    return work, os.path.join(folder, "config")


def tail(seen):
    return "\n".join(line[:300] for line in seen[-10:])


def wait_for_line(lines, seen, matches, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            sys.exit("timed out waiting for %s; pickwell last wrote:\n%s" % (what, tail(seen)))
        try:
            line = lines.get(timeout=remaining)
        except queue.Empty:
            continue
        if line is None:
            sys.exit("pickwell ended early; it last wrote:\n" + tail(seen))
        seen.append(line)
        if matches(line):
            return line


def start_button(shot):
    """Centre of the accent-coloured Start button in the left column, or None
    while it is not drawn (the catalogue overlay covers the window at first)."""
    crop = "300x300+0+400"
    if count_colour(shot, crop, ACCENT) < 3000:
        return None
    box = subprocess.run(
        ["convert", shot, *only_colour(crop, ACCENT), "-format", "%@", "info:"],
        check=True, capture_output=True, text=True).stdout
    size, x, y = box.split("+")
    width, height = size.split("x")
    return int(x) + int(width) // 2, 400 + int(y) + int(height) // 2


def main():
    os.makedirs(ARTIFACTS, exist_ok=True)
    shot = os.path.join(ARTIFACTS, "window-monitor-xvfb.png")
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="pickwell-window-") as folder:
            apple, base, ca = start_apple(folder)
            work, config = seed(folder)
            endpoints = os.path.join(folder, "endpoints.json")
            with open(endpoints, "w") as f:
                json.dump({"appleStoreCN": base, "appleStoreGlobal": base, "statistics": base,
                           "caFile": ca}, f)
            env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
            env.pop("WAYLAND_DISPLAY", None)
            app = subprocess.Popen(
                [BINARY, "--trace-bridge", "--config-dir", config, "--endpoints", endpoints],
                cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE, text=True)
            lines = queue.Queue()
            threading.Thread(target=read_lines, args=(app.stderr, lines), daemon=True).start()
            seen = []
            try:
                wait_for_line(lines, seen, lambda l: l.startswith("page-loaded "), "the page")
                # The loaded targets wait; the button shows once the first
                # catalogue load (web refresh included) has ended.
                deadline = time.monotonic() + TIMEOUT
                while (centre := start_button_after(display, shot)) is None:
                    if time.monotonic() > deadline:
                        sys.exit("the Start button never showed in " + shot)
                    time.sleep(1)
                print("clicking the Start button at %d,%d" % centre)
                subprocess.run(["xdotool", "mousemove", str(centre[0]), str(centre[1]),
                                "click", "1"], env=env, check=True)
                wait_for_line(lines, seen, lambda l: l.startswith("bridge Start "), "Start")
                wait_for_line(
                    lines, seen,
                    lambda l: l.startswith("bridge GetState ") and all(
                        '"status":"%s"' % s in l for s in STATUSES),
                    "all three statuses")
                time.sleep(2)  # the page draws the answer it just got
                subprocess.run(["import", "-display", display, "-window", "root", shot],
                               check=True)
                # Abnormal rows bring the warning band over the table; Pause
                # replaced the accent Start button.
                band = count_colour(shot, "800x50+330+160", "#fbf5ea")
                if band < 20000:
                    sys.exit(f"no warning band in {shot}: {band} pixels")
                if start_button(shot) is not None:
                    sys.exit("the Start button is still drawn in " + shot)

                close_window(app, lines, seen)
            finally:
                if app.poll() is None:
                    app.kill()
                    app.wait()
                apple.shutdown()
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(f"window monitor test passed; screenshot in {shot}")


def start_button_after(display, shot):
    subprocess.run(["import", "-display", display, "-window", "root", shot], check=True)
    return start_button(shot)


if __name__ == "__main__":
    main()
