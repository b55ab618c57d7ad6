#!/usr/bin/env python3
"""Writes a generated audiobook library for the scan benchmark.

Usage: make_scan_corpus.py <folder> [uniform [books [files-per-book]]]
       make_scan_corpus.py <folder> varied [books]

uniform (the default): 2,000 books of 20 MP3 files each (40,000 audio files)
in 100 author folders, each book with a cover picture; every 50th book is
split into two disc folders and every 25th holds duplicate copies. Every
file is the same small kind: an ID3v2.3 tag (title, album, artist, one
chapter frame) and a first frame with a Xing header.

varied: a library shaped the way people keep theirs. 2,000 books under
about 300 authors, a third of them in series folders (Author/Series/Book),
some split into disc folders ("CD1", "Disc 2", "Part 3"); twelve kinds of
file, one per book (below); from one to about 60 files per book, M4B books
in one to three large files with up to 100 chapters each; long names with
accents, dashes and brackets; covers, text files and duplicate copies here
and there. About 37,000 audio files in 3,400 folders.

Kinds (every file small but real, read by the probe as it reads real books):
  mp3_v23_xing      ID3v2.3 title/album/artist/track, Xing (VBR) frame count
  mp3_v24_info      ID3v2.4, Info (CBR) frame count
  mp3_v23_plain     ID3v2.3, no Xing/Info: duration from size and bit rate
  mp3_v24_vbri      ID3v2.4, VBRI header
  mp3_v23_apic      ID3v2.3 with a JPEG cover (APIC), Xing
  mp3_v24_chapters  ID3v2.4 with CTOC and up to 100 CHAP frames, Info
  mp3_bare          no tag at all, Xing
  mp3_v23_series    ID3v2.3 with grouping and series/part (TXXX), Xing
  m4b_track_front   moov in front, chapter text track (up to 100), tags
  m4b_nero_back     moov behind the audio, Nero chapter list (chpl), tags
  m4a_tags          .m4a, moov behind, tags only, no chapters
  m4b_cover_series  cover (covr), series and part items, chapter track
The corpus is the same on every run (fixed random seed).
"""
import os
import random
import struct
import sys

# ---------------------------------------------------------------- MP3


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3_frame(fid, data, version=3):
    size = synchsafe(len(data)) if version == 4 else struct.pack(">I", len(data))
    return fid.encode() + size + b"\0\0" + data


def id3_text(fid, value, version=3):
    # UTF-8 (3) in v2.4; UTF-16 with BOM (1) in v2.3, as common taggers write.
    if version == 4:
        return id3_frame(fid, b"\x03" + value.encode(), 4)
    return id3_frame(fid, b"\x01" + value.encode("utf-16"), 3)


def id3_txxx(desc, value, version=3):
    return id3_frame("TXXX", b"\x03" + desc.encode() + b"\0" + value.encode(), version)


def id3_tag(frames, version=3):
    body = b"".join(frames)
    return b"ID3" + bytes([version, 0, 0]) + synchsafe(len(body)) + body


def chap_frames(titles, step_ms, version):
    frames = []
    ids = []
    for i, title in enumerate(titles):
        eid = b"ch%d\0" % i
        ids.append(eid)
        times = struct.pack(">IIII", i * step_ms, (i + 1) * step_ms, 0xFFFFFFFF, 0xFFFFFFFF)
        frames.append(id3_frame("CHAP", eid + times + id3_text("TIT2", title, version), version))
    if version == 4:
        toc = b"toc\0" + bytes([0x03, len(ids)]) + b"".join(ids)
        frames.insert(0, id3_frame("CTOC", toc, version))
    return frames


# MPEG-1 Layer III, 128 kbit/s, 48000 Hz: 384-byte frames of 1152 samples.
MPEG_HEADER = b"\xFF\xFB\x94\x00"
FRAME_BYTES = 384


def mpeg_audio(frames, header):
    """A first frame carrying `header` ("Xing", "Info", "VBRI" or None), then
    two plain frames."""
    first = MPEG_HEADER + bytes(32)
    if header in ("Xing", "Info"):
        first += header.encode() + struct.pack(">II", 1, frames) + bytes(4)
    elif header == "VBRI":
        first += b"VBRI" + struct.pack(">HHHII", 1, 0, 75, 0, frames)
    first += bytes(FRAME_BYTES - len(first))
    return first + (MPEG_HEADER + bytes(FRAME_BYTES - 4)) * 2


JPEG = b"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00" + bytes(3000) + b"\xFF\xD9"


