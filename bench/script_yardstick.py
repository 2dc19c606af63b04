#!/usr/bin/env python3
"""The yardstick for quenlo-vcf generate and csv2vcf: the way a hand-written script does it (read
all, format with a join, write once), with the same bytes as the default target.

  script_yardstick.py generate NAMES.txt NUMBERS.txt OUT.vcf
  script_yardstick.py csv2vcf IN.csv OUT.vcf

Inputs are UTF-8, the output is what `quenlo-vcf generate|csv2vcf -o OUT.vcf` writes for them. Time
both whole processes side by side, in turns, with /usr/bin/time -v (elapsed and maximum resident
set size); quenlo-vcf should take less than half the time and a fraction of the memory.
"""
import binascii
import csv
import io
import sys

HEAD = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"


def qp(name):
    raw = name.encode("utf-8").replace(b"\\", b"\\\\").replace(b";", b"\\;")
    return binascii.b2a_qp(raw).decode("ascii")


def record(name, number):
    return f"{HEAD}{qp(name)}\r\nTEL;CELL:{number}\r\nBDAY:00000000\r\nEND:VCARD\r\n"


def entries(path):
    with open(path, encoding="utf-8-sig") as f:
        return [line.strip() for line in f.read().splitlines() if line.strip()]


def main(command, *args):
    if command == "generate":
        pairs = zip(entries(args[0]), entries(args[1]))
    else:
        with open(args[0], encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(io.StringIO(f.read())))
        pairs = ((row[0].strip(), row[1].strip()) for row in rows[1:] if len(row) >= 2)
    text = "".join(record(name, number) for name, number in pairs)
    with open(args[-1], "w", encoding="gbk", newline="") as out:
        out.write(text)


main(*sys.argv[1:])
