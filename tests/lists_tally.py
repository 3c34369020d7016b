#!/usr/bin/env python3
"""Tallies how a build of the tool reads the lists of tests/data/lists, by what their writers meant
(tests/data/lists/meant.txt):

    tests/lists_tally.py TOOL [-v]

Each list is run as todelete.txt beside a pair (meant.txt says which), and put in one of:
  quiet       read as meant, and nothing warned (readings said, such as a range's, may be)
  warned-ok   read as meant, warned only on lines that call for it
  false-alarm read as meant, but a line that is right drew a warning
  warned      not read as meant, and warned on the lines (or the list) that call for it
  silent      not read as meant, and a line that goes wrong is not warned of
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data', 'lists')
SHARED_MAP = [0x0FFA, 0x0FFB, 0x0FFC, 0x0FFD, 0x0FFE, 0x0FFF, 0x09C4, 0x0500, 0x0501, 0x0502,
              0x1234, 0x1235, 0x2015, 0x3001, 0x0E75, 0x0E76, 0x0E77, 0x0E78, 0x0E80, 0x0F00,
              0x0F05, 0x0B41, 0x01A2, 0x0FAC, 0x0BAD, 0xE750]
# What the tool says of a reading, for the user to check, rather than warns of.
SAID = re.compile(r'is read as \d+ IDs$|IDs are read from "|^the IDs are read |'
                  r'^from this line on, the list is read as UTF-16|": \d+ is its decimal$|'
                  r'^the numbers that begin the lines|^the list\'s IDs are read as decimal numbers')


def write_pair(folder, items):
    index, data = b'', b''
    for item in items:
        index += struct.pack('<iii', len(data), 7, 0)
        data += struct.pack('<HBBbH', item, 0, 0, 0, 0)
    with open(os.path.join(folder, 'staidx0.mul'), 'wb') as f:
        f.write(index)
    with open(os.path.join(folder, 'statics0.mul'), 'wb') as f:
        f.write(data)


def ids_of(text):
    if text.strip() == '?':
        return set()
    out = set()
    for word in text.split():
        a, _, b = word.partition('-')
        out.update(range(int(a, 16), int(b or a, 16) + 1))
    return out


def run(tool, name, items):
    with tempfile.TemporaryDirectory() as folder:
        write_pair(folder, items)
        shutil.copy(os.path.join(HERE, name), os.path.join(folder, 'todelete.txt'))
        r = subprocess.run([tool], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=60)
        with open(os.path.join(folder, 'statics0_n.mul'), 'rb') as f:
            data = f.read()
        kept = {struct.unpack_from('<H', data, i)[0] for i in range(0, len(data), 7)}
        return set(items) - kept, r.stderr.decode('utf-8', 'replace')


def main():
    tool = os.path.abspath(sys.argv[1])
    verbose = '-v' in sys.argv
    tally = {k: [] for k in ('quiet', 'warned-ok', 'false-alarm', 'warned', 'silent')}
    for row in open(os.path.join(HERE, 'meant.txt'), encoding='utf-8'):
        if row.startswith('#') or not row.strip():
            continue
        name, kind, meant, right = [c.strip() for c in row.split('|')]
        items = SHARED_MAP if kind == '26' else list(range(0x4000))
        deleted, err = run(tool, name, items)
        meant_ids = ids_of(meant) & set(items)
        right_lines = set(right.split())
        warned = set()
        for line in err.splitlines():
            m = re.match(r'statics-clean: todelete\.txt(?::(\d+))?: (.*)$', line)
            if not m or SAID.search(m.group(2)) or re.match(r'\d+ IDs? read; ', m.group(2)):
                continue
            if re.match(r'\d+ more ', m.group(2)):
                continue
            warned.add(m.group(1) or 'list')
        if deleted == meant_ids:
            kind = ('quiet' if not warned else 'warned-ok' if warned <= right_lines
                    else 'false-alarm')
        else:
            kind = 'warned' if warned and right_lines <= warned else 'silent'
        tally[kind].append(name)
        if verbose:
            print('%-12s %s' % (kind, name))
            for line in err.splitlines():
                print('    ' + line)
    for kind, names in tally.items():
        print('%-12s %2d  %s' % (kind, len(names), ' '.join(names)))


if __name__ == '__main__':
    main()
