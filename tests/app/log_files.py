"""Independent reader and writer of the log's files for the end-to-end tests.

add DIR CONTACT...   appends contacts with python3-dbf; each CONTACT is
                     number,call,subd(T/F),memo[,deleted]
                     (date 01/02/25, other fields derived from the number)
gen DIR N SUBMITTED  appends N contacts numbered 100..; the first
                     SUBMITTED of them are marked submitted
dump DIR             one line per record in file order, read by dbfread:
                     flag|date|time|call|freq|mode|number|info|subd|name|qth
listing DIR KIND CALL TODAY OUT
                     writes the printer bytes that the Submit (KIND submit)
                     or Print (KIND print) listing of the log must give
"""
import datetime
import os
import sys

import dbf
import dbfread


def table_path(d):
    return os.path.join(d, "TAVO.DBF")


def add(d, contacts):
    t = dbf.Table(table_path(d), codepage="cp437")
    t.open(dbf.READ_WRITE)
    for contact in contacts:
        parts = contact.split(",")
        number, call, subd, memo = parts[:4]
        n = sum(ord(c) for c in number)
        t.append(dict(date=datetime.date(2025, 1, 2), time="%04d" % (n % 2400),
                      call=call, freq="28.%d" % (n % 10), mode="SSB",
                      number=number, info=memo, subd=subd == "T",
                      name="Op%d" % n, qth="City %d" % n))
        if len(parts) > 4 and parts[4] == "deleted":
            dbf.delete(t[-1])
    t.close()


def gen(d, count, submitted):
    t = dbf.Table(table_path(d), codepage="cp437")
    t.open(dbf.READ_WRITE)
    for i in range(count):
        # Stored in file order from the highest number down, so that the
        # number order is not the file order.
        k = count - 1 - i
        t.append(dict(date=datetime.date(2025, 1 + k % 12, 1 + k % 28),
                      time="%02d%02d" % (k % 24, k % 60), call="Q%dZZ" % k,
                      freq="28.%d" % (k % 10), mode=("SSB", "CW", "FM")[k % 3],
                      number=str(100 + k), info="", subd=k < submitted,
                      name="Name%d" % k, qth="Town %d" % k))
    t.close()


def all_records(d):
    t = dbfread.DBF(table_path(d), encoding="cp437", load=True)
    live = list(t.records)
    dead = list(t.deleted)
    return live, dead


def text(v):
    if v is None:
        return ""
    if isinstance(v, datetime.date):
        return v.strftime("%m/%d/%y")
    if isinstance(v, bool):
        return "T" if v else "F"
    return str(v)


FIELDS = ["DATE", "TIME", "CALL", "FREQ", "MODE", "NUMBER", "INFO", "SUBD", "NAME", "QTH"]


def dump(d):
    live, dead = all_records(d)
    for flag, recs in ((" ", live), ("*", dead)):
        for r in recs:
            print("|".join([flag] + [text(r[f]).rstrip(" ").replace("\r\n", "\\n") for f in FIELDS]))


def pad(v, n):
    return text(v).ljust(n)[:n]


def page_bytes(rows):
    img = [[" "] * 80 for _ in range(66)]
    for (col, row, s) in rows:
        for j, ch in enumerate(s):
            c = col + j
            if 1 <= c <= 80 and 1 <= row <= 66:
                img[row - 1][c - 1] = ch
    return "".join("".join(r).rstrip(" ") + "\r\n" for r in img)


def listing(d, kind, call, today, out):
    live, _ = all_records(d)
    # The number index: the upper-cased number at its width.
    live.sort(key=lambda r: pad(r["NUMBER"], 6).upper())
    if kind == "submit":
        contacts = [r for r in live if not r["SUBD"]]
        header = "10-10#   Call      Date    Time  Freq Mode     Name       QTH "
    else:
        contacts = live
        header = "10-10#   Call      Date    Time  Freq Mode     Name       QTH          Sub"

    def line(r):
        s = (pad(r["NUMBER"], 6) + " " + pad(r["CALL"], 11) + pad(r["DATE"], 8) + " " +
             pad(r["TIME"], 5) + pad(r["FREQ"], 6) + " " + pad(r["MODE"], 3) + "  " +
             pad(r["NAME"], 10))
        if kind == "submit":
            return s + pad(r["QTH"], 15)
        return s + " " + pad(r["QTH"], 15) + " " + ("Y" if r["SUBD"] else "N")

    result = ""
    for p in range(0, len(contacts), 50):
        chunk = contacts[p:p + 50]
        rows = [(3, 1, " Ten-10 number submission for " + call.strip()),
                (68, 1, "page: " + str(p // 50 + 1).rjust(4)),
                (3, 4, header), (3, 5, "_" * 73)]
        rows += [(3, 8 + i, line(r)) for i, r in enumerate(chunk)]
        result += page_bytes(rows)
    if len(contacts) % 50 == 0:
        result += "\f"  # the last EJECT found no page
    if kind == "submit":
        result += page_bytes([
            (10, 7, "-" * 42),
            (10, 8, " Callsign: " + call.ljust(11)),
            (10, 10, " Number of new numbers submitted: " + str(len(contacts)).rjust(6)),
            (10, 12, " Date of submission: " + today),
            (10, 13, "-" * 42)])
    with open(out, "wb") as f:
        f.write(result.encode("cp437"))


def main():
    cmd = sys.argv[1]
    if cmd == "add":
        add(sys.argv[2], sys.argv[3:])
    elif cmd == "gen":
        gen(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif cmd == "dump":
        dump(sys.argv[2])
    elif cmd == "listing":
        listing(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
