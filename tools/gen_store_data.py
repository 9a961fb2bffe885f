#!/usr/bin/env python3
"""Writes the built-in store data under data/ from the lists below.

  data/store_table.json           locale -> stores (Chinese city name "-" store name)
  data/stores/store_<code>.json   StoreData text of an area, in the form the
                                  store directory import produces

Only stores whose Apple store number is known for certain belong here: a
wrong number would have users watching a store that does not exist. The
refresh adds every other store from Apple's own list at run time.

Run from the repository root: python3 tools/gen_store_data.py
"""

import json
import os

UPDATE_TIME = "2025-01-27 12:00:00"
HK_UPDATE_TIME = "2025-09-10 22:05:05"

# Every store number here is listed, with its source, in
# tests/catalog/shipped_facts.json; a postal code is filled in only where it is
# known (the mainland and Japan ask Apple by postal code when there is one).

# Mainland China, in catalogue order. The first rows carry province, city and
# district in the store table; the rest only the name.
#   number, table city, store name, province, city, district, postal code
CN_FULL = [
    ("R320", "北京", "三里屯", "北京", "北京", "朝阳区", ""),
    ("R465", "深圳", "益田假日广场", "广东", "深圳", "南山区", ""),
]
#   number, table city, store name, province, city, postal code
CN_NAME_ONLY = [
    ("R506", "成都", "万象城", "四川", "成都", ""),
    ("R683", "上海", "环球港", "上海", "上海", "200062"),
]

# Hong Kong: table name, table district and street; Apple's English name and
# area for the data text.
HK = [
    ("R428", "IFC Mall", "中環", "金融街", "ifc mall", "Central"),
]

# Japan: table city, name, prefecture, ward, neighbourhood. Japan is asked by
# postal code, so only stores whose postal code is known get a data text row:
# the data text's city, name, prefecture and postal code, or None.
JP = [
    ("R079", "东京", "银座", "東京都", "中央区", "銀座", None),
    ("R718", "东京", "丸之内", "東京都", "千代田区", "丸の内",
     ("Chiyoda-ku", "Marunouchi", "Tokyo", "100-0005")),
]

SG = [("R360", "新加坡-乌节路"), ("R606", "新加坡-滨海湾金沙"), ("R673", "新加坡-Jewel")]

# Name-only table rows and data text rows (city, name, state, postal code).
US = [("R095", "纽约-第五大道", "New York", "Fifth Avenue", "New York", "")]
UK = [("R092", "伦敦-Regent Street", "London", "Regent Street", "London", "")]
AU = [("R252", "悉尼-George Street", "Sydney", "George Street", "New South Wales", "")]


def store(number, name, province="", city="", district=""):
    return {"StoreNumber": number, "CityStoreName": name, "Province": province,
            "City": city, "District": district}


def table():
    return {
        "zh_CN": [store(n, f"{tc}-{name}", p, c, d) for n, tc, name, p, c, d, _ in CN_FULL]
        + [store(n, f"{tc}-{name}") for n, tc, name, *_ in CN_NAME_ONLY],
        "zh_HK": [store(n, f"香港-{name}", "香港", c, d) for n, name, c, d, *_ in HK],
        "ja_JP": [store(n, f"{tc}-{name}", p, c, d) for n, tc, name, p, c, d, _ in JP],
        "en_SG": [store(n, name) for n, name in SG],
        "en_US": [store(n, name) for n, name, *_ in US],
        "en_GB": [store(n, name) for n, name, *_ in UK],
        "en_AU": [store(n, name) for n, name, *_ in AU],
    }


def texts():
    cn = [store(n, f"{c}-{name}", p, c, postal) for n, _, name, p, c, _, postal in CN_FULL]
    cn += [store(n, f"{c}-{name}", p, c, postal) for n, _, name, p, c, postal in CN_NAME_ONLY]

    def imported(rows):
        return [store(n, f"{city}-{name}", state, city, postal)
                for n, _, city, name, state, postal in rows]

    return {
        "cn": (UPDATE_TIME, cn),
        "hk": (HK_UPDATE_TIME, [store(n, name, "", city) for n, _, _, _, name, city in HK]),
        "jp": (UPDATE_TIME, [store(n, f"{row[0]}-{row[1]}", row[2], row[0], row[3])
                             for n, *_, row in JP if row]),
        "us": (UPDATE_TIME, imported(US)),
        "uk": (UPDATE_TIME, imported(UK)),
        "au": (UPDATE_TIME, imported(AU)),
    }


def write(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=2)
        f.write("\n")


def main():
    write("data/store_table.json", table())
    for code, (update_time, stores) in texts().items():
        write(f"data/stores/store_{code}.json",
              {"update_time": update_time, "area_code": code, "stores": stores})


if __name__ == "__main__":
    main()
