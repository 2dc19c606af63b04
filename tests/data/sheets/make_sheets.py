#!/usr/bin/python3
"""Writes the spreadsheet and text fixtures of this folder. Run from this folder:

    /usr/bin/python3 make_sheets.py

The .xlsx files are zip archives of XML parts laid out as Excel 2016 saves them, written here part by
part so that each cell kind is present on purpose (shared strings with rich text and phonetic runs,
an inline string, numbers, formulas with their cached values, a text-formatted number). The .xls file
is written with xlwt (Debian package python3-xlwt), which writes BIFF8 as Excel 97-2003 does.
"""
import struct
import zipfile

import xlwt

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>"""

# The first sheet in the workbook's order is "联系人", stored as sheet2.xml under rId2: the reader
# must follow the workbook, not take the lowest file name.
WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="联系人" sheetId="2" r:id="rId2"/><sheet name="其他" sheetId="1" r:id="rId1"/></sheets></workbook>"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>"""

SHARED_STRINGS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="7" uniqueCount="7"><si><t>姓名</t></si><si><t>手机号</t></si><si><t>张三</t></si><si><t>013900000002</t></si><si><r><rPr><b/></rPr><t>欧阳</t></r><r><t xml:space="preserve">娜娜 </t></r></si><si><t>安藤</t><rPh sb="0" eb="2"><t>アンドウ</t></rPh><phoneticPr fontId="1"/></si><si><t>Li &amp; Lei</t></si></sst>"""

# Row 1 the header; 2 a name and a number cell; 3 a text-formatted number (shared string, leading
# zero kept); row 4 missing and row 5 present but empty (both skipped); 6 an inline string and a
# formula with its cached number; 7 rich text and a formula string; 8 a number written in exponent
# form; 9 phonetic run left out; 10 only a third column (skipped); 11 an escaped ampersand.
SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:C11"/><sheetData><row r="1" spans="1:2"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2" spans="1:2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>13800138000</v></c></row><row r="3" spans="1:2"><c r="A3" t="inlineStr"><is><t>李四</t></is></c><c r="B3" s="1" t="s"><v>3</v></c></row><row r="5" spans="1:2"><c r="A5" s="1"/><c r="B5" s="1"/></row><row r="6" spans="1:2"><c r="A6" t="inlineStr"><is><t>王五</t></is></c><c r="B6"><f>B2+3</f><v>13800138003</v></c></row><row r="7" spans="1:2"><c r="A7" t="s"><v>4</v></c><c r="B7" t="str"><f>"151"&amp;"00000007"</f><v>15100000007</v></c></row><row r="8" spans="1:2"><c r="A8" t="inlineStr"><is><t>Ann</t></is></c><c r="B8"><v>1.3800138008E10</v></c></row><row r="9" spans="1:2"><c r="A9" t="s"><v>5</v></c><c r="B9"><v>13800138009</v></c></row><row r="10" spans="1:3"><c r="C10" t="inlineStr"><is><t>备注</t></is></c></row><row r="11" spans="1:2"><c r="A11" t="s"><v>6</v></c><c r="B11" t="inlineStr"><is><t>+86 138 0013 8011</t></is></c></row></sheetData></worksheet>"""

OTHER_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>not this sheet</t></is></c><c r="B1"><v>1</v></c></row></sheetData></worksheet>"""

# A sheet with text in the last row an .xlsx can hold: a list cut off by the spreadsheet program.
LAST_ROW_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>张三</t></is></c><c r="B1"><v>13800138000</v></c></row><row r="1048576"><c r="A1048576" t="inlineStr"><is><t>末行</t></is></c><c r="B1048576"><v>13800138001</v></c></row></sheetData></worksheet>"""


def write_xlsx(name, sheet, members=()):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/sharedStrings.xml", SHARED_STRINGS)
        z.writestr("xl/worksheets/sheet1.xml", OTHER_SHEET)
        z.writestr("xl/worksheets/sheet2.xml", sheet)
        for member, text in members:
            z.writestr(member, text)


def claim_size(name, member, size):
    """Rewrites the uncompressed size that the zip records for `member`, in its local header and in
    the central directory: a file that claims to unpack to more than the reader allows."""
    data = bytearray(open(name, "rb").read())
    encoded = member.encode()
    for signature, name_length_at, size_at, name_at in ((b"PK\x03\x04", 26, 22, 30), (b"PK\x01\x02", 28, 24, 46)):
        at = 0
        while (at := data.find(signature, at)) >= 0:
            length = struct.unpack_from("<H", data, at + name_length_at)[0]
            if data[at + name_at:at + name_at + length] == encoded:
                struct.pack_into("<I", data, at + size_at, size)
            at += 4
    open(name, "wb").write(data)


def write_xls(name):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("联系人")
    text = xlwt.easyxf(num_format_str="@")
    rows = [
        ("姓名", "手机号"),
        ("张三", 13800138000),
        ("李四", ("013900000002", text)),  # a text cell keeps its leading zero
        None,  # an empty row
        ("王五", 13800138003.0),
        ("Ann", 15100000007),
        ("欧阳娜娜", "+86 138 0013 8011"),
    ]
    for r, row in enumerate(rows):
        if row is None:
            continue
        for c, value in enumerate(row):
            if isinstance(value, tuple):
                sheet.write(r, c, value[0], value[1])
            else:
                sheet.write(r, c, value)
    book.add_sheet("其他").write(0, 0, "not this sheet")
    book.save(name)


def write_unicode_text(name):
    """Excel's "Unicode text" export: UTF-16 LE with its byte-order mark, tab-separated, CR LF."""
    text = '姓名\t手机号\r\n张三\t13800138000\r\n"李\t四"\t13900000002\r\n\r\n王五\t13800138003\r\n'
    open(name, "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))


write_xlsx("contacts.xlsx", SHEET)
write_xlsx("last-row.xlsx", LAST_ROW_SHEET)
write_xlsx("too-large.xlsx", SHEET)
claim_size("too-large.xlsx", "xl/worksheets/sheet2.xml", 300 << 20)
write_xls("contacts.xls")
write_unicode_text("unicode-text.txt")
