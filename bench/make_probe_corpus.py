#!/usr/bin/env python3
"""Writes the generated corpus of the probe benchmark.

Usage: make_probe_corpus.py <folder> [files-per-kind] [long-files-per-format]

One sub-folder per file kind, 340 files each by default (2,040 in all),
plus two 10-hour MP3 files and two 10-hour M4B files:

  mp3_v23_apic_xing   VBR with a Xing header, ID3v2.3, cover, 5 CHAP frames
  mp3_v24_info        CBR with an Info header, ID3v2.4, no cover
  mp3_v23_plain       CBR without Xing/Info, ID3v2.3, no cover
  mp3_v24_apic_plain  CBR without Xing/Info, ID3v2.4, cover
  m4b_front           AAC, moov in front, 30 to 100 chapters, cover
  m4b_back            AAC, moov behind the audio, 30 to 100 chapters, cover
  long_mp3            10 hours, CBR 32 kbit/s with an Info header, 100 CHAP
  long_m4b            10 hours, AAC 32 kbit/s, 100 chapters, moov in front
                      and behind

Audio comes from sox (or ffmpeg's own generator), encodes and chapter
tracks from ffmpeg, tags and covers from python3-mutagen. Nothing is
copied from elsewhere.
"""
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys

from mutagen.id3 import APIC, CHAP, ID3, TALB, TIT1, TIT2, TPE1, TPE2, TRCK, TXXX
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm

SHORT_SECONDS = 30


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ffmpeg(*args):
    run("ffmpeg", "-nostdin", "-y", "-v", "error", *args)


def make_sources(work):
    wav = os.path.join(work, "source.wav")
    if shutil.which("sox"):
        run("sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(SHORT_SECONDS), "sine", "150-900",
            "synth", str(SHORT_SECONDS), "pinknoise", "mix")
    else:
        ffmpeg("-f", "lavfi", "-i", f"sine=frequency=300:duration={SHORT_SECONDS}", "-ac", "2", wav)
    cover = os.path.join(work, "cover.jpg")
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=600x600", "-frames:v", "1", "-q:v", "4", cover)
    bases = {
        "vbr_xing.mp3": ["-c:a", "libmp3lame", "-q:a", "4"],
        "cbr_info.mp3": ["-c:a", "libmp3lame", "-b:a", "64k"],
        "cbr_plain.mp3": ["-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0"],
        "aac.m4a": ["-c:a", "aac", "-b:a", "64k"],
    }
    for name, args in bases.items():
        ffmpeg("-i", wav, "-map_metadata", "-1", "-id3v2_version", "0", *args, os.path.join(work, name))
    # 10 minutes of mono audio, repeated 60 times for the 10-hour files.
    ten = os.path.join(work, "ten.wav")
    if shutil.which("sox"):
        run("sox", "-n", "-r", "44100", "-c", "1", ten, "synth", "600", "sine", "200-700")
    else:
        ffmpeg("-f", "lavfi", "-i", "sine=frequency=300:duration=600", ten)
    ffmpeg("-i", ten, "-map_metadata", "-1", "-id3v2_version", "0", "-c:a", "libmp3lame", "-b:a", "32k",
           os.path.join(work, "ten.mp3"))
    ffmpeg("-i", ten, "-c:a", "aac", "-b:a", "32k", os.path.join(work, "ten.m4a"))
    return open(cover, "rb").read()


def chapters_file(path, count, seconds, title):
    with open(path, "w") as out:
        out.write(";FFMETADATA1\n")
        out.write(f"title={title}\nalbum=Probe Corpus\nartist=Reader\nalbum_artist=Author\n")
        out.write("grouping=The Ember Road, Book 3\ntrack=1\n")
        step = int(seconds * 1000 / count)
        for k in range(count):
            out.write(f"[CHAPTER]\nTIMEBASE=1/1000\nSTART={k * step}\nEND={(k + 1) * step}\n")
            out.write(f"title=Chapter {k + 1}: {title}\n")


def tag_mp3(path, version, cover, chapters, seconds, index):
    tags = ID3()
    tags.add(TIT2(encoding=3, text=[f"Track {index}"]))
    tags.add(TALB(encoding=3, text=["Probe Corpus"]))
    tags.add(TPE1(encoding=3, text=["Reader"]))
    tags.add(TPE2(encoding=3, text=["Author"]))
    tags.add(TRCK(encoding=3, text=[f"{index}/999"]))
    tags.add(TIT1(encoding=3, text=["The Ember Road, Book 3"]))
    tags.add(TXXX(encoding=3, desc="SERIES", text=["The Ember Road"]))
    step = int(seconds * 1000 / chapters)
    for k in range(chapters):
        tags.add(CHAP(element_id=f"ch{k}", start_time=k * step, end_time=(k + 1) * step,
                      sub_frames=[TIT2(encoding=3, text=[f"Chapter {k + 1}"])]))
    if cover is not None:
        tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="front", data=cover))
    tags.save(path, v2_version=version)


