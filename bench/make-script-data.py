#!/usr/bin/env python3
"""Benchmark files for `gridmantle bench paint` on texts in many scripts.

make-script-data.py --rows N --out DIR [--seed S]

Writes DIR/latin-N.u16.csv (Latin cells only) and DIR/scripts-N.u16.csv
(Arabic with Arabic-Indic digits, Devanagari, CJK, emoji sequences and
mixed-direction cells), both in the bench format: UTF-16 LE with BOM, CR LF,
header "ID";"Name";"City";"Date";"Amount", five cells each followed by ';',
then the row's flags. The two files have the same shape, so their paint
frames compare the cost of the scripts alone.
"""
import argparse
import os
import random

LATIN = ["Anders", "Beatrix", "Carmen", "Dmitri", "Elena", "Farid", "Greta", "Hugo", "Ingrid", "Jonas",
         "Karla", "Lukas", "Marta", "Nils", "Olga", "Pavel", "Rosa", "Sven", "Tomas", "Ulla"]
CITIES = ["London", "Paris", "Berlin", "Madrid", "Lisbon", "Vienna", "Prague", "Oslo", "Dublin", "Athens"]
ARABIC = ["محمد", "فاطمة", "عبد الله", "مريم", "يوسف", "خديجة", "السعر", "مرحبا", "القاهرة", "بغداد"]
ARABIC_DIGITS = "٠١٢٣٤٥٦٧٨٩"
DEVANAGARI = ["नमस्ते", "दिल्ली", "मुंबई", "कोलकाता", "प्रियंका", "श्रीनिवास", "क्षत्रिय", "हिन्दी"]
CJK = ["北京", "東京都", "서울", "上海市", "大阪", "김민준", "李小龍", "香港"]
HEBREW = ["שלום", "עולם", "ירושלים", "תל אביב"]
EMOJI = ["😀", "👍🏽", "👨‍👩‍👧‍👦", "🇯🇵", "1️⃣", "❤️", "🏳️‍🌈", "🎉"]


def mixed_cell(rnd, column):
    kind = (column + rnd.randrange(5)) % 5
    if kind == 0:
        return rnd.choice(ARABIC) + " " + "".join(rnd.choice(ARABIC_DIGITS) for _ in range(rnd.randrange(2, 6)))
    if kind == 1:
        return rnd.choice(DEVANAGARI) + " " + rnd.choice(DEVANAGARI)
    if kind == 2:
        return rnd.choice(CJK) + rnd.choice(CJK)
    if kind == 3:
        return rnd.choice(EMOJI) + " " + rnd.choice(LATIN) + " " + rnd.choice(EMOJI)
    return "abc " + rnd.choice(HEBREW) + " " + str(rnd.randrange(10, 9999)) + " " + rnd.choice(LATIN)


def latin_cell(rnd, column):
    if column == 2:
        return rnd.choice(CITIES)
    if column == 3:
        return "%04d-%02d-%02d" % (rnd.randrange(1950, 2030), rnd.randrange(1, 13), rnd.randrange(1, 29))
    if column == 4:
        return "%.2f" % (rnd.randrange(-99999, 99999) / 100)
    return rnd.choice(LATIN) + " " + rnd.choice(LATIN)


def write(path, rows, cell, seed):
    rnd = random.Random(seed)
    lines = ['"ID";"Name";"City";"Date";"Amount"']
    for i in range(rows):
        cells = ["R%07d" % (i + 1)] + [cell(rnd, c) for c in range(1, 5)]
        lines.append("".join(c + ";" for c in cells) + ("2" if i % 3 == 1 else "0"))
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le") + "\r\n".encode("utf-16-le"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=1000)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=15)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    write(os.path.join(a.out, "latin-%d.u16.csv" % a.rows), a.rows, latin_cell, a.seed)
    write(os.path.join(a.out, "scripts-%d.u16.csv" % a.rows), a.rows, mixed_cell, a.seed)


if __name__ == "__main__":
    main()
