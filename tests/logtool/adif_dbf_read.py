"""Reads the log table and its memo file with dbfread, independently of our
engines, for the ADIF tests.

adif_dbf_read.py TABLE OUT writes "count N", then one line per record not
marked deleted, in file order: the fields' text separated by "|" (dates as
YYYYMMDD, logicals T/F, character fields without trailing blanks, the memo
field as its text with backslash, CR and LF escaped as \\, \\r, \\n).
"""
import sys

import dbfread


def esc(s):
    return s.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def text(value):
    if value is None:
        return ""
    if hasattr(value, "strftime"):
        return value.strftime("%Y%m%d")
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, bytes):
        value = value.decode("cp437")
    return str(value)


def main(path, out):
    table = dbfread.DBF(path, encoding="cp437", char_decode_errors="strict")
    kinds = {f.name: f.type for f in table.fields}
    lines = []
    records = list(table.records)
    lines.append("count %d" % len(records))
    for rec in records:
        fields = []
        for name in table.field_names:
            t = text(rec[name])
            fields.append(esc(t) if kinds[name] == "M" else t.rstrip(" "))
        lines.append("|".join(fields))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
