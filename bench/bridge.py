#!/usr/bin/env python3
"""What the user feels of browser mode, for two builds side by side.

Usage: bench/bridge.py BEFORE_BINARY AFTER_BINARY [--quick]

Runs each `pickwell` against loopback stand-ins (an HTTPS store and an HTTPS
Bark service, bench/monitor_cpu.py's) and prints one table: every figure with
its goal, the BEFORE binary's value and the AFTER binary's.

  page call               GetAppInfo over one keep-alive connection (Python's
                          http.client, as an ordinary client): p50 and p99
  idle wake-ups           context switches of all threads per second while
                          the page's connection is open and no call comes
  GetState server CPU     CPU time of the program's threads per GetState at
                          1,000 targets, and json.dumps of the same answer
  CPU with the page open  a GetState every 800 ms (the page's poll), at 10
                          and at 1,000 targets
  start-up                --version and --serve (to its address line), as
                          ratios to `python3 -S -c pass`
  RSS                     browser mode idle at 1,000 targets, and after
                          1,000 GetState calls
  alert -> Bark           from the store's "available" answer to the Bark
                          request at the stand-in, with a notify-send on PATH
                          that takes 2 s
--quick takes few samples of every figure, for trying the script out.
"""
import http.client
import http.server
import json
import os
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import monitor_cpu  # noqa: E402  (certificates, the store stand-in, CPU readers)

PART = monitor_cpu.PART
POLL_SECONDS = 0.8


def settings_with_targets(count):
    """A settings file holding `count` targets (a benchmark fixture, as in
    bench/state_bench.cpp: synthetic store and part codes)."""
    items = []
    for i in range(count):
        store, code = "R%d" % (100 + i % 900), "MK%dCH/A" % (1000 + i)
        items.append({
            "id": "cn:%s:%s" % (store, code),
            "area": {"Title": "中国大陆", "Locale": "zh_CN", "ShortCode": "cn"},
            "store": {"StoreNumber": store, "CityStoreName": "北京-三里屯", "Province": "北京",
                      "City": "北京", "District": "朝阳区"},
            "product": {"Title": "iPhone 18 Pro Max 1TB 星光色", "Type": "iphone18promax",
                        "Code": code, "PurchasePath": ""},
            "status": "等待", "checkedAt": "", "detail": ""})
    return {"items": items}


def task_sum(pid, read):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += read(f"/proc/{pid}/task/{task}")
        except (FileNotFoundError, ProcessLookupError):
            pass  # the thread has ended
    return total


