"""Independent reader and writer of dBASE tables for the table tests.

read PATH OUT   writes what python3-dbf and dbfread see in PATH to OUT:
                one block per reader, "count N" then one line per record:
                flag, then the fields' stored text (trailing blanks removed)
                separated by "|"; python3-dbf in file order, dbfread the kept
                records in file order, then the deleted ones.
fields PATH OUT writes the field list dbfread sees: "NAME TYPE LENGTH DECIMALS"
                a line.
write PATH MEMO writes a dBASE III table (with a memo file when MEMO is 1)
                with known contents.
"""
import datetime
import sys

import dbf
import dbfread


def text_of(value, ftype, decimals):
    if value is None:
        return ""
    if ftype == "N":
        return "%.*f" % (decimals, value)
    if ftype == "D":
        return value.strftime("%Y%m%d") if value else ""
    if ftype == "L":
        return "T" if value else "F"
    if isinstance(value, bytes):
        return value.decode("cp437").rstrip(" ")
    return str(value).rstrip(" ")


def read(path, out):
    lines = []
    # python3-dbf: records in file order with their deletion flags.
    table = dbf.Table(path, codepage="cp437")
    table.open(dbf.READ_ONLY)
    info = [table.field_info(n) for n in table.field_names]
    lines.append("count %d" % len(table))
    for rec in table:
        flag = "*" if dbf.is_deleted(rec) else " "
        fields = []
        for name, fi in zip(table.field_names, info):
            t = fi.field_type
            code = chr(t) if isinstance(t, int) else str(t)[-1]
            if code == "M":
                fields.append("")
                continue
            fields.append(text_of(rec[name], code, fi.decimal))
        lines.append(flag + "|".join(fields))
    table.close()
    # dbfread: raw field bytes; it gives the kept records and the deleted ones
    # (its own reading of the flags) as two lists, each in file order.
    lines.append("dbfread")
    reader = dbfread.DBF(path, raw=True, encoding="cp437", ignore_missing_memofile=True)
    names = reader.field_names
    kinds = {f.name: f.type for f in reader.fields}
    kept = list(reader.records)
    gone = list(reader.deleted)
    lines.append("count %d" % (len(kept) + len(gone)))
    for flagc, group in ((" ", kept), ("*", gone)):
        for rec in group:
            fields = []
            for name in names:
                if kinds[name] == "M":
                    fields.append("")
                    continue
                fields.append(rec[name].decode("cp437").strip(" ") if kinds[name] == "N"
                              else rec[name].decode("cp437").rstrip(" "))
            lines.append(flagc + "|".join(fields))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write(path, memo):
    spec = "NAME C(10); WHEN D; OK L; AMT N(7,2); CNT N(4,0)"
    if memo:
        spec += "; NOTE M"
    table = dbf.Table(path, spec, dbf_type="db3", codepage="cp437")
    table.open(dbf.READ_WRITE)
    rows = [
        ("SMITH", datetime.date(1991, 7, 5), True, 12.5, 42),
        ("M\u00dcLLER", datetime.date(2026, 12, 20), False, -3.25, -7),
        ("GONE", None, None, 0, 0),
    ]
    for i, row in enumerate(rows):
        values = list(row)
        if memo:
            values.append("first line\r\nsecond" if i == 0 else "")
        table.append(tuple(values))
    with table[2] as rec:
        dbf.delete(rec)
    table.close()


def fields(path, out):
    reader = dbfread.DBF(path, raw=True, ignore_missing_memofile=True)
    with open(out, "w", encoding="utf-8") as f:
        for fd in reader.fields:
            f.write("%s %s %d %d\n" % (fd.name, fd.type, fd.length, fd.decimal_count))


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "fields":
        fields(sys.argv[2], sys.argv[3])
    else:
        write(sys.argv[2], sys.argv[3] == "1")
