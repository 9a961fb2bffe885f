#!/usr/bin/env python3
"""Writes the tests' recommended-product list and draws its pictures.

tests/shop/fixture/products.json holds eight plainly made-up entries (ids
9000xx, round test prices, links on the reserved .example domain); each
picture is a simple drawing made here as SVG and converted to WebP with
ImageMagick's `convert`. Run from the repository root.
"""

import json
import pathlib
import subprocess
import tempfile

FIXTURE = pathlib.Path("tests/shop/fixture")
HOSTS = ["links-a.example", "links-b.example:8443"]

# (name, price, background, drawing in a 140 x 140 box)
ENTRIES = [
    ("测试商品 01 透明手机壳", "19.90", "#fde8e2",
     '<rect x="42" y="18" width="56" height="104" rx="14" fill="none" stroke="#fe6043" stroke-width="6"/>'
     '<circle cx="60" cy="38" r="7" fill="#fe6043"/>'),
    ("测试商品 02 编织充电线", "29.00", "#e4eefc",
     '<path d="M30 100 C30 40 110 100 110 40" fill="none" stroke="#3a6fd8" stroke-width="8" stroke-linecap="round"/>'
     '<rect x="100" y="22" width="20" height="24" rx="4" fill="#3a6fd8"/>'),
    ("测试商品 03 双口充电头", "49.00", "#eef5e6",
     '<rect x="36" y="40" width="68" height="68" rx="14" fill="#5d9b3a"/>'
     '<rect x="54" y="22" width="8" height="22" fill="#5d9b3a"/><rect x="78" y="22" width="8" height="22" fill="#5d9b3a"/>'
     '<circle cx="70" cy="74" r="10" fill="#eef5e6"/>'),
    ("测试商品 04 运动表带", "39.90", "#f4e9fb",
     '<rect x="56" y="10" width="28" height="120" rx="12" fill="#8a4fc2"/>'
     '<rect x="46" y="48" width="48" height="44" rx="12" fill="#2c2c2e"/>'),
    ("测试商品 05 镜头保护膜", "15.00", "#fff4d9",
     '<rect x="34" y="34" width="72" height="72" rx="18" fill="#d9a21b"/>'
     '<circle cx="56" cy="56" r="12" fill="#fff4d9"/><circle cx="84" cy="84" r="12" fill="#fff4d9"/>'),
    ("测试商品 06 磁吸卡包", "59.00", "#e3f4f4",
     '<rect x="30" y="44" width="80" height="56" rx="10" fill="#2a8f8f"/>'
     '<rect x="30" y="58" width="80" height="10" fill="#1d6666"/>'),
    ("测试商品 07 桌面支架", "45.50", "#f0ebe6",
     '<path d="M40 112 L100 112 L84 96 L56 96 Z" fill="#7a5a43"/>'
     '<rect x="64" y="40" width="12" height="58" fill="#7a5a43"/>'
     '<rect x="44" y="20" width="52" height="30" rx="6" fill="#7a5a43"/>'),
    ("测试商品 08 耳机收纳盒", "25.00", "#fbe4ee",
     '<rect x="32" y="40" width="76" height="64" rx="30" fill="#c2457a"/>'
     '<rect x="32" y="66" width="76" height="4" fill="#fbe4ee"/>'),
]


def main():
    FIXTURE.mkdir(parents=True, exist_ok=True)
    products = []
    for number, (name, price, background, drawing) in enumerate(ENTRIES, start=1):
        product_id = "9000%02d" % number
        host = HOSTS[number % 2]
        products.append({
            "id": product_id,
            "name": name,
            "price": price,
            "url": "https://%s/s/t%s" % (host, product_id),
            "source": "dunhuo_2026_" + product_id,
            "image": product_id + ".webp",
        })
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="140" height="140" viewBox="0 0 140 140">'
               '<rect width="140" height="140" fill="%s"/>%s</svg>' % (background, drawing))
        with tempfile.NamedTemporaryFile("w", suffix=".svg") as source:
            source.write(svg)
            source.flush()
            subprocess.run(["convert", source.name, "-quality", "80",
                            str(FIXTURE / (product_id + ".webp"))], check=True)
    with open(FIXTURE / "products.json", "w", encoding="utf-8") as out:
        json.dump(products, out, ensure_ascii=False, indent=2)
        out.write("\n")


if __name__ == "__main__":
    main()
