#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The table and memo seeds are real files written by an independent dBASE
writer (python3-dbf); the index seeds are what `tavo-log reindex` builds over
that table. Run it again after a format change:

    fuzz/make_corpus.py build/src/logtool/tavo-log
"""
import os
import shutil
import subprocess
import sys
import tempfile

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

FIELDS = ("DATE D; TIME C(5); CALL C(11); FREQ C(6); MODE C(3); NUMBER C(6); "
          "INFO M; SUBD L; NAME C(10); QTH C(15)")

CONTACTS = [
    ("12:00", "DL1ABC", "28.455", "SSB", "12345", "First note\r\nsecond line",
     False, "HANS", "HAMBURG"),
    ("12:05", "K1AB", "28.400", "USB", "7", "", True, "BOB", "BOSTON"),
    ("13:10", "VE3XYZ", "28.380", "CW", "123456", "x" * 700, False, "ANN",
     "TORONTO"),
    ("14:00", "G4ZZZ", "28.500", "SSB", "12345", "dup number", False, "JOHN",
     "LONDON"),
    ("15:45", "JA1AA", "28.600", "FM", "99", "", False, "KEN", "TOKYO"),
]

# ADIF the mapping must cope with: bands without FREQ, submodes, GHz
# frequencies, numbers too long for the field, unknown modes; and lengths
# that run into the next tag.
ADIF_SEEDS = {
    "mapping.adi":
        b"<EOH>\n"
        b"<CALL:5>G4ABC<QSO_DATE:8>20240101<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW"
        b"<TEN_TEN:2>11<EOR>\n"
        b"<CALL:4>W1AW<FREQ:6>3500.0<MODE:4>MFSK<SUBMODE:3>FT4<TEN_TEN:7>1234567<EOR>\n"
        b"<CALL:4>K1AB<FREQ:5>10125<BAND:3>3cm<MODE:12>DIGITALVOICE<SUBMODE:4>C4FM"
        b"<APP_TAVO_NUMBER:8>ABCDEFGH<EOR>\n"
        b"<CALL:4>K2AB<FREQ:6>144000<BAND:4>70CM<MODE:3>PSK<SUBMODE:5>PSK31<EOR>\n"
        b"<CALL:4>K3AB<MODE:4>DATA<SUBMODE:3>FT4<APP_TAVO_MODE:3>XYZ<EOR>\n"
        b"<CALL:4>K4AB<MODE:3>USB<FREQ:7>1234567<BAND:4>99zz<EOR>\n",
    "hostile.adi":
        b"<CALL:900>K1AB<NAME:3>Bob<EOR>\n" * 20 +
        b"<NOTES:5000><<<<<<<<<<<<CALL:4>K2AB<EOR>\n",
}


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def make_log(folder, count):
    import datetime
    table = dbf.Table(os.path.join(folder, "TAVO"), FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for i in range(count):
        c = CONTACTS[i % len(CONTACTS)]
        table.append((datetime.date(2026, 1 + i % 12, 1 + i % 28),) + c)
    for i, rec in enumerate(table):
        if i % 7 == 3:
            dbf.delete(rec)
    table.close()


def main():
    tavo_log = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    try:
        make_log(work, 24)
        subprocess.run([tavo_log, "--dir", work, "reindex"], check=True,
                       stdout=subprocess.DEVNULL)
        names = {n.upper(): n for n in os.listdir(work)}
        dbf_bytes = open(os.path.join(work, names["TAVO.DBF"]), "rb").read()
        dbt_bytes = open(os.path.join(work, names["TAVO.DBT"]), "rb").read()
        # The table target takes the raw bytes of a table as they are.
        write("fuzz_table_open", "log24.dbf", dbf_bytes)
        # An empty log as `tavo-log create` writes it.
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        subprocess.run([tavo_log, "--dir", empty, "create"], check=True,
                       stdout=subprocess.DEVNULL)
        for n in os.listdir(empty):
            data = open(os.path.join(empty, n), "rb").read()
            if n.upper().endswith(".DBF"):
                write("fuzz_table_open", "empty.dbf", data)
            elif n.upper().endswith(".DBT"):
                write("fuzz_memo_file", "empty.dbt", data)
        write("fuzz_memo_file", "log24.dbt", dbt_bytes)
        # ADIF as the log tool exports it, and as other loggers write it.
        adi = os.path.join(work, "log.adi")
        subprocess.run([tavo_log, "--dir", work, "adif-export", adi], check=True)
        write("fuzz_adif_read", "export.adi", open(adi, "rb").read())
        write("fuzz_adif_read", "foreign.adi",
              b"Log of K1AB\n<adif_ver:5>3.1.4<programid:4>Test<EOH>\n"
              b"<call:5:S>dl1ab<qso_date:8:D>20260105<time_on:6>142300<freq:6:N>28.455"
              b"<mode:3>SSB<submode:3>USB<ten_ten:5>12345<name:5>J\xc3\xb6rg"
              b"<qth:7>Hamburg<comment:4>nice<eor>\n"
              b"<CALL:4>K1AB<QSO_DATE:8>20260106<TIME_ON:4>0900<BAND:3>10m<MODE:2>CW"
              b"<NAME:4>Ren\xe9<NOTES:9>two\r\nlines<EOR>\n")
        for n, data in ADIF_SEEDS.items():
            write("fuzz_adif_read", n, data)
        # Byte 0 of an index input chooses forced header fields: none, and
        # NOCACHE.
        for n in ("tavo.ind", "tavc.ind"):
            data = open(os.path.join(work, names[n.upper()]), "rb").read()
            write("fuzz_index_open", n, b"\x00" + data)
            write("fuzz_index_open", n + ".nocache", b"\x08" + data)
    finally:
        shutil.rmtree(work)

    # Key streams as terminals send them.
    keys = {
        "arrows": b"\x01\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB",
        "modified": b"\x03\x1b[1;5H\x1b[1;2P\x1b[Z\x1b[1;3D\x1b[5;5~\x1b[24;2~",
        "function": b"\x02\x1bOP\x1bOQ\x1b[15~\x1b[17;5~\x1b[11~\x1b[[A",
        "alt": b"\x01\x1bx\x1b\t\x1bq\x1b\x1b[A\x1b",
        "utf8": b"\x04caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80 \xc3",
        "strings": b"\x05\x1bP1$r0s\x1b\\\x1b]0;title\x07\x1b]11;rgb:0/0/0\x1b\\x",
        "paste": b"\x06\x1b[200~line one\r\n\tindented\x1b[201~\x1b[?1;2c",
        "long_csi": b"\x01\x1b[" + b"1;" * 40 + b"2B" + b"\x1bO" + b"1" * 12 + b"P",
    }
    for name, data in keys.items():
        write("fuzz_platform_keys", name, data)

    # Editor: byte 0 is the file length in 16-byte units (its low bit picks
    # memo mode), then the file, then keys (0xE0.. are extended keys).
    text = b"Line one\r\nLine two is longer\r\n\tTabbed\r\nlast"
    text = text.ljust(48, b" ")
    write("fuzz_editor_keys", "type_save", b"\x03" + text + b"abc\rdef\x0bDq")
    write("fuzz_editor_keys", "block", b"\x02" + text[:32] +
          b"\x0bB\xe8\xe8\x0bK\x0bC\x0bY\x19\x11F" + b"Line\r\r")
    write("fuzz_editor_keys", "wrap", b"\x05" + b"word " * 16 +
          b"more words to wrap around the margin \x0f\x02\x1a")
    write("fuzz_editor_keys", "find", b"\x02" + text[:32] +
          b"\x11Atwo\rlonger\rgw\ry\x0bQy")

    # Forms: 8 setting bytes, a PICTURE up to byte 0, then keys.
    write("fuzz_forms_keys", "entry", bytes([1, 0, 0, 1, 24, 12, 10, 3]) + b"@!\x00" +
          b"y1234567x12/25/911430\rdl1abc\r28.455\r42\r-3\r123\r7\r99999\r\x17")
    write("fuzz_forms_keys", "picture", bytes([4, 2, 1, 0, 0, 1, 7, 0]) + b"999-999\x00" +
          b"n21.3.261200\r\r12\r123456\x08\x08\x13\x04\r")
    write("fuzz_forms_keys", "escape", bytes([0, 1, 2, 1, 5, 40, 30, 2]) + b"@A!X\x00" +
          b"\x1b\x05\x18\x19\x16abc\x1b")

    # Screen texts: country, prompt row, then a number or message text.
    for i, t in enumerate([b"14,250.75", b" -0.000123 ", b"1e10", b"3.4028E+38",
                           b"Pack database - are you sure <y/N> CENTERTEXT",
                           b"Number not found TIMEOUT=2 TITLE=Find"]):
        write("fuzz_screen_text", "text%d" % i, bytes([i, 12]) + t)


if __name__ == "__main__":
    main()
