#!/usr/bin/env python3
"""Plain Python reference for import_bench (re + json): the same reading of
the store-list page and the watch page, for bench/compare.py."""
import bisect
import json
import os
import re
from urllib.parse import urlsplit

PAGE_DATA_TAG = re.compile(rb'<script[^>]*id="__NEXT_DATA__"[^>]*>')
CLOSING_TAG = b"</script>"
SELECTION_MARKER = "productSelectionData:"


def member(obj, key):
    """Exact key first, then without regard to letter case."""
    if not isinstance(obj, dict):
        return None
    if key in obj:
        return obj[key]
    folded = key.lower()
    for k, v in obj.items():
        if k.lower() == folded:
            return v
    return None


def page_data(page):
    """As the program finds it: the opening tag by pattern, then the closing
    tag as plain text (no lazy match over the whole page)."""
    tag = PAGE_DATA_TAG.search(page)
    end = page.index(CLOSING_TAG, tag.end())
    return page[tag.end():end]


def parse_store_directory(page, locale):
    data = json.loads(page_data(page))
    stores = []
    entries = member(member(member(data, "Props"), "PageProps"), "StoreList") or []
    for entry in entries:
        if member(entry, "Locale") != locale:
            continue
        candidates = list(member(entry, "States") or [])
        for group in member(entry, "State") or []:
            candidates.extend(member(group, "Store") or [])
        for store in candidates:
            number, name = member(store, "ID") or "", (member(store, "Name") or "").strip()
            if not number or not name:
                continue
            address = member(store, "Address") or {}
            city = member(address, "City") or ""
            stores.append((number, city.strip() + "-" + name, member(address, "StateName") or "",
                           city, member(address, "PostalCode") or ""))
    return stores


MATERIALS = {"aluminum": "铝金属", "titanium": "钛金属", "ceramic": "陶瓷"}
COLORS = {"black": "黑色", "midnight": "午夜色", "natural": "原色", "space_gray": "深空灰色",
          "starlight": "星光色"}
CONNECTIONS = {"gps": "GPS", "gpscell": "GPS + 蜂窝网络"}


SERIES_PATH = "/shop/buy-watch/apple-watch"
COLOR_FORMS = {"space_gray": ("space-gray", "space-grey")}


def localized_path(link):
    path = urlsplit(link.strip()).path.rstrip("/")
    at = path.lower().find(SERIES_PATH)
    return path[at:] if at >= 0 else ""


def purchase_path(index, paths, size, material, color, connection):
    """First pass only: the first link whose path starts with a prefix of the
    configuration (the benchmark page is matched by address)."""
    first = None
    sizes = (size, size.replace("mm", "-mm", 1))
    colors = COLOR_FORMS.get(color, (color.replace("_", "-"),))
    materials = (material, "aluminium") if material == "aluminum" else (material,)
    conn = "cellular" if connection == "gpscell" else connection
    for s in sizes:
        for c in colors:
            for m in materials:
                prefix = ("%s/%s-%s-%s-%s-" % (SERIES_PATH, s, conn, c, m)).lower()
                i = bisect.bisect_left(index, (prefix, -1))
                while i < len(index) and index[i][0].startswith(prefix):
                    if first is None or index[i][1] < first:
                        first = index[i][1]
                    i += 1
    return SERIES_PATH if first is None else paths[first]


def parse_watch_products(page, model, type_code):
    text = page.decode("utf-8")
    start = text.find(SELECTION_MARKER) + len(SELECTION_MARKER)
    while text[start].isspace():
        start += 1
    document, _ = json.JSONDecoder().raw_decode(text, start)
    paths = [localized_path(link.get("url", "")) for link in
             document.get("watchProductSelectionDataNoJS") or []]
    index = sorted((p.lower(), i) for i, p in enumerate(paths) if p)
    products = []
    for part in document.get("products") or []:
        dims = part.get("dimensions") or {}
        size = dims.get("watch_cases-dimensionCaseSize", "")
        material = dims.get("watch_cases-dimensionCaseMaterial", "")
        color = dims.get("watch_cases-dimensionColor", "")
        connection = dims.get("watch_cases-dimensionConnection", "")
        if not (part.get("part") and size and material and color and connection):
            continue
        label = " · ".join((MATERIALS.get(material, material), COLORS.get(color, color),
                            CONNECTIONS.get(connection, connection)))
        products.append((model, size, label, part["part"], type_code,
                         purchase_path(index, paths, size, material, color, connection)))
    return products


def cases(folder):
    with open(os.path.join(folder, "storelist.html"), "rb") as f:
        storelist = f.read()
    with open(os.path.join(folder, "watch.html"), "rb") as f:
        watch = f.read()
    return {
        "BM_ParseStoreDirectory": {
            "plain": (lambda: parse_store_directory(storelist, "en_US"), len(storelist))},
        "BM_ParseWatchProducts": {
            "plain": (lambda: parse_watch_products(watch, "Apple Watch Series 12", "watchs12"),
                      len(watch))},
    }