def make_mp3(work, folder, kind, index, cover):
    base, version, with_cover = {
        "mp3_v23_apic_xing": ("vbr_xing.mp3", 3, True),
        "mp3_v24_info": ("cbr_info.mp3", 4, False),
        "mp3_v23_plain": ("cbr_plain.mp3", 3, False),
        "mp3_v24_apic_plain": ("cbr_plain.mp3", 4, True),
    }[kind]
    path = os.path.join(folder, f"{index:04d}.mp3")
    shutil.copyfile(os.path.join(work, base), path)
    tag_mp3(path, version, cover if with_cover else None, 5, SHORT_SECONDS, index)


def tag_m4b(path, cover, index):
    tags = MP4(path)
    tags["\xa9mvn"] = ["The Ember Road"]
    tags["\xa9mvi"] = [3]
    tags["----:com.apple.iTunes:SERIES PART"] = [MP4FreeForm(b"3")]
    tags["trkn"] = [(index % 1000, 999)]
    tags["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    tags.save()


def make_m4b(work, folder, kind, index, cover, rng_seed):
    rng = random.Random(rng_seed)
    meta = os.path.join(folder, f"{index:04d}.txt")
    chapters_file(meta, rng.randint(30, 100), SHORT_SECONDS, f"Book {index}")
    path = os.path.join(folder, f"{index:04d}.m4b")
    flags = ["-movflags", "+faststart"] if kind == "m4b_front" else []
    ffmpeg("-i", os.path.join(work, "aac.m4a"), "-i", meta, "-map", "0:a", "-map_metadata", "1", "-map_chapters", "1",
           "-c", "copy", *flags, "-f", "ipod", path)
    os.remove(meta)
    tag_m4b(path, cover, index)


def make_long(work, root, long_count, cover):
    mp3_folder = os.path.join(root, "long_mp3")
    m4b_folder = os.path.join(root, "long_m4b")
    os.makedirs(mp3_folder, exist_ok=True)
    os.makedirs(m4b_folder, exist_ok=True)
    for name in ("ten.mp3", "ten.m4a"):
        with open(os.path.join(work, name + ".list"), "w") as out:
            out.write(f"file '{os.path.join(work, name)}'\n" * 60)
    hours = 36000
    for k in range(long_count):
        mp3 = os.path.join(mp3_folder, f"{k:04d}.mp3")
        ffmpeg("-f", "concat", "-safe", "0", "-i", os.path.join(work, "ten.mp3.list"), "-c", "copy", "-id3v2_version", "0",
               mp3)
        tag_mp3(mp3, 3 + k % 2, cover, 100, hours, k)
        meta = os.path.join(work, f"long{k}.txt")
        chapters_file(meta, 100, hours, f"Long {k}")
        flags = ["-movflags", "+faststart"] if k % 2 == 0 else []
        m4b = os.path.join(m4b_folder, f"{k:04d}.m4b")
        ffmpeg("-f", "concat", "-safe", "0", "-i", os.path.join(work, "ten.m4a.list"), "-i", meta, "-map", "0:a",
               "-map_metadata", "1", "-map_chapters", "1", "-c", "copy", *flags, "-f", "ipod", m4b)
        tag_m4b(m4b, cover, k)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    root = sys.argv[1]
    per_kind = int(sys.argv[2]) if len(sys.argv) > 2 else 340
    long_count = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    work = os.path.join(root, ".work")
    os.makedirs(work, exist_ok=True)
    cover = make_sources(work)
    kinds = ["mp3_v23_apic_xing", "mp3_v24_info", "mp3_v23_plain", "mp3_v24_apic_plain", "m4b_front", "m4b_back"]
    jobs = []
    # Two workers: the build machine is shared.
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for kind in kinds:
            folder = os.path.join(root, kind)
            os.makedirs(folder, exist_ok=True)
            for i in range(per_kind):
                if kind.startswith("mp3"):
                    jobs.append(pool.submit(make_mp3, work, folder, kind, i, cover))
                else:
                    jobs.append(pool.submit(make_m4b, work, folder, kind, i, cover, i * 7919 + len(kind)))
        jobs.append(pool.submit(make_long, work, root, long_count, cover))
        for job in jobs:
            job.result()
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