def switches(task):
    count = 0
    with open(task + "/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                count += int(line.split()[1])
    return count


def run_ns(task):
    """Time on CPU, in nanoseconds."""
    with open(task + "/schedstat") as f:
        return int(f.read().split()[0])


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Bark(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    arrived = []  # monotonic times of the pushes

    def do_GET(self):
        Bark.arrived.append(time.monotonic())
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")

    def log_message(self, *args):
        pass


class InStockStore(monitor_cpu.Store):
    """Every store has the part: the first answer is the stock find."""
    answered = []  # monotonic times of the answers written

    def setup(self):
        super().setup()
        # The answer's head and body are written apart; without no-delay the
        # body would wait for the program's delayed acknowledgement (40 ms),
        # which a real store does not make it wait.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path != "/shop/retail/pickup-message":
            return super().do_GET()
        query = urllib.parse.parse_qs(url.query)
        store = monitor_cpu.LOCATIONS.get(query.get("location", [""])[0], query.get("store", [""])[0])
        body = {"body": {"stores": [{"storeNumber": store, "partsAvailability": {
            PART: {"pickupDisplay": "available"}}}]}}
        self.answer(json.dumps(body).encode(), [("Content-Type", "application/json")])
        self.wfile.flush()
        InStockStore.answered.append(time.monotonic())


def https_server(handler, cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"https://127.0.0.1:{server.server_address[1]}"


class Served:
    """`binary --serve` in a fresh configuration folder, and one keep-alive
    connection to it, as the page holds one."""

    def __init__(self, binary, folder, endpoints, targets=0, path=None):
        config = tempfile.mkdtemp(dir=folder)
        if targets:
            os.makedirs(os.path.join(config, "Norvane", "Dunhuo2"))
            with open(os.path.join(config, "Norvane", "Dunhuo2", "settings.json"), "w") as f:
                json.dump(settings_with_targets(targets), f, ensure_ascii=False)
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [binary, "--serve", "--endpoints", endpoints, "--config-dir", config],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            env={"PATH": path or folder, "HOME": folder})
        address = urllib.parse.urlparse(self.process.stdout.readline().strip())
        self.startup = time.monotonic() - self.started
        self.token = urllib.parse.parse_qs(address.query)["token"][0]
        self.host, self.port = address.hostname, address.port
        self.connection = None

    @property
    def pid(self):
        return self.process.pid

    def call(self, name, *args):
        """The answer's body; a new connection when the server closed the old."""
        body = json.dumps(args).encode()
        headers = {"Authorization": "Bearer " + self.token, "Content-Type": "application/json"}
        for attempt in range(2):
            if self.connection is None:
                self.connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
            try:
                self.connection.request("POST", "/bridge/" + name, body, headers)
                answer = self.connection.getresponse()
                data = answer.read()
                if answer.getheader("Connection", "").lower() == "close":
                    self.close_connection()
                return data
            except (http.client.HTTPException, ConnectionError):
                self.close_connection()
                if attempt:
                    raise

    def close_connection(self):
        if self.connection is not None:
            self.connection.close()
            self.connection = None

    def stop(self):
        self.close_connection()
        self.process.terminate()
        self.process.wait(timeout=15)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def measure_calls(served, quick):
    for _ in range(20):
        served.call("GetAppInfo")
    times = []
    for _ in range(50 if quick else 1000):
        start = time.perf_counter()
        served.call("GetAppInfo")
        times.append((time.perf_counter() - start) * 1000)
    return percentile(times, 0.5), percentile(times, 0.99)


def measure_idle_wakeups(served, quick):
    served.call("GetAppInfo")  # the page's connection is open
    time.sleep(0.2)
    window = 1.0 if quick else 3.0  # within the 5 s keep-alive
    before = task_sum(served.pid, switches)
    time.sleep(window)
    return (task_sum(served.pid, switches) - before) / window


def measure_get_state(served, quick):
    """Server CPU ms per GetState, and json.dumps of the same answer in ms.
    Calls go in batches of 90 on a fresh connection: a connection serves at
    most 100 requests, and the time of a thread that has ended is not found
    among the live threads any more."""
    answer = served.call("GetState")
    spent, calls = 0, 0
    for _ in range(1 if quick else 4):
        served.close_connection()
        served.call("GetState")
        before = task_sum(served.pid, run_ns)
        for _ in range(20 if quick else 90):
            served.call("GetState")
            calls += 1
        spent += task_sum(served.pid, run_ns) - before
    server_ms = spent / 1e6 / calls
    value = json.loads(answer)
    best = float("inf")
    for _ in range(3 if quick else 30):
        start = time.process_time()
        json.dumps(value, ensure_ascii=False, separators=(",", ":"))
        best = min(best, time.process_time() - start)
    return server_ms, best * 1000


def measure_page_cpu(served, quick):
    """Percent of one core while the page polls every 800 ms."""
    polls = 3 if quick else 15
    served.close_connection()
    served.call("GetState")
    before, started = task_sum(served.pid, run_ns), time.monotonic()
    for _ in range(polls):
        time.sleep(POLL_SECONDS)
        served.call("GetState")
    spent = (task_sum(served.pid, run_ns) - before) / 1e9
    return spent / (time.monotonic() - started) * 100


def measure_rss(served, quick):
    idle = rss_mb(served.pid)
    for _ in range(100 if quick else 1000):
        served.call("GetState")
    return idle, rss_mb(served.pid)


def run_seconds(argv, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def measure_alert(binary, folder, cert, key, ca, quick):
    """ms from the store's answer to the Bark push, notify-send taking 2 s."""
    InStockStore.answered.clear()
    Bark.arrived.clear()
    store, store_base = https_server(InStockStore, cert, key)
    bark, bark_base = https_server(Bark, cert, key)
    tools = tempfile.mkdtemp(dir=folder)
    notifier = os.path.join(tools, "notify-send")
    with open(notifier, "w") as f:
        f.write("#!/bin/sh\nsleep 2\n")
    os.chmod(notifier, 0o755)
    endpoints = os.path.join(tools, "endpoints.json")
    with open(endpoints, "w") as f:
        json.dump({"appleStoreCN": store_base, "appleStoreGlobal": store_base,
                   "statistics": store_base, "caFile": ca}, f)
    served = Served(binary, folder, endpoints, path=tools + ":/usr/bin:/bin")
    try:
        served.call("SaveBark", bark_base + "/KEY")
        served.call("AddTargetsByPartNumber", "cn", ["R320"], PART)
        served.call("Start")
        deadline = time.monotonic() + 20
        while not Bark.arrived and time.monotonic() < deadline:
            time.sleep(0.005)
        if not Bark.arrived or not InStockStore.answered:
            return float("nan")
        return (Bark.arrived[0] - InStockStore.answered[0]) * 1000
    finally:
        served.stop()
        store.shutdown()
        bark.shutdown()


def measure(binary, folder, endpoints, certs, quick):
    figures = {}
    served = Served(binary, folder, endpoints, targets=10)
    try:
        figures["call"] = measure_calls(served, quick)
        figures["wakeups"] = measure_idle_wakeups(served, quick)
        figures["cpu10"] = measure_page_cpu(served, quick)
    finally:
        served.stop()
    served = Served(binary, folder, endpoints, targets=1000)
    try:
        time.sleep(0.5)
        figures["rss"] = measure_rss(served, quick)
        figures["state"] = measure_get_state(served, quick)
        figures["cpu1000"] = measure_page_cpu(served, quick)
    finally:
        served.stop()

    runs = 5 if quick else 30
    python = run_seconds(["python3", "-S", "-c", "pass"], runs)
    version = run_seconds([binary, "--version"], runs)
    serve_times = []
    for _ in range(3 if quick else 10):
        s = Served(binary, folder, endpoints)
        serve_times.append(s.startup)
        s.stop()
    serve = statistics.median(serve_times)
    figures["startup"] = (version * 1000, version / python, serve * 1000, serve / python,
                          python * 1000)
    figures["alert"] = measure_alert(binary, folder, *certs, quick)
    return figures


def rows(f):
    state_ms, dumps_ms = f["state"]
    version_ms, version_ratio, serve_ms, serve_ratio, python_ms = f["startup"]
    return [
        ("page call p50 / p99 (GetAppInfo, keep-alive)", "< 1 ms p50",
         "%.2f / %.2f ms" % f["call"]),
        ("wake-ups while the page is open and idle", "none between polls",
         "%.1f /s" % f["wakeups"]),
        ("GetState at 1,000 targets, server CPU", "<= 0.5 ms",
         "%.2f ms" % state_ms),
        ("  json.dumps of the same answer / ratio", ">= 5x faster",
         "%.2f ms / %.1fx" % (dumps_ms, dumps_ms / state_ms if state_ms else float("nan"))),
        ("CPU with the page open, 10 targets", "< 0.1 %", "%.3f %%" % f["cpu10"]),
        ("CPU with the page open, 1,000 targets", "< 0.1 %", "%.3f %%" % f["cpu1000"]),
        ("stock answer -> Bark request (notify-send 2 s)", "< 20 ms", "%.1f ms" % f["alert"]),
        ("--version (ratio to python3 -S -c pass)", "<= 2x",
         "%.1f ms (%.1fx)" % (version_ms, version_ratio)),
        ("--serve to its address line (ratio)", "<= 2x",
         "%.1f ms (%.1fx)" % (serve_ms, serve_ratio)),
        ("  python3 -S -c pass", "", "%.1f ms" % python_ms),
        ("RSS idle / after 1,000 polls, 1,000 targets", "< 25 / < 40 MB",
         "%.1f / %.1f MB" % f["rss"]),
    ]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quick = "--quick" in sys.argv
    if len(args) != 2:
        sys.exit(__doc__)
    before_binary, after_binary = (os.path.abspath(a) for a in args)
    with tempfile.TemporaryDirectory() as folder:
        ca, cert, key = monitor_cpu.make_certificates(folder)
        store, base = https_server(monitor_cpu.Store, cert, key)
        endpoints = os.path.join(folder, "endpoints.json")
        with open(endpoints, "w") as f:
            json.dump({"appleStoreCN": base, "appleStoreGlobal": base, "statistics": base,
                       "caFile": ca}, f)
        try:
            before = measure(before_binary, folder, endpoints, (cert, key, ca), quick)
            after = measure(after_binary, folder, endpoints, (cert, key, ca), quick)
        finally:
            store.shutdown()
    print("load average: %.2f %.2f %.2f" % os.getloadavg())
    table = [(name, goal, b, a) for (name, goal, b), (_, _, a) in zip(rows(before), rows(after))]
    widths = [max(len(row[i]) for row in table + [("figure", "goal", "before", "after")])
              for i in range(4)]
    for row in [("figure", "goal", "before", "after")] + table:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
