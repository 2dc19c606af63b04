#!/usr/bin/env python3
"""A phone's contacts out to a sheet and back, checked by readers we did not write.

Usage: sheet_round_trip_test.py QUENLO_VCF DATA_DIR

An Android 2.1 export and an iPhone 3.0 export go through `vcf2csv` into an .xlsx file (read back
with openpyxl) and an all-fields CSV file (read back with Python's csv module), then through
`csv2vcf` into vCard records for every target (read back with vobject and with our own reader):
every field of every card must come back.
"""
import codecs
import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

import openpyxl
import vobject

QUENLO_VCF = None
DATA_DIR = None

HEADER = ["姓名", "手机", "手机2", "住宅电话", "工作电话", "其他电话", "传真", "邮箱", "邮箱2",
          "公司", "部门", "职务", "地址", "生日", "备注"]

# The two exports as the sheet must hold them, in the order of the files.
ROWS = [
    ["王五", "+86 139 1234 5678", "13800138000", "010-62345678", "010-88886666", "",
     "010-88886667", "wangwu@example.com", "wang.wu@corp.example.cn", "北京星辰科技有限公司",
     "销售部", "销售经理", "北京市海淀区中关村大街1号", "1985-03-12", "老同学\n周末联系"],
    ["Lei Li", "+1 415 555 0100", "", "", "", "0755-23456789", "", "lei.li@example.com", "",
     "Acme Inc.", "", "Engineer", "", "1990-11-02", ""],
    ["欧阳娜娜", "013912345678", "", "0571-87654321", "", "", "", "", "", "", "", "", "", "",
     "a=b; c"],
    ["张三", "13900001111", "", "", "", "", "", "", "", "", "", "", "", "", ""],
    ["赵六", "+86 138 0013 8000", "139-1111-2222", "021-55556666", "021-66667777",
     "021-77778888", "021-66667778", "zhaoliu@example.com", "", "上海云帆网络", "研发中心",
     "高级工程师", "淮海中路100号 上海 上海 200000 中国", "1988-07-21",
     "喜欢咖啡, 不喝茶\n电话前先发短信"],
    ["Emily Chen", "+1 (650) 555-0199", "", "", "", "", "", "emily.chen@example.org",
     "emily@example.net", "", "", "", "", "--05-06", ""],
    ["小明", "15800001234", "", "", "", "", "", "", "", "", "", "", "", "", ""],
]

TARGETS = ["vcard21", "vcard21-nobday", "vcard30"]
KIND_COLUMNS = {"手机": "CELL", "手机2": "CELL", "住宅电话": "HOME", "工作电话": "WORK",
                "其他电话": "VOICE", "传真": "FAX"}


def read_vcards(path, target):
    with open(path, "rb") as f:
        data = f.read()
    if target == "vcard30":
        return list(vobject.readComponents(data.decode("utf-8")))
    return list(vobject.readComponents(data.decode("ascii"), allowQP=True))


def raw_texts_21(path):
    """The NOTE and TITLE values of each 2.1 record, quoted-printable undone by Python's codec.

    vobject reads text by the 3.0 rules even in a 2.1 record, where a comma is no list separator,
    and keeps only what stands before the first comma; these values are read here instead.
    """
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\r\n")
    records = []
    for line in lines:
        if line == "BEGIN:VCARD":
            records.append({"note": [], "title": []})
            continue
        name, _, value = line.partition(":")
        prop = name.split(";")[0].lower()
        if prop not in ("note", "title"):
            continue
        if "ENCODING=QUOTED-PRINTABLE" in name:
            value = codecs.decode(value.encode("ascii"), "quoted-printable").decode("utf-8")
        records[-1][prop].append(value.replace("\\;", ";").replace("\\\\", "\\"))
    return records


def values(card, name):
    return [line.value for line in card.contents.get(name, [])]


