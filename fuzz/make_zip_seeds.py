#!/usr/bin/env python3
"""Writes the seed archives of the zip_extract fuzz target into fuzz/corpus/zip_extract: a plain
package, names that try to leave the destination, a stored symbolic link, a name in a Chinese code
page, a corrupted and a truncated entry. Run it again after changing it; the seeds are committed.
zip64-sizes.zip, with its sizes escaped into zip64 extra fields, was made by Info-ZIP's "zip -fz" and is
committed as it is, as are the seeds named after faults the fuzzer found."""

import io
import os
import stat
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "zip_extract")


def archive(entries, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as zf:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            zf.writestr(info, data)
    return buffer.getvalue()


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("package.zip", archive([
        ("docs/", b"", stat.S_IFDIR | 0o755),
        ("docs/a.txt", b"alpha\n" * 20, None),
        ("b.txt", b"beta\n", None),
        ("package.json", b'{"packages":{}}', None),
    ]))
    write("stored.zip", archive([("plain.txt", b"stored bytes", None)], zipfile.ZIP_STORED))
    write("escape.zip", archive([
        ("../outside.txt", b"x", None),
        ("a/../../outside.txt", b"x", None),
        ("/absolute.txt", b"x", None),
        ("C:drive.txt", b"x", None),
        ("a\\..\\..\\back.txt", b"x", None),
        ("...", b"x", None),
    ]))
    write("link.zip", archive([
        ("link", b"../../etc", stat.S_IFLNK | 0o777),
        ("link/passwd", b"x", None),
    ]))
    # Bytes in GBK without the UTF-8 flag, as a Chinese Windows writes them.
    gbk = archive([("placeholder.txt", b"x", None)])
    write("ansi.zip", gbk.replace(b"placeholder.txt", "\u4e2d\u6587\u540d.txt".encode("gbk").ljust(15, b"_")))
    good = archive([("crc.txt", b"checked data " * 10, None)], zipfile.ZIP_STORED)
    write("bad-crc.zip", good.replace(b"checked data ", b"CHECKED data ", 1))
    full = archive([("cut.txt", b"0123456789" * 50, None)], zipfile.ZIP_STORED)
    write("truncated.zip", full[: len(full) // 2])


if __name__ == "__main__":
    main()
