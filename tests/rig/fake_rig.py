"""A stand-in for rigctld on 127.0.0.1 for the end-to-end tests.

fake_rig.py MODE PORTFILE: listens at a free port, writes it to PORTFILE and
serves until killed. MODE silent: accepts and never answers; garbage: answers
every line with bytes that are no answer.
"""
import socket
import sys
import threading

mode, portfile = sys.argv[1], sys.argv[2]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
with open(portfile + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
import os
os.rename(portfile + ".tmp", portfile)

held = []


def serve(c):
    try:
        while True:
            data = c.recv(512)
            if not data:
                break
            if mode == "garbage":
                c.sendall(b"\x01\x02 no rig here \xff\n" * data.count(b"\n"))
    except OSError:
        pass


while True:
    c, _ = s.accept()
    held.append(c)
    threading.Thread(target=serve, args=(c,), daemon=True).start()