class SheetRoundTrip(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quenlo-sheet-")
        self.dir = self.folder.name
        self.android = os.path.join(DATA_DIR, "cards", "android21.vcf")
        self.iphone = os.path.join(DATA_DIR, "cards", "iphone30.vcf")

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_tool(self, *args):
        done = subprocess.run([QUENLO_VCF, *args], cwd=self.dir, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return done

    def test_xlsx_holds_text_cells_under_a_bold_frozen_header(self):
        self.run_tool("vcf2csv", self.android, self.iphone, "-o", "phone.xlsx")
        sheet = openpyxl.load_workbook(self.path("phone.xlsx")).active
        self.assertEqual(sheet.freeze_panes, "A2")
        self.assertEqual([c.value for c in sheet[1]], HEADER)
        self.assertTrue(all(c.font.b for c in sheet[1]))
        self.assertEqual(sheet.max_row, len(ROWS) + 1)
        for number, row in enumerate(ROWS, start=2):
            cells = sheet[number]
            self.assertEqual([c.value or "" for c in cells], row)
            for cell in cells:
                if cell.value is None:
                    continue
                with self.subTest(cell=cell.coordinate):
                    self.assertEqual(cell.data_type, "s")
                    self.assertEqual(cell.number_format, "@")
        for index in range(1, len(HEADER) + 1):
            width = sheet.column_dimensions[openpyxl.utils.get_column_letter(index)].width
            self.assertGreaterEqual(width, 8)
        # The widest text gets the widest column.
        self.assertGreater(sheet.column_dimensions["M"].width, sheet.column_dimensions["N"].width)

    def test_all_fields_csv_reads_back_exactly(self):
        self.run_tool("vcf2csv", self.android, self.iphone, "--all-fields", "-o", "phone.csv")
        with open(self.path("phone.csv"), "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        text = data.decode("utf-8-sig")
        self.assertTrue(text.startswith('"姓名","手机",'))
        rows = list(csv.reader(io.StringIO(text, newline="")))
        self.assertEqual(rows[0], HEADER)
        self.assertEqual(rows[1:], ROWS)
        # Every field in quotes: as many quoted fields as fields on a line without inner quotes.
        last = text.rstrip("\r\n").split("\r\n")[-1]
        self.assertEqual(last.count('","'), len(HEADER) - 1)

    def test_round_trip_through_the_sheet_keeps_every_field(self):
        self.run_tool("vcf2csv", self.android, self.iphone, "-o", "phone.xlsx")
        for target in TARGETS:
            with self.subTest(target=target):
                out = "back-" + target + ".vcf"
                self.run_tool("csv2vcf", "phone.xlsx", "--target", target, "-o", out)
                cards = read_vcards(self.path(out), target)
                if target == "vcard30":
                    texts = [{"note": values(c, "note"), "title": values(c, "title")} for c in cards]
                else:
                    texts = raw_texts_21(self.path(out))
                self.check_by_vobject(cards, texts, target)
                # Our reader: the records back into the sheet's table.
                self.run_tool("vcf2csv", out, "--all-fields", "-o", "again-" + target + ".csv")
                with open(self.path("again-" + target + ".csv"), encoding="utf-8-sig", newline="") as f:
                    rows = list(csv.reader(f))
                self.assertEqual(rows, [HEADER] + ROWS)

    def check_by_vobject(self, cards, texts, target):
        self.assertEqual(len(cards), len(ROWS))
        for card, text, row in zip(cards, texts, ROWS):
            field = dict(zip(HEADER, row))
            with self.subTest(target=target, name=field["姓名"]):
                family = card.n.value.family
                self.assertEqual(",".join(family) if isinstance(family, list) else family, field["姓名"])
                numbers = [(tel.value, [t.upper() for t in tel.params.get("TYPE", [])] or
                            [p.upper() for p in tel.singletonparams]) for tel in card.contents.get("tel", [])]
                expected = [(field[h], [KIND_COLUMNS[h]]) for h in HEADER if h in KIND_COLUMNS and field[h]]
                # Kinds are compared by column; their order is the card's own, so compare as sets.
                self.assertEqual(sorted(numbers), sorted(expected))
                self.assertEqual(values(card, "email"), [e for e in (field["邮箱"], field["邮箱2"]) if e])
                self.assertEqual(text["title"], [field["职务"]] if field["职务"] else [])
                self.assertEqual(text["note"], [field["备注"]] if field["备注"] else [])
                birthdays = values(card, "bday")
                if field["生日"]:
                    self.assertEqual(birthdays, [field["生日"]])
                elif target == "vcard21":
                    self.assertEqual(birthdays, ["00000000"])
                else:
                    self.assertEqual(birthdays, [])
                orgs = values(card, "org")
                if field["公司"]:
                    org = orgs[0] if isinstance(orgs[0], list) else orgs[0].split(";")
                    self.assertEqual([u for u in org if u], [u for u in (field["公司"], field["部门"]) if u])
                else:
                    self.assertEqual(orgs, [])
                if field["地址"]:
                    self.assertEqual(card.adr.value.street, field["地址"])

    def test_several_files_merge_the_cards_they_share(self):
        done = self.run_tool("vcf2csv", self.android, self.iphone, self.android, "-o", "merged.xlsx")
        self.assertIn("4 contacts", done.stderr.decode("utf-8"))
        sheet = openpyxl.load_workbook(self.path("merged.xlsx")).active
        self.assertEqual(sheet.max_row, len(ROWS) + 1)
        self.assertEqual([sheet.cell(row=r, column=1).value for r in range(2, len(ROWS) + 2)],
                         [row[0] for row in ROWS])

    def test_default_csv_is_the_contact_file_as_before(self):
        self.run_tool("vcf2csv", self.android, "-o", "plain.csv")
        with open(self.path("plain.csv"), "rb") as f:
            data = f.read()
        expected = "Name, Phone Number\r\n" + "".join(
            "%s,%s\r\n" % (row[0], row[1]) for row in ROWS[:4])
        self.assertEqual(data, expected.encode("gbk"))


if __name__ == "__main__":
    DATA_DIR = os.path.abspath(sys.argv.pop(2))
    QUENLO_VCF = os.path.abspath(sys.argv.pop(1))
    unittest.main()
