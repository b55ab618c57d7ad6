#!/usr/bin/env python3
"""Writes a generated library into a data folder for the page benchmark.

Usage: make_page_library.py <data folder> [books] [files-per-book] [big-book-files] [sample.mp3]

Defaults: 5,000 books of 20 files each, with one chapter per file, in the
form library.json holds them (the `library` reply is made from it). 3,000
books sit in 1,000 series of three, 2,000 in none; 400 authors; titles are
made of common words, so searches match some books and not others. No
library folder is listed, so no rescan replaces the library; 300 books have
a listening place, so the continue-listening shelf is full. The files do not
exist: every cover comes back empty, as for a library without pictures.

With big-book-files above 0, one more book follows the others, outside any
series, with that many files and one chapter per file. With a sample MP3,
the last five of the generated books are playable: their files are copies of
the sample in the data folder's downloaded-books folder (which the program serves),
and they have no listening place, so PLAY starts at their first file.
"""
import json
import os
import random
import shutil
import sys

ADJECTIVES = ("Silver Hidden Broken Quiet Burning Frozen Golden Crimson Silent Wandering Northern Lost Endless "
              "Hollow Bright Distant Iron Velvet Shattered Restless Ancient Secret Final Forgotten Emerald").split()
NOUNS = ("Lantern Harbour Kingdom River Garden Tower Forest Empire Mirror Crown Island Shadow Voyage Citadel "
         "Orchard Bridge Compass Winter Summer Lighthouse Library Machine Storm Mountain Letter").split()
FIRST = "Ann Bo Cy Dana Eli Fay Gus Hana Ivo Jun Kai Lea Milo Nia Omar Pia Quin Rosa Sam Tove".split()
LAST = ("Lee Park Quillfeather Moreau Okafor Lindqvist Tanaka Rossi Novak Haddad Brennan Sørensen Álvarez "
        "Nakamura Kowalski Dubois Fischer Costa Ivanova Murphy").split()


PLAYABLE = 5


def make_book(rng, title, author, series, order, book_dir, per_book):
    files, chapters, start = [], [], 0.0
    for f in range(per_book):
        rel = "CD%d/%02d - Chapter %d.mp3" % (f // 10 + 1, f + 1, f + 1)
        dur = round(rng.uniform(600.0, 2400.0), 3)
        files.append({"path": book_dir + "/" + rel, "rel": rel, "dur": dur, "size": int(dur * 16000),
                      "start": round(start, 3)})
        chapters.append({"t": round(start, 3), "title": "Chapter %d" % (f + 1), "file": f, "auto": False})
        start += dur
    return {"id": book_dir, "title": title, "author": author, "series": series, "order": order,
            "dir": book_dir, "files": files, "chapters": chapters, "dur": round(start, 3),
            "cover": book_dir + "/cover.jpg", "cover_file": files[0]["path"] if files else "",
            "hidden_copies": 0, "sabp": []}


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    per_book = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    big_files = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    sample = sys.argv[5] if len(sys.argv) > 5 else ""
    rng = random.Random(1)
    authors = ["%s %s" % (rng.choice(FIRST), rng.choice(LAST)) for _ in range(400)]
    books = []
    for i in range(count):
        author = authors[i % len(authors)]
        in_series = i < 3000
        series = "The %s %s Cycle" % (ADJECTIVES[(i // 3) % len(ADJECTIVES)], NOUNS[(i // 75) % len(NOUNS)]) \
            if in_series else ""
        if in_series:
            series += " %d" % (i // 3)
        title = "The %s %s %d" % (rng.choice(ADJECTIVES), rng.choice(NOUNS), i)
        top = "/home/reader/Audiobooks/%s" % author
        if sample and i >= count - PLAYABLE:
            top = os.path.join(folder, "pcbooks", "play")
        book_dir = "%s/%s/%s" % (top, series, title) if series else "%s/%s" % (top, title)
        books.append(make_book(rng, title, author, series, str(i % 3 + 1) if series else "", book_dir, per_book))
    if big_files > 0:
        author = authors[0]
        book_dir = "/home/reader/Audiobooks/%s/The Long Book" % author
        books.append(make_book(rng, "The Long Book", author, "", "", book_dir, big_files))
    progress = {}
    for i in range(0, count - (PLAYABLE if sample else 0), max(1, count // 300)):
        b = books[i]
        progress[b["id"]] = {"rel": b["files"][3]["rel"], "t": 120.5, "speed": 1, "fin": i % 7 == 0,
                             "at": 1_700_000_000_000 + i, "marks": [], "src": ""}
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "library.json"), "w") as f:
        json.dump(books, f, ensure_ascii=False, separators=(",", ":"))
    with open(os.path.join(folder, "progress.json"), "w") as f:
        json.dump(dict(sorted(progress.items())), f, ensure_ascii=False, separators=(",", ":"))
    with open(os.path.join(folder, "settings.json"), "w") as f:
        json.dump({"roots": [], "sabp_done": []}, f)
    if sample:
        for book in books[count - PLAYABLE:count]:
            for file in book["files"]:
                os.makedirs(os.path.dirname(file["path"]), exist_ok=True)
                shutil.copyfile(sample, file["path"])


if __name__ == "__main__":
    main()
