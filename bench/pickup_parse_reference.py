#!/usr/bin/env python3
"""Plain Python reference for pickup answer parsing: json.loads and the same
walk over body.stores as the program, on the inputs the benchmark dumped.

Usage: pickup_parse_reference.py DIR   (DIR holds small.json, mid.json, large.json)
Prints a JSON object: case -> {variant -> bytes per second}, where the
variant "plain" builds the result only and "with log lines" also formats and
writes the program's diagnostic line per entry (to /dev/null).
"""
import json
import os
import sys
import time

DISPLAYS = ("available", "unavailable", "ineligible")


def parse(body, log=None):
    doc = json.loads(body)
    out = {}
    stores = doc.get("body", {}).get("stores", [])
    for store in stores:
        number = str(store.get("storeNumber", ""))
        parts = store.get("partsAvailability")
        if not isinstance(parts, dict):
            continue
        for part, value in parts.items():
            display = value.get("pickupDisplay", "") if isinstance(value, dict) else ""
            if display not in DISPLAYS:
                continue
            available = display == "available"
            out[number + "." + part] = available
            if log is not None:
                stamp = time.strftime("%Y/%m/%d %H:%M:%S")
                if available:
                    line = f"{stamp} ✅ Store {number} Product {part}: IN STOCK (pickupDisplay={display})\n"
                else:
                    line = f"{stamp} ❌ Store {number} Product {part}: OUT OF STOCK (pickupDisplay={display})\n"
                log.write(line)
                log.flush()
    return out


def rate(body, log=None, seconds=1.0):
    runs = 0
    start = time.perf_counter()
    while True:
        parse(body, log)
        runs += 1
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return len(body) * runs / elapsed


def main():
    folder = sys.argv[1]
    results = {}
    with open(os.devnull, "w", encoding="utf-8") as null:
        for name in ("small", "mid", "large"):
            with open(os.path.join(folder, name + ".json"), "rb") as f:
                body = f.read()
            results[name] = {"plain": rate(body), "with log lines": rate(body, null)}
    json.dump(results, sys.stdout)
    print()


if __name__ == "__main__":
    main()