def mp3_file(kind, f, rng):
    frames = rng.randint(2000, 200000)  # 48 s to 80 min
    v = 4 if "v24" in kind else 3
    tags = [id3_text("TIT2", f["title"], v), id3_text("TALB", f["album"], v),
            id3_text("TPE1", f["artist"], v), id3_text("TRCK", "%d/%d" % (f["track"], f["tracks"]), v)]
    header = "Xing"
    if kind == "mp3_v24_info":
        header = "Info"
    elif kind == "mp3_v23_plain":
        header = None
    elif kind == "mp3_v24_vbri":
        header = "VBRI"
    elif kind == "mp3_v23_apic":
        tags.append(id3_frame("APIC", b"\x00image/jpeg\x00\x03\x00" + JPEG, v))
    elif kind == "mp3_v24_chapters":
        header = "Info"
        n = rng.randint(20, 100)
        titles = ["%s, chapter %d" % (f["album"][:40], i + 1) for i in range(n)]
        tags += chap_frames(titles, frames * 24 // n, v)
    elif kind == "mp3_v23_series":
        tags += [id3_text("TIT1", f["series"] or f["album"], v), id3_txxx("SERIES", f["series"], v),
                 id3_txxx("PART", f["part"], v)]
    tag = b"" if kind == "mp3_bare" else id3_tag(tags, v)
    return tag + mpeg_audio(frames, header)


# ---------------------------------------------------------------- MP4


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def full_box(kind, version, flags, payload):
    return box(kind, bytes([version]) + flags.to_bytes(3, "big") + payload)


def mvhd(timescale, duration):
    return full_box(b"mvhd", 0, 0, struct.pack(">IIII", 0, 0, timescale, duration)
                    + struct.pack(">I", 0x00010000) + bytes(76) + struct.pack(">I", 3))


def tkhd(track_id):
    return full_box(b"tkhd", 0, 1, struct.pack(">IIIII", 0, 0, track_id, 0, 0) + bytes(60))


def mdhd(timescale, duration):
    return full_box(b"mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, timescale, duration, 0x55C4, 0))


def item(kind, payload, data_type=1):
    return box(kind, box(b"data", struct.pack(">II", data_type, 0) + payload))


def freeform(name, value):
    return box(b"----", full_box(b"mean", 0, 0, b"com.apple.iTunes") + full_box(b"name", 0, 0, name.encode())
               + box(b"data", struct.pack(">II", 1, 0) + value.encode()))


def chapter_track(titles, deltas, samples_offset):
    sizes = [2 + len(t.encode()) for t in titles]
    stts = full_box(b"stts", 0, 0, struct.pack(">I", len(deltas))
                    + b"".join(struct.pack(">II", 1, d) for d in deltas))
    stsc = full_box(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, len(titles), 1))
    stsz = full_box(b"stsz", 0, 0, struct.pack(">II", 0, len(sizes)) + b"".join(struct.pack(">I", s) for s in sizes))
    stco = full_box(b"stco", 0, 0, struct.pack(">II", 1, samples_offset))
    stbl = box(b"stbl", full_box(b"stsd", 0, 0, struct.pack(">I", 0)) + stts + stsc + stsz + stco)
    return box(b"trak", tkhd(2) + box(b"mdia", mdhd(1000, 0) + box(b"minf", stbl)))


def mp4_file(kind, f, rng):
    seconds = rng.randint(3600, 40000)
    titles, nero = [], []
    if kind in ("m4b_track_front", "m4b_nero_back", "m4b_cover_series"):
        n = rng.randint(10, 100)
        step = seconds // n
        titles = ["Chapter %d: %s" % (i + 1, f["album"][:30]) for i in range(n)]
        if kind == "m4b_nero_back":
            nero, titles = titles, []
    ilst = (box(b"\xa9nam", box(b"data", struct.pack(">II", 1, 0) + f["title"].encode()))
            + box(b"\xa9alb", box(b"data", struct.pack(">II", 1, 0) + f["album"].encode()))
            + box(b"\xa9ART", box(b"data", struct.pack(">II", 1, 0) + f["artist"].encode()))
            + item(b"trkn", struct.pack(">HHHH", 0, f["track"], f["tracks"], 0), 0))
    if kind == "m4b_cover_series":
        ilst += item(b"covr", JPEG, 13)
        ilst += box(b"\xa9mvn", box(b"data", struct.pack(">II", 1, 0) + (f["series"] or f["album"]).encode()))
        ilst += freeform("PART", f["part"] or "1")
    samples = b"".join(struct.pack(">H", len(t.encode())) + t.encode() for t in titles)
    audio = samples + bytes(rng.randint(2000, 6000))
    ftyp = box(b"ftyp", b"M4B " + bytes(4) + b"M4B isommp42")

    def moov(samples_offset):
        body = mvhd(1000, seconds * 1000)
        if titles:
            body += box(b"trak", tkhd(1) + box(b"tref", box(b"chap", struct.pack(">I", 2))))
            body += chapter_track(titles, [step * 1000] * len(titles), samples_offset)
        udta = b""
        if nero:
            chpl = struct.pack(">IB", 0, len(nero)) + b"".join(
                struct.pack(">Q", i * step * 10_000_000) + bytes([len(t.encode()[:255])]) + t.encode()[:255]
                for i, t in enumerate(nero))
            udta += full_box(b"chpl", 1, 0, chpl)
        hdlr = full_box(b"hdlr", 0, 0, struct.pack(">I", 0) + b"mdirappl" + bytes(9))
        udta += full_box(b"meta", 0, 0, hdlr + box(b"ilst", ilst))
        return box(b"moov", body + box(b"udta", udta))

    if kind == "m4b_track_front":
        offset = len(ftyp) + len(moov(0)) + 8
        return ftyp + moov(offset) + box(b"mdat", audio)
    return ftyp + box(b"mdat", audio) + moov(len(ftyp) + 8)


# ---------------------------------------------------------------- shape

KINDS = ["mp3_v23_xing", "mp3_v24_info", "mp3_v23_plain", "mp3_v24_vbri", "mp3_v23_apic",
         "mp3_v24_chapters", "mp3_bare", "mp3_v23_series", "m4b_track_front", "m4b_nero_back",
         "m4a_tags", "m4b_cover_series"]
# How often each kind is picked for a book: MP3 books dominate, as they do
# in the libraries people rip from discs.
WEIGHTS = [18, 14, 8, 6, 10, 3, 6, 10, 9, 6, 4, 6]

FIRST = ["Anna", "Jürgen", "Mary", "Olaf", "Chloé", "Tomás", "Ingrid", "Pádraig", "Ada", "Kenji", "Søren",
         "Zoë", "Marguerite", "Jean-Luc", "Ewa", "Björn", "Ramón", "Ines", "Hannah", "Ludmila"]
LAST = ["Ashcombe", "Brennan", "Castellanos-Ruiz", "Dąbrowski", "Eriksen", "Fairweather", "Gallagher",
        "Hohenstein", "Iwasaki", "Józsefné Kovács", "Kerrigan", "Lindqvist", "MacAllister", "Nakamura",
        "O'Donoghue", "Petrović", "Quaresma", "Rautenberg", "Szymańska", "Thorvaldsen", "Underhill",
        "Villeneuve", "Whitcombe", "Yevtushenko", "Zuckermann"]
WORDS = ["Shadow", "River", "Winter", "Glass", "Kingdom", "Letters", "Silent", "Harbour", "Crown", "Garden",
         "Lantern", "Iron", "Northern", "Memory", "Salt", "Orchard", "Tide", "Ember", "Atlas", "Meridian",
         "Ashes", "Sparrow", "Labyrinth", "Café", "Ørsted", "Hollow", "Wolves", "Quiet", "Distant", "Inheritance"]


def title(rng, lo, hi):
    words = [rng.choice(WORDS) for _ in range(rng.randint(lo, hi))]
    t = "The " + " ".join(words) if rng.random() < 0.3 else " ".join(words)
    if rng.random() < 0.15:
        t += ": A Novel of the %s %s" % (rng.choice(WORDS), rng.choice(WORDS))
    return t


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def varied(root, books):
    rng = random.Random(12)
    authors = ["%s %s" % (rng.choice(FIRST), rng.choice(LAST)) for _ in range(books * 3 // 20)]
    authors = sorted(set(authors))
    counts = {"books": 0, "audio": 0}
    series_of = {}
    for b in range(books):
        author = rng.choice(authors)
        kind = rng.choices(KINDS, WEIGHTS)[0]
        book_title = title(rng, 1, 5)
        series, part = "", ""
        author_dir = os.path.join(root, author)
        if rng.random() < 0.35:
            # Authors keep a few series each; books pile up inside them.
            names = series_of.setdefault(author, [])
            if not names or (len(names) < 3 and rng.random() < 0.3):
                names.append(title(rng, 1, 3) + (" Saga" if rng.random() < 0.3 else ""))
            series = rng.choice(names)
            part = str(rng.randint(1, 14))
            name = "%s %s - %s" % (series, part.zfill(2), book_title)
            book_dir = os.path.join(author_dir, series, name)
        else:
            style = rng.random()
            if style < 0.4:
                name = "%s - %s" % (author, book_title)
            elif style < 0.7:
                name = "%s (%d) [%s]" % (book_title, rng.randint(1950, 2024), rng.choice(["Unabridged", "64k", "Full Cast"]))
            else:
                name = book_title
            book_dir = os.path.join(author_dir, name)
        if os.path.exists(book_dir):
            book_dir += " (%d)" % b
        mp4 = kind.startswith("m4")
        if mp4 or kind == "mp3_v24_chapters":
            n_files = rng.choice([1, 1, 1, 1, 2, 3])
        else:
            n_files = max(3, min(90, int(rng.lognormvariate(3.1, 0.55))))
        discs = [book_dir]
        if not mp4 and n_files >= 12 and rng.random() < 0.17:
            label = rng.choice(["CD%d", "Disc %d", "CD %02d", "Part %d"])
            discs = [os.path.join(book_dir, label % (d + 1)) for d in range(rng.randint(2, 6))]
        for d in discs:
            os.makedirs(d, exist_ok=True)
        if rng.random() < 0.6:
            write(os.path.join(book_dir, rng.choice(["cover.jpg", "folder.jpg", "Cover.JPG"])), JPEG)
        if rng.random() < 0.2:
            write(os.path.join(book_dir, "info.txt"), b"Narrated by someone with a fine voice.\n")
        ext = ".m4a" if kind == "m4a_tags" else ".m4b" if mp4 else ".mp3"
        # One way of naming the files per book, as a ripper or a shop names them.
        namings = ["%(n)02d %(title)s", "%(author)s - %(title)s - Chapter %(n)03d", "Track %(n)02d",
                   "%(n)03d - %(title)s (Unabridged)"]
        if series:
            namings.append("%(series)s %(part)s - %(title)s - Part %(n)03d")
        naming = rng.choice(namings)
        for i in range(n_files):
            folder = discs[i * len(discs) // n_files]
            f = {"title": "%s - %s %d" % (book_title, "Track", i + 1), "album": book_title, "artist": author,
                 "track": i + 1, "tracks": n_files, "series": series, "part": part}
            data = mp4_file(kind, f, rng) if mp4 else mp3_file(kind, f, rng)
            fname = naming % {"n": i + 1, "title": book_title, "author": author, "series": series,
                              "part": part} + ext
            write(os.path.join(folder, fname), data)
            counts["audio"] += 1
            if b % 40 == 7 and i % 3 == 0:
                write(os.path.join(folder, fname[:-4] + " (1)" + ext), data)
                counts["audio"] += 1
        counts["books"] += 1
    folders = sum(len(dirs) for _, dirs, _ in os.walk(root))
    print("%d books, %d audio files, %d folders in %s" % (counts["books"], counts["audio"], folders, root))


def uniform(root, books, per_book):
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
        write(os.path.join(discs[0], "cover.jpg"), cover)
        for i in range(per_book):
            folder = discs[i * len(discs) // per_book]
            chapter = "Chapter %d" % (i + 1)
            tags = [id3_frame("TIT2", b"\x03" + chapter.encode()), id3_frame("TALB", b"\x03" + album.encode()),
                    id3_frame("TPE1", b"\x03" + author.encode())]
            chap = id3_frame("CHAP", b"c0\0" + struct.pack(">IIII", 0, 1000, 0xFFFFFFFF, 0xFFFFFFFF)
                             + id3_frame("TIT2", b"\x03" + (chapter + " start").encode()))
            data = id3_tag(tags + [chap]) + mpeg_audio(2500 + i, "Xing")
            name = "%02d - Chapter %d.mp3" % (i + 1, i + 1)
            write(os.path.join(folder, name), data)
            count += 1
            if b % 25 == 1 and i % 2 == 0:
                write(os.path.join(folder, name[:-4] + " (1).mp3"), data)
                count += 1
    print("%d books, %d audio files in %s" % (books, count, root))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    shape = sys.argv[2] if len(sys.argv) > 2 else "uniform"
    numbers = [int(a) for a in sys.argv[3:]]
    if shape == "uniform":
        uniform(root, *(numbers + [2000, 20][len(numbers):]))
    elif shape == "varied":
        varied(root, *(numbers + [2000][len(numbers):]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
