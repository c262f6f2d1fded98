"""Independent reader and writer of dBASE tables for the table tests.

read PATH OUT   writes what python3-dbf and dbfread see in PATH to OUT:
                one block per reader, "count N" then one line per record
                in file order: flag, then the fields' stored text
                (trailing blanks removed) separated by "|".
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
    # dbfread: raw field bytes; kept and deleted records come separately, so
    # they are merged back into file order by their raw offsets.
    lines.append("dbfread")
    reader = dbfread.DBF(path, raw=True, encoding="cp437", ignore_missing_memofile=True)
    names = reader.field_names
    kinds = {f.name: f.type for f in reader.fields}
    kept = list(reader.records)
    gone = list(reader.deleted)
    lines.append("count %d" % (len(kept) + len(gone)))
    with open(path, "rb") as f:
        data = f.read()
    hl = int.from_bytes(data[8:10], "little")
    rl = int.from_bytes(data[10:12], "little")
    n = (len(data) - hl) // rl
    ki = gi = 0
    for r in range(n):
        flag = data[hl + r * rl : hl + r * rl + 1]
        if flag == b"*":
            rec, flagc = gone[gi], "*"
            gi += 1
        else:
            rec, flagc = kept[ki], " "
            ki += 1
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


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        write(sys.argv[2], sys.argv[3] == "1")
