#!/usr/bin/env python3
"""Writes the built-in product data: data/products/product_data_<code>.json.

The built-in products are what a user falls back on when Apple's pages cannot
be read, so every entry must be a known fact: a part number that Apple does
not sell is asked forever and never alerts. List here only entries whose every
field is known, and add each part number to tests/catalog/shipped_facts.json
with its source; the refresh brings in everything else from Apple's pages.
An area without known entries ships no products.

Run from the repository root: python3 tools/gen_product_data.py
"""

import json
import os

# code -> update time of the area's data
AREAS = {
    "cn": "2026-09-12 21:03:20",
    "hk": "2026-09-12 21:04:57",
    "jp": "2026-09-12 21:06:33",
    "sg": "2026-09-12 21:08:02",
    "us": "2026-09-12 21:09:41",
    "uk": "2026-09-12 21:11:18",
    "au": "2026-09-12 21:13:01",
}

# area, group, (Model, Capacity, Color, Code, Type, PurchasePath)
KNOWN = [
    ("us", "iPhone Duo", ("iPhone Duo", "256GB", "夜空色", "MK1F4LL/A", "iphoneduo", "")),
    ("us", "Apple Watch Series 12",
     ("Apple Watch Series 12", "42mm", "铝金属 · 深空灰色 · GPS", "MJFN4LS/A", "watchs12",
      "/shop/buy-watch/apple-watch/42mm-gps-space-gray-aluminum-olive-sport-band")),
]

FIELDS = ("Model", "Capacity", "Color", "Code", "Type", "PurchasePath")


def area_products(code):
    groups = {}
    for area, group, values in KNOWN:
        if area == code:
            groups.setdefault(group, []).append(dict(zip(FIELDS, values)))
    return dict(sorted(groups.items()))


def main():
    os.makedirs("data/products", exist_ok=True)
    for code, update_time in AREAS.items():
        data = {"update_time": update_time, "area_code": code, "products": area_products(code)}
        with open(f"data/products/product_data_{code}.json", "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
