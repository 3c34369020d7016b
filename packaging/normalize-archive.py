#!/usr/bin/env python3
"""Writes a .tar.gz or .zip again so that the same files always give the same bytes.

    normalize-archive.py ARCHIVE EPOCH

The entries keep their names, contents and executable bits; they are sorted by name (a folder
before what it holds), owned by root (uid and gid 0), and dated EPOCH (seconds since 1970, UTC).
Folders are mode 755, executables 755, other files 644. The gzip stream carries no file name and
no time; a ZIP entry carries its time as the DOS date in UTC and no extra field. An archive that
holds anything but plain files and folders is refused.
"""

import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def mode_of(is_dir, mode):
    return 0o755 if is_dir or mode & 0o111 else 0o644


def normalize_tar(path, epoch):
    out = io.BytesIO()
    with tarfile.open(path, "r:gz") as src:
        members = sorted(src.getmembers(), key=lambda m: m.name.rstrip("/"))
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as gz:
            with tarfile.open(fileobj=gz, mode="w", format=tarfile.GNU_FORMAT) as dst:
                for m in members:
                    if not (m.isfile() or m.isdir()):
                        sys.exit(f"{path}: {m.name} is neither a file nor a folder")
                    info = tarfile.TarInfo(m.name.rstrip("/"))
                    info.type = m.type
                    info.mode = mode_of(m.isdir(), m.mode)
                    info.mtime = epoch
                    info.uid = info.gid = 0
                    info.uname = info.gname = "root"
                    data = None
                    if m.isfile():
                        info.size = m.size
                        data = src.extractfile(m)
                    dst.addfile(info, data)
    return out.getvalue()


def normalize_zip(path, epoch):
    out = io.BytesIO()
    when = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(path) as src:
        infos = sorted(src.infolist(), key=lambda i: i.filename.rstrip("/"))
        with zipfile.ZipFile(out, "w") as dst:
            for i in infos:
                is_dir = i.is_dir()
                kind = (i.external_attr >> 16) & 0o170000
                if kind not in (0, 0o040000 if is_dir else 0o100000):
                    sys.exit(f"{path}: {i.filename} is neither a file nor a folder")
                info = zipfile.ZipInfo(i.filename, date_time=when)
                info.create_system = 3  # Unix, so that the modes below are read
                mode = mode_of(is_dir, (i.external_attr >> 16) & 0o777)
                info.external_attr = ((0o040000 if is_dir else 0o100000) | mode) << 16
                if is_dir:
                    info.external_attr |= 0x10  # the MS-DOS folder attribute
                    dst.writestr(info, b"")
                else:
                    info.compress_type = zipfile.ZIP_DEFLATED
                    dst.writestr(info, src.read(i), compresslevel=9)
    return out.getvalue()


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.exit("usage: normalize-archive.py ARCHIVE EPOCH")
    path, epoch = sys.argv[1], int(sys.argv[2])
    if path.endswith(".tar.gz"):
        data = normalize_tar(path, epoch)
    elif path.endswith(".zip"):
        data = normalize_zip(path, epoch)
    else:
        sys.exit(f"{path}: neither a .tar.gz nor a .zip")
    temp = path + ".normalized"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


if __name__ == "__main__":
    main()
