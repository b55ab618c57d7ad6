#!/usr/bin/env python3
"""Writes a generated audiobook library for the scan benchmark.

Usage: make_scan_corpus.py <folder> [books] [files-per-book]

Defaults: 2,000 books of 20 MP3 files each (40,000 audio files), in 100
author folders, each book with a cover picture; every 50th book is split
into two disc folders and every 25th holds duplicate copies. The MP3 files
are small but real: an ID3v2.3 tag (title, album, artist, one chapter
frame) and a first frame with a Xing header, so the probe reads them the
way it reads real books.
"""
import os
import struct
import sys


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(fid, data):
    return fid.encode() + struct.pack(">I", len(data)) + b"\0\0" + data


def text(fid, value):
    return frame(fid, b"\x03" + value.encode())


def mp3(title, album, artist, frames):
    chap_title = text("TIT2", title + " start")
    chap = frame("CHAP", b"c0\0" + struct.pack(">IIII", 0, 1000, 0xFFFFFFFF, 0xFFFFFFFF) + chap_title)
    body = text("TIT2", title) + text("TALB", album) + text("TPE1", artist) + chap
    tag = b"ID3\x03\x00\x00" + synchsafe(len(body)) + body
    # MPEG-1 Layer III, 128 kbit/s, 48000 Hz: 384-byte frames.
    header = b"\xFF\xFB\x94\x00"
    xing = header + bytes(32) + b"Xing" + struct.pack(">II", 1, frames) + bytes(4)
    xing += bytes(384 - len(xing))
    audio = (header + bytes(380)) * 2
    return tag + xing + audio


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    books = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    per_book = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    cover = b"\xFF\xD8\xFF\xE0" + bytes(12000)
    count = 0
    for b in range(books):
        author = "Author %03d" % (b % 100)
        album = "Book %04d" % b
        book_dir = os.path.join(root, author, "%s - %s" % (author, album))
        discs = [book_dir]
        if b % 50 == 0:
            discs = [os.path.join(book_dir, "%s CD%d" % (album, d)) for d in (1, 2)]
        for d in discs:
            os.makedirs(d, exist_ok=True)
        with open(os.path.join(discs[0], "cover.jpg"), "wb") as f:
            f.write(cover)
        for i in range(per_book):
            folder = discs[i * len(discs) // per_book]
            data = mp3("Chapter %d" % (i + 1), album, author, 2500 + i)
            name = "%02d - Chapter %d.mp3" % (i + 1, i + 1)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            count += 1
            if b % 25 == 1 and i % 2 == 0:
                with open(os.path.join(folder, name[:-4] + " (1).mp3"), "wb") as f:
                    f.write(data)
                count += 1
    print("%d books, %d audio files in %s" % (books, count, root))


if __name__ == "__main__":
    main()
