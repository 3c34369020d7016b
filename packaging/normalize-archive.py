#!/usr/bin/env python3
"""Writes a .tar.gz, .zip or .deb again so that the same files always give the same bytes.

    normalize-archive.py ARCHIVE EPOCH

The entries of a .tar.gz or .zip keep their names, contents and executable bits; they are sorted
by name (a folder before what it holds), owned by root (uid and gid 0), and dated EPOCH (seconds
since 1970, UTC). Folders are mode 755, executables 755, other files 644. The gzip stream carries
no file name and no time; a ZIP entry carries its time as the DOS date in UTC and no extra field.
An archive that holds anything but plain files and folders is refused. A .deb keeps its members
as they are, only the headers of its ar archive are set to mode 644, owner 0 and time EPOCH: CPack
gives them the modes of its temporary files, which follow the builder's umask.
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


def normalize_deb(path, epoch):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"!<arch>\n"):
        sys.exit(f"{path}: not an ar archive")
    out = bytearray(data[:8])
    pos = 8
    while pos < len(data):
        header = data[pos:pos + 60]
        if len(header) != 60 or header[58:60] != b"`\n":
            sys.exit(f"{path}: a damaged ar header at byte {pos}")
        size = int(header[48:58])
        out += header[0:16] + b"%-12d%-6d%-6d%-8s" % (epoch, 0, 0, b"100644") + header[48:60]
        end = pos + 60 + size + size % 2  # a member of odd size is padded to an even one
        out += data[pos + 60:end]
        pos = end
    return bytes(out)


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.exit("usage: normalize-archive.py ARCHIVE EPOCH")
    path, epoch = sys.argv[1], int(sys.argv[2])
    if path.endswith(".tar.gz"):
        data = normalize_tar(path, epoch)
    elif path.endswith(".zip"):
        data = normalize_zip(path, epoch)
    elif path.endswith(".deb"):
        data = normalize_deb(path, epoch)
    else:
        sys.exit(f"{path}: not a .tar.gz, .zip or .deb")
    temp = path + ".normalized"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


if __name__ == "__main__":
    main()
