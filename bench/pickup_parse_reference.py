#!/usr/bin/env python3
"""Plain Python reference for pickup_parse_bench: json.loads and the same
walk over body.stores as the program, for bench/compare.py. The variant
"plain" builds the result only; "with log lines" also formats and writes the
program's diagnostic line per entry (to /dev/null)."""
import json
import os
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


def cases(folder):
    null = open(os.devnull, "w", encoding="utf-8")
    result = {}
    for name in ("small", "mid", "large"):
        with open(os.path.join(folder, name + ".json"), "rb") as f:
            body = f.read()
        result["BM_PickupParse/" + name] = {
            "plain": (lambda body=body: parse(body), len(body)),
            "with log lines": (lambda body=body: parse(body, null), len(body)),
        }
    return result
