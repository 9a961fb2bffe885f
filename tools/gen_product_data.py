#!/usr/bin/env python3
"""Writes the built-in product data: data/products/product_data_<code>.json.

Each area gets the six series the refresh reads from Apple's pages, in the
shape the product import produces: iPhones with a Chinese colour name and no
purchase path, watches with a "material · colour · connection" label and the
path of their purchase page under the series path. Part numbers follow
Apple's form (M, three letters or digits, a digit, the area's suffix); they
come from a seeded generator, so the output is the same on every run.

Run from the repository root: python3 tools/gen_product_data.py
"""

import json
import os
import random

# code, phone suffix, watch suffix, update time
AREAS = [
    ("cn", "CH/A", "CH/A", "2026-09-12 21:03:20"),
    ("hk", "ZA/A", "ZA/A", "2026-09-12 21:04:57"),
    ("jp", "J/A", "J/A", "2026-09-12 21:06:33"),
    ("sg", "ZA/A", "ZA/A", "2026-09-12 21:08:02"),
    ("us", "LL/A", "LS/A", "2026-09-12 21:09:41"),
    ("uk", "B/A", "B/A", "2026-09-12 21:11:18"),
    ("au", "X/A", "X/A", "2026-09-12 21:13:01"),
]

# Part numbers that must keep their value: (area, model, capacity, colour) -> base.
FIXED_BASES = {
    ("us", "iPhone Duo", "256GB", "夜空色"): "MK1F4",
    ("us", "Apple Watch Series 12", "42mm", "铝金属 · 深空灰色 · GPS"): "MJFN4",
}

PHONE_SERIES = [
    # group, [(model, type)], capacities, colours
    ("iPhone Duo", [("iPhone Duo", "iphoneduo")], ["256GB", "512GB"],
     ["夜空色", "星光白色", "森林绿色", "海洋蓝色"]),
    ("iPhone 18 Pro", [("iPhone 18 Pro", "iphone18pro"), ("iPhone 18 Pro Max", "iphone18promax")],
     ["256GB", "512GB", "1TB", "2TB"], ["深空黑色", "银色", "日落橙色", "冰川蓝色"]),
    ("iPhone 16", [("iPhone 16", "iphone16")], ["128GB"], ["黑色", "白色", "粉色", "深青色", "群青色"]),
]

MATERIALS = {"aluminum": "铝金属", "titanium": "钛金属"}
COLORS = {"black": "黑色", "darkbronze": "深古铜色", "lightgold": "浅金色", "midnight": "午夜色",
          "natural": "原色", "nightblue": "夜蓝色", "pearlwhite": "珍珠白色",
          "space_gray": "深空灰色", "starlight": "星光色"}
COLOR_PATH_FORMS = {"darkbronze": "dark-bronze", "lightgold": "light-gold",
                    "nightblue": "night-blue", "pearlwhite": "pearl-white",
                    "space_gray": "space-gray"}
CONNECTIONS = {"gps": ("GPS", "gps"), "gpscell": ("GPS + 蜂窝网络", "cellular")}

# group, type, series path, sizes, [(material, colour, band, connections)]
WATCH_SERIES = [
    ("Apple Watch Series 12", "watchs12", "/shop/buy-watch/apple-watch", ["42mm", "46mm"], [
        ("aluminum", "space_gray", "olive-sport-band", ["gps", "gpscell"]),
        ("aluminum", "starlight", "starlight-sport-band", ["gps", "gpscell"]),
        ("aluminum", "pearlwhite", "light-blush-sport-band", ["gps", "gpscell"]),
        ("aluminum", "nightblue", "denim-sport-band", ["gps", "gpscell"]),
        ("titanium", "natural", "natural-milanese-loop", ["gpscell"]),
        ("titanium", "black", "black-link-bracelet", ["gpscell"]),
        ("titanium", "lightgold", "light-gold-milanese-loop", ["gpscell"]),
        ("titanium", "darkbronze", "dark-bronze-milanese-loop", ["gpscell"]),
    ]),
    ("Apple Watch SE 3", "watchse3", "/shop/buy-watch/apple-watch-se", ["40mm", "44mm"], [
        ("aluminum", "midnight", "midnight-sport-band", ["gps", "gpscell"]),
        ("aluminum", "starlight", "starlight-sport-band", ["gps", "gpscell"]),
    ]),
    ("Apple Watch Ultra 4", "watchultra4", "/shop/buy-watch/apple-watch-ultra", ["49mm"], [
        ("titanium", "black", "black-ocean-band", ["gpscell"]),
        ("titanium", "natural", "blue-alpine-loop", ["gpscell"]),
    ]),
]

PART_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXY0123456789"


class PartNumbers:
    """Hands out distinct part-number bases (e.g. "MK1F4") across all areas."""

    def __init__(self):
        self.random = random.Random("pickwell built-in products")
        self.used = set(FIXED_BASES.values())

    def next(self):
        while True:
            base = "M" + "".join(self.random.choice(PART_LETTERS) for _ in range(3))
            base += self.random.choice("2345")
            if base not in self.used:
                self.used.add(base)
                return base


def entry(model, capacity, color, base, suffix, type_code, path=""):
    return {"Model": model, "Capacity": capacity, "Color": color, "Code": base + suffix,
            "Type": type_code, "PurchasePath": path}


def area_products(code, phone_suffix, watch_suffix, parts):
    def base_for(model, capacity, color):
        return FIXED_BASES.get((code, model, capacity, color)) or parts.next()

    groups = {}
    for group, models, capacities, colors in PHONE_SERIES:
        groups[group] = [
            entry(model, capacity, color, base_for(model, capacity, color), phone_suffix, type_code)
            for model, type_code in models for capacity in capacities for color in colors]
    for group, type_code, series_path, sizes, cases in WATCH_SERIES:
        entries = []
        for size in sizes:
            for material, color, band, connections in cases:
                for connection in connections:
                    label_connection, path_connection = CONNECTIONS[connection]
                    label = " · ".join([MATERIALS[material], COLORS[color], label_connection])
                    color_form = COLOR_PATH_FORMS.get(color, color.replace("_", "-"))
                    path = f"{series_path}/{size}-{path_connection}-{color_form}-{material}-{band}"
                    entries.append(entry(group, size, label, base_for(group, size, label),
                                         watch_suffix, type_code, path))
        groups[group] = entries
    return dict(sorted(groups.items()))


def main():
    parts = PartNumbers()
    os.makedirs("data/products", exist_ok=True)
    for code, phone_suffix, watch_suffix, update_time in AREAS:
        data = {"update_time": update_time, "area_code": code,
                "products": area_products(code, phone_suffix, watch_suffix, parts)}
        with open(f"data/products/product_data_{code}.json", "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
