"""Independent readers and writers of dBASE III tables with memo files, for
the memo store's cross-checks. Memo texts travel as hex strings, one per line.

  dump LIB TABLE       print each record's memo (LIB: dbf or dbfread)
  create TABLE FILE    create TABLE (NAME C(10), INFO M) with the memos in FILE
  append TABLE HEX     append one record with that memo
"""
import sys


def dump_dbf(path):
    import dbf
    t = dbf.Table(path, codepage='cp437')
    t.open(dbf.READ_ONLY)
    try:
        for rec in t:
            print((rec.info or '').encode('cp437').hex())
    finally:
        t.close()


def dump_dbfread(path):
    import dbfread
    for rec in dbfread.DBF(path, encoding='cp437', char_decode_errors='strict'):
        info = rec['INFO']
        print((info or '').encode('cp437').hex())


def create(path, texts):
    import dbf
    t = dbf.Table(path, 'name C(10); info M', dbf_type='db3', codepage='cp437')
    t.open(dbf.READ_WRITE)
    try:
        for i, text in enumerate(texts):
            t.append(('r%d' % (i + 1), text))
    finally:
        t.close()


def append(path, text):
    import dbf
    t = dbf.Table(path, codepage='cp437')
    t.open(dbf.READ_WRITE)
    try:
        t.append(('added', text))
    finally:
        t.close()


def main(argv):
    if argv[1] == 'dump':
        (dump_dbf if argv[2] == 'dbf' else dump_dbfread)(argv[3])
    elif argv[1] == 'create':
        with open(argv[3]) as f:
            texts = [bytes.fromhex(line.strip()).decode('cp437') for line in f if line.strip()]
        create(argv[2], texts)
    elif argv[1] == 'append':
        append(argv[2], bytes.fromhex(argv[3]).decode('cp437'))
    else:
        raise SystemExit('unknown command')


if __name__ == '__main__':
    main(sys.argv)
