#!/usr/bin/env python3
"""Reads the files quenlo-vcf writes for every target with vobject, a reader we did not write.

Usage: vobject_read_test.py QUENLO_VCF

Our own reader cannot catch a fault it shares with our writer; vobject is strict about vCard 3.0
and reads 2.1 quoted-printable when asked (allowQP). Every name and number must come back as written.
"""
import os
import subprocess
import sys
import tempfile
import unittest

import vobject

QUENLO_VCF = None

CONTACTS = [
    ("张三", "13800000001"),
    ("𠮷田", "13800000002"),
    ("䶮", "13800000003"),
    ("a;b", "13800000004"),
    ("a,b", "13800000005"),
    ("a\\b", "13800000006"),
    ("Li Lei", "+86 138-0000-0007"),
    ("张伟" * 20, "13800000008"),
    ("欧阳娜娜", "13800000009"),
]

TARGETS = ["vcard21", "vcard21-nobday", "vcard30"]


def family_name(card):
    family = card.n.value.family
    # vobject reads N by the 3.0 rules even in a 2.1 record, where a comma is no list separator:
    # the parts it split at commas are the one name we wrote.
    return ",".join(family) if isinstance(family, list) else family


def read_cards(path, target):
    with open(path, "rb") as f:
        data = f.read()
    # 2.1 files are code page 936, ASCII here since the names travel as quoted-printable UTF-8;
    # 3.0 files are UTF-8 without a byte-order mark.
    if target == "vcard30":
        assert not data.startswith(b"\xef\xbb\xbf")
        return list(vobject.readComponents(data.decode("utf-8")))
    return list(vobject.readComponents(data.decode("ascii"), allowQP=True))


class ReadByVobject(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quenlo-vobject-")
        self.dir = self.folder.name
        self.write("names.txt", "".join(name + "\n" for name, _ in CONTACTS))
        self.write("numbers.txt", "".join(number + "\n" for _, number in CONTACTS))
        csv = "Name, Phone Number\r\n" + "".join(
            '"%s",%s\r\n' % (name, number) if "," in name else "%s,%s\r\n" % (name, number)
            for name, number in CONTACTS
        )
        self.write("contacts.csv", csv)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
            f.write(text)

    def run_tool(self, *args):
        done = subprocess.run([QUENLO_VCF, *args], cwd=self.dir, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return done.stdout.decode("utf-8").split()

    def check(self, cards, target):
        self.assertEqual(len(cards), len(CONTACTS))
        for card, (name, number) in zip(cards, CONTACTS):
            with self.subTest(target=target, name=name):
                self.assertEqual(family_name(card), name)
                self.assertEqual(card.tel.value, number)
                if target == "vcard30":
                    self.assertEqual(card.version.value, "3.0")
                    self.assertEqual(card.fn.value, name)
                    self.assertEqual(card.tel.params.get("TYPE"), ["CELL"])
                else:
                    self.assertEqual(card.version.value, "2.1")
                    self.assertEqual("bday" in card.contents, target == "vcard21")

    def test_generate_every_target(self):
        for target in TARGETS:
            out = target + ".vcf"
            self.run_tool("generate", "names.txt", "numbers.txt", "--target", target, "-o", out)
            self.check(read_cards(os.path.join(self.dir, out), target), target)

    def test_csv2vcf_every_target(self):
        for target in TARGETS:
            out = "csv-" + target + ".vcf"
            self.run_tool("csv2vcf", "contacts.csv", "--target", target, "-o", out)
            self.check(read_cards(os.path.join(self.dir, out), target), target)

    def test_split_files_each_read_alone(self):
        for target in TARGETS:
            written = self.run_tool("csv2vcf", "contacts.csv", "--target", target, "--split", "4",
                                    "-o", "part-" + target + ".vcf")
            self.assertEqual(len(written), 3)
            cards = []
            for name in written:
                cards += read_cards(os.path.join(self.dir, name), target)
            self.check(cards, target)


if __name__ == "__main__":
    QUENLO_VCF = os.path.abspath(sys.argv.pop(1))
    unittest.main()
