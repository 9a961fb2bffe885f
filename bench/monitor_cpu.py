#!/usr/bin/env python3
"""Measures the CPU time that `pickwell --serve` uses while it monitors.

Usage: bench/monitor_cpu.py [BUILD_DIR] [SECONDS]
  BUILD_DIR   defaults to build/
  SECONDS     length of the monitoring window, default 60

Starts an HTTPS stand-in for the mainland store on loopback (every store
answers "unavailable", so monitoring never ends), runs pickwell in browser
mode against it, adds the four built-in mainland stores and starts
monitoring. Once the first round is over it reads utime+stime from /proc/PID/stat:
  - over 25 s of the 30 s wait between rounds (the process only waits; also
    the time on CPU of its threads from /proc/PID/task/*/schedstat), and
  - over SECONDS of monitoring (waits and rounds, four requests per round).
No bridge call is made while a window is measured.
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
# A part code in the mainland's form for the stand-in store to answer about:
# a benchmark fixture, added by code as a person may type one, not a claim
# about a real product.
PART = "MPQP4CH/A"
# The built-in mainland stores (data/stores/store_cn.json). A store whose
# District holds a postal code is asked by that code instead of its number.
STORE_NUMBERS = ["R320", "R465", "R506", "R683"]
LOCATIONS = {"200062": "R683"}


def make_certificates(folder):
    def run(*args):
        subprocess.run(args, check=True, capture_output=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    cert, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
    csr, ext = os.path.join(folder, "server.csr"), os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("openssl", "req", "-x509", *ec, "-days", "1", "-subj", "/CN=bench CA", "-keyout", ca_key,
        "-out", ca)
    run("openssl", "req", *ec, "-subj", "/CN=localhost", "-keyout", key, "-out", csr)
    run("openssl", "x509", "-req", "-days", "1", "-in", csr, "-CA", ca, "-CAkey", ca_key,
        "-CAcreateserial", "-extfile", ext, "-out", cert)
    return ca, cert, key


class Store(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keeps connections open, as the real store does

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/shop":
            self.answer(b"ok", [("Set-Cookie", "visitor=1; Path=/")])
        elif url.path == "/shop/retail/pickup-message":
            query = urllib.parse.parse_qs(url.query)
            store = LOCATIONS.get(query.get("location", [""])[0], query.get("store", [""])[0])
            body = {"body": {"stores": [{"storeNumber": store, "partsAvailability": {
                PART: {"pickupDisplay": "unavailable"}}}]}}
            self.answer(json.dumps(body).encode(), [("Content-Type", "application/json")])
        else:
            self.send_error(404)

    def answer(self, body, headers):
        self.send_response(200)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_seconds(pid):
    """Time on CPU of the threads alive now, in nanosecond resolution."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # the thread has ended
    return total / 1e9


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")
    window = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    with tempfile.TemporaryDirectory() as folder:
        ca, cert, key = make_certificates(folder)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Store)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"https://127.0.0.1:{server.server_address[1]}"
        endpoints = os.path.join(folder, "endpoints.json")
        with open(endpoints, "w") as f:
            json.dump({"appleStoreCN": base, "appleStoreGlobal": base,
                       "statistics": base, "caFile": ca}, f)

        program = subprocess.Popen(
            [os.path.join(build, "pickwell"), "--serve", "--endpoints", endpoints,
             "--config-dir", os.path.join(folder, "config")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            env={"PATH": folder, "HOME": folder})
        try:
            address = urllib.parse.urlparse(program.stdout.readline().strip())
            token = urllib.parse.parse_qs(address.query)["token"][0]

            def call(name, *args):
                request = urllib.request.Request(
                    f"http://{address.netloc}/bridge/{name}", data=json.dumps(args).encode(),
                    headers={"Authorization": "Bearer " + token}, method="POST")
                with urllib.request.urlopen(request) as answer:
                    return json.load(answer)

            print("AddTargetsByPartNumber:",
                  call("AddTargetsByPartNumber", "cn", STORE_NUMBERS, PART))
            call("Start")
            while call("GetState")["result"]["phase"] != "等待下一轮":
                time.sleep(0.2)
            time.sleep(1)  # the round's last writes

            before, precise = cpu_seconds(program.pid), run_seconds(program.pid)
            time.sleep(25)
            idle = cpu_seconds(program.pid) - before
            precise = run_seconds(program.pid) - precise
            print(f"waiting between rounds: {idle:.3f} s CPU in 25 s = {idle / 25 * 100:.3f} % of one core "
                  f"(threads on CPU: {precise * 1000:.2f} ms)")

            before = cpu_seconds(program.pid)
            time.sleep(window)
            busy = cpu_seconds(program.pid) - before
            state = call("GetState")["result"]
            rounds = sum(1 for e in state["logs"] if e["message"].startswith("本轮发送"))
            print(f"monitoring {len(STORE_NUMBERS)} stores: {busy:.3f} s CPU in {window:.0f} s = "
                  f"{busy / window * 100:.3f} % of one core ({rounds} rounds so far)")
        finally:
            program.terminate()
            program.wait(timeout=10)
            server.shutdown()


if __name__ == "__main__":
    main()
