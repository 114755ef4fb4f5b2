#!/usr/bin/python3
"""Repairs every damaged file of tests/data/repair/cases.tsv with the command line and proves,
with tools that share nothing with it, that each copy is what the healthy reference holds:

    check-repairs.py MPEGHEADER_CLI [--report FILE] [--outside CACHE_FILES]

Per case: `mpegheader-cli --repair --json --output-dir DIR FILE` (and `--dry-run`, which must
plan the same and write nothing); the plan's actions (code, and offset and length where the
table gives them) and the findings it leaves (notRepaired) against the table; the copy written
under the same name, alone in DIR, verified, with the table's verdict, the exit status 0 or 3
that verdict gives. Then the copy against the reference:

- its audio frames byte for byte, walked by ../data/stream/frames.py (the format's arithmetic);
  the info frame as the table's compare column says (README.md in ../data/repair);
- its tags byte for byte: ID3v2 before, APEv2, Lyrics3v2 and ID3v1 after;
- its duration and packet count from ffprobe, its length from mutagen;
- its decoded samples from ffmpeg (s16le) and, for Layer III, from lame --decode;
- what mp3val says: the same complaints as about the reference (mp3val takes a Lyrics3v2 tag
  for garbage, Layer II for unusual), each located by the walk (a tag, a frame, junk);
- where the reference has a LAME tag: the copy's tag CRC holds, its music CRC holds where the
  reference's does, its delay and padding are the reference's.

Then the copy against its original, as players play them (playback_problems, worse_problems):
FFmpeg and mpg123 decode at least the original's samples, less those they make of what is not
the original's audio (the packets FFmpeg reads where the arithmetic walk has no frame: junk, a
cut frame, an info frame that junk hid), untrimmed; gaplessly they cut no more than the copy's
LAME tag and their own delay of 529 samples say, and the tag's delay and padding are the
encoder's less the samples of the frames lost at the start and at the end (a concatenation's:
padding 0); mp3val makes no kind of complaint it did not make of the original, ffprobe reads its
packets and gives a duration as near the playing time as for the original, and so does mutagen.
The same for the files of ../data/repair that no plan is fixed for (UNFIXED: the repair may
refuse them) and, with --outside, for every file of ../outside's table in its cache that a
repair changes.

With --report, Markdown tables go to FILE: what mp3val and ffprobe said about each damaged file
and its copy, and the samples each decoder plays of each original and copy. Exits 0 when every
case passes, 1 when any fails, 77 (skipped) when ffmpeg, ffprobe, lame, mp3val, mpg123 or mutagen
is missing.
"""

import concurrent.futures
import csv
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "data")
CASES = os.path.join(DATA, "repair")
SCHEMA = os.path.join(os.path.dirname(os.path.dirname(HERE)), "data", "mpegheader-cli.schema.json")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(DATA, "stream"))
import frames  # noqa: E402

try:
    import mutagen.mp3
except ImportError:
    mutagen = None

TOOLS = ("ffmpeg", "ffprobe", "lame", "mp3val", "mpg123")
# The samples a decoder lets lie at the start of its output before its first sample of the
# stream: FFmpeg and mpg123 cut them where a LAME tag or a Xing count tells them to play gaplessly.
DECODER_DELAY = 529


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


# ---------------------------------------------------------------------------------------------
# The file as the arithmetic walk sees it.

class Layout:
    """Tags, info frame and audio frames of a file, by ../data/stream/frames.py."""

    def __init__(self, path):
        self.path = path
        self.data = read(path)
        r = frames.walk(self.data)
        self.walk = r
        first = r["frames"][0][0] if r["frames"] else len(self.data)
        self.before = [(kind, self.data[o:o + n]) for kind, o, n in r["tags"] if o < first]
        self.after = [(kind, self.data[o:o + n]) for kind, o, n in r["tags"] if o >= first]
        self.tag_ranges = r["tags"]
        self.audio = [self.data[o:o + n] for o, n, _ in r.get("audio", [])]
        self.audio_at = [o for o, _, _ in r.get("audio", [])]
        self.info = None
        if r.get("info"):
            o, n, h = r["frames"][0]
            self.info, self.info_at, self.info_header = self.data[o:o + n], o, h
        self.first = r["frames"][0][2] if r["frames"] else None
        self.start = first
        self.end = r["frames"][-1][0] + r["frames"][-1][1] if r["frames"] else first

    def stream(self):
        """The info frame and the audio frames, without tags: what ffprobe reads without its
        guesses about tags at the end."""
        return self.data[self.start:self.end]

    def what_is_at(self, offset):
        """The walk's name for the byte at `offset`, to compare mp3val's complaints by."""
        for kind, o, n in self.tag_ranges:
            if o <= offset < o + n:
                return ("at the %s tag" if offset == o else "inside the %s tag") % kind
        if self.info is not None and self.info_at <= offset < self.info_at + len(self.info):
            return "at the info frame" if offset == self.info_at else "inside the info frame"
        for i, o in enumerate(self.audio_at):
            if o <= offset < o + len(self.audio[i]):
                return ("at audio frame %d" if offset == o else "inside audio frame %d") % i
        if offset == self.end:
            return "at the end of the frames"
        return "at byte %d, neither tag nor frame" % offset


def xing_fields(frame):
    """The Xing/Info tag of an info frame and the LAME-style tag after it, at the offsets LAME
    and FFmpeg write them: 4 + side information bytes from the frame's start."""
    h = frames.header(frame, 0)
    x = 4 + frames.side_info(h)
    if frame[x:x + 4] not in (b"Xing", b"Info"):
        return None
    flags = struct.unpack(">I", frame[x + 4:x + 8])[0]
    f = dict(type=frame[x:x + 4], flags=flags, side_info=frame[4:x])
    pos = x + 8
    for bit, name, size in ((1, "frames", 4), (2, "bytes", 4), (4, "toc", 100), (8, "quality", 4)):
        if flags & bit:
            f[name + "_at"] = pos
            f[name] = frame[pos:pos + size] if name == "toc" else struct.unpack(">I", frame[pos:pos + 4])[0]
            pos += size
    f["lame_at"] = pos
    if pos + 36 <= len(frame):
        tag = frame[pos:pos + 36]
        f["encoder"] = tag[:9]
        f["delay"], f["padding"] = int.from_bytes(tag[21:24], "big") >> 12, int.from_bytes(tag[21:24], "big") & 0xFFF
        f["music_length"] = struct.unpack(">I", tag[28:32])[0]
        f["music_crc"] = struct.unpack(">H", tag[32:34])[0]
        f["tag_crc"] = struct.unpack(">H", tag[34:36])[0]
        # The tag's CRC-16/ARC covers every byte of the frame before it.
        f["tag_crc_ok"] = frames.crc16_arc(frame[:pos + 34]) == f["tag_crc"]
    return f


def has_lame_tag(f):
    return f is not None and f.get("encoder", b"")[:4] in (b"LAME", b"Lavc") and f["tag_crc_ok"]


def toc_problems(toc, starts, total):
    """Whether a table of contents points where the stream's frames are: entry i (in 256ths of
    the stream's bytes) must fall within a frame or so of the frame at i percent of the audio.
    LAME counts the audio frames' bytes only, others the info frame's too; both are accepted,
    as is LAME's lag of one frame. `starts`: the audio frames' offsets from the info frame's
    first byte; `total`: the stream's bytes. Checked against the TOC of every LAME and FFmpeg
    file of ../data/encoders and ../data/stream."""
    n = len(starts)
    with_info = starts + [total]
    audio_only = [s - starts[0] for s in with_info]
    problems = []
    if toc[0] != 0:
        problems.append("TOC entry 0 is %d, not 0" % toc[0])
    for i in range(1, 100):
        if toc[i] < toc[i - 1]:
            problems.append("TOC entry %d (%d) is less than the one before" % (i, toc[i]))
        k = i * n // 100
        lo_k, hi_k = max(k - 1, 0), min(k + 2, n)
        lo = min(256 * with_info[lo_k] // with_info[-1], 256 * audio_only[lo_k] // audio_only[-1]) - 1
        hi = max(-(-256 * with_info[hi_k] // with_info[-1]), -(-256 * audio_only[hi_k] // audio_only[-1])) + 1
        if not lo <= toc[i] <= min(hi, 255):
            problems.append("TOC entry %d is %d, not within %d..%d (frames %d to %d of %d)" %
                            (i, toc[i], lo, min(hi, 255), lo_k, hi_k, n))
    return problems


# ---------------------------------------------------------------------------------------------
# What the other tools read, one call per file (a reference serves several cases).

class Oracle:
    """What the tools read in a file: its walk, ffprobe and mp3val, and with `full` also
    ffprobe on its frames alone, mutagen and the decoders."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.cache = {}
        self.lock = threading.Lock()

    def of(self, path, full=True):
        key = (hashlib.sha256(read(path)).hexdigest(), full)
        with self.lock:
            if key not in self.cache:
                self.cache[key] = concurrent.futures.Future()
                mine = True
            else:
                mine = False
            future = self.cache[key]
        if mine:
            future.set_result(self.read(path, key[0], full))
        return future.result()

    def read(self, path, key, full):
        layout = Layout(path)
        out = dict(layout=layout, ffprobe=ffprobe(path), mp3val=mp3val(path, layout))
        if not full:
            return out
        bare = os.path.join(self.tmp, key + ".stream.mp3")
        with open(bare, "wb") as f:
            f.write(layout.stream())
        out["ffprobe_stream"] = ffprobe(bare)
        try:
            out["mutagen"] = mutagen.mp3.MP3(path).info.length
        except mutagen.MutagenError as e:
            out["mutagen"] = "mutagen: %s" % e
        out["pcm"] = decode_ffmpeg(path)
        out["pcm_untrimmed"] = decode_ffmpeg(path, "-flags2", "+skip_manual")
        out["mpg123"] = decode_mpg123(path)
        out["mpg123_untrimmed"] = decode_mpg123(path, "--no-gapless")
        out["packets_at"] = packet_offsets(path)
        out["lame_pcm"] = decode_lame(path, os.path.join(self.tmp, key + ".pcm")) \
            if layout.first and layout.first["layer"] == 3 else None
        return out


def ffprobe(path):
    p = run(["ffprobe", "-v", "warning", "-count_packets", "-show_format", "-show_streams", "-of", "json", path],
            text=True)
    info = json.loads(p.stdout or "{}")
    stream = (info.get("streams") or [{}])[0]
    return dict(format_duration=info.get("format", {}).get("duration"), duration=stream.get("duration"),
                codec=stream.get("codec_name"), rate=stream.get("sample_rate"), channels=stream.get("channels"),
                packets=stream.get("nb_read_packets"),
                warnings=" ".join(line.split("] ", 1)[-1] for line in p.stderr.splitlines()))


def decode_ffmpeg(path, *options):
    p = run(["ffmpeg", "-nostdin", "-v", "error", *options, "-i", path, "-f", "s16le", "-"])
    return p.stdout if p.returncode == 0 else None


def decode_mpg123(path, *options):
    """The samples per channel that mpg123 plays (mixed to mono, raw 16 bits)."""
    p = run(["mpg123", "-q", *options, "-m", "-s", path])
    return len(p.stdout) // 2


def packet_offsets(path):
    """Where each packet FFmpeg's demuxer reads begins: the frames it takes for audio."""
    p = run(["ffprobe", "-v", "error", "-show_entries", "packet=pos", "-of", "json", path], text=True)
    return [int(x["pos"]) for x in json.loads(p.stdout or "{}").get("packets", []) if "pos" in x]


def decode_lame(path, out):
    p = run(["lame", "--quiet", "--decode", "-t", path, out])
    return read(out) if p.returncode == 0 else None


MP3VAL_LINE = re.compile(r'^(WARNING|ERROR): "[^"]*"(?: \(offset 0x([0-9a-fA-F]+)\))?: (.*)$')


def mp3val(path, layout):
    """mp3val's complaints, each with what the walk has at its offset."""
    p = run(["mp3val", path], text=True, errors="replace")
    said = set()
    for line in p.stdout.splitlines():
        m = MP3VAL_LINE.match(line)
        if m:
            where = layout.what_is_at(int(m.group(2), 16)) if m.group(2) else None
            said.add((m.group(3), where))
    return said


def mp3val_text(said):
    return "; ".join("%s%s" % (msg, " (%s)" % where if where else "") for msg, where in sorted(said,
                     key=lambda s: (s[0], s[1] or ""))) or "nothing"


# ---------------------------------------------------------------------------------------------
# The manifest and the command line.

def read_cases():
    with open(os.path.join(CASES, "cases.tsv")) as f:
        lines = f.read().splitlines()
    names = lines[0].split("\t")
    return [dict(zip(names, line.split("\t"))) for line in lines[1:] if line]


def expected_actions(text):
    """"code@offset+length" items (offset and length optional)."""
    out = []
    for item in text.split() if text != "-" else []:
        m = re.fullmatch(r"([a-z-]+)(?:@(\d+)(?:\+(\d+))?)?", item)
        assert m, item
        out.append((m.group(1), int(m.group(2)) if m.group(2) else None, int(m.group(3)) if m.group(3) else None))
    return out


def plan_problems(case, repair):
    problems = []
    want = expected_actions(case["actions"])
    got = [(a.get("code"), a.get("offset"), a.get("length")) for a in repair.get("actions", [])]
    left = list(got)
    for code, offset, length in want:
        match = next((g for g in left if g[0] == code and offset in (None, g[1]) and length in (None, g[2])), None)
        if match is None:
            problems.append("no action %s%s%s in the plan" % (code, "" if offset is None else " at %d" % offset,
                                                            "" if length is None else " of %d bytes" % length))
        else:
            left.remove(match)
    for g in left:
        problems.append("an action not expected: %s at %s of %s bytes" % g)
    want_left = sorted(case["not_repaired"].split()) if case["not_repaired"] != "-" else []
    got_left = sorted(n.get("code") for n in repair.get("notRepaired", []))
    if want_left != got_left:
        problems.append("notRepaired %s, expected %s" % (got_left or "none", want_left or "none"))
    return problems


def run_repair(cli, path, out_dir=None):
    args = [cli, "--repair"] + (["--output-dir", out_dir] if out_dir else ["--dry-run"]) + ["--json", path]
    p = run(args, text=True, errors="replace")
    try:
        doc = json.loads(p.stdout)
    except ValueError:
        doc = None
    return p, doc


def schema_problems(doc):
    try:
        import jsonschema
    except ImportError:
        return []  # python3-jsonschema is what the CLI tests validate with; without it, this check is theirs
    with open(SCHEMA) as f:
        schema = json.load(f)
    try:
        jsonschema.validate(doc, schema)
    except jsonschema.ValidationError as e:
        return ["the JSON does not fit the schema: %s at %s" % (e.message, "/".join(map(str, e.absolute_path)))]
    return []


# ---------------------------------------------------------------------------------------------
# One case.

def check_case(cli, case, oracle, tmp):
    problems, record = [], dict(case=case["case"])
    damaged = os.path.join(CASES, case["damaged"])
    original = read(damaged)
    out_dir = os.path.join(tmp, "out", case["case"])
    os.makedirs(out_dir)
    name = os.path.basename(damaged)

    before = oracle.of(damaged)
    record["before"] = before
    verdict = case["verdict"]
    status = 3 if verdict == "errors" else 0

    dry, dry_doc = run_repair(cli, damaged)
    p, doc = run_repair(cli, damaged, out_dir)
    record["stderr"] = p.stderr.strip()
    if doc is None or not isinstance(doc, list) or len(doc) != 1 or "repair" not in doc[0]:
        return ["no JSON file object with \"repair\" (status %d): %s %s" % (p.returncode, p.stdout[:300],
                                                                           p.stderr[:300])], record
    obj, repair = doc[0], doc[0]["repair"]
    record["repair"] = repair
    problems += schema_problems(doc)
    problems += plan_problems(case, repair)
    if p.returncode != status:
        problems.append("exit status %d, expected %d (%s)" % (p.returncode, status, p.stderr.strip()[-200:]))
    if read(damaged) != original:
        problems.append("the damaged file itself changed")

    # A dry run writes nothing, so its status is that of the file as it is.
    if dry_doc is None or not isinstance(dry_doc, list) or len(dry_doc) != 1:
        problems.append("--dry-run: status %d, output %r" % (dry.returncode, dry.stdout[:200]))
    else:
        dry_repair = dry_doc[0].get("repair", {})
        as_it_is = dry_doc[0].get("check", {}).get("verdict")
        if dry.returncode != (3 if as_it_is == "errors" else 0):
            problems.append("--dry-run: status %d for a file whose verdict is %s" % (dry.returncode, as_it_is))
        for key in ("actions", "notRepaired"):
            if dry_repair.get(key) != repair.get(key):
                problems.append("--dry-run plans other %s: %s" % (key, dry_repair.get(key)))
        want = "dry-run" if dry_repair.get("actions") else "nothing-to-repair"
        if dry_repair.get("result") != want or dry_repair.get("written") is not None:
            problems.append("--dry-run: result %s, written %s" % (dry_repair.get("result"), dry_repair.get("written")))

    listing = sorted(os.listdir(out_dir))
    if case["compare"] == "-":
        if repair.get("written") is not None or listing or repair.get("result") != "nothing-to-repair":
            problems.append("result %s, written %s, folder %s: nothing was to be written" %
                            (repair.get("result"), repair.get("written"), listing))
        if obj.get("check", {}).get("verdict") != verdict:
            problems.append("verdict %s, expected %s" % (obj.get("check", {}).get("verdict"), verdict))
        return problems, record

    copy_path = os.path.join(out_dir, name)
    if listing != [name]:
        problems.append("the folder holds %s, not just %s" % (listing, name))
    if repair.get("written") is None or os.path.abspath(repair["written"]) != os.path.abspath(copy_path):
        problems.append("written is %s, not %s" % (repair.get("written"), copy_path))
    if repair.get("verified") is not True or repair.get("result") != "written":
        problems.append("result %s, verified %s: %s" % (repair.get("result"), repair.get("verified"),
                                                        repair.get("message")))
    if repair.get("backup") is not None:
        problems.append("a backup %s beside a copy in --output-dir" % repair.get("backup"))
    if repair.get("verdict") != verdict:
        problems.append("the copy's verdict is %s, expected %s" % (repair.get("verdict"), verdict))
    if not os.path.isfile(copy_path):
        problems.append("no copy at %s" % copy_path)
        return problems, record
    if os.stat(copy_path).st_mode & 0o7777 != os.stat(damaged).st_mode & 0o7777:
        problems.append("the copy's permission bits %o are not the original's %o" %
                        (os.stat(copy_path).st_mode & 0o7777, os.stat(damaged).st_mode & 0o7777))

    after = oracle.of(copy_path)
    record["after"] = after
    ref = oracle.of(os.path.join(CASES, case["reference"]))
    problems += compare(case["compare"], after, ref)
    problems += playback_problems(before, after, repair)
    problems += worse_problems(before, after, repair)
    return problems, record


def compare(kind, copy, ref):
    """The copy against the reference; `kind` is the table's compare column."""
    problems = []
    c, r = copy["layout"], ref["layout"]
    if kind == "file" and c.data != r.data:
        problems.append("the copy (%d bytes) is not the reference (%d bytes) byte for byte" % (len(c.data), len(r.data)))

    # Frames and tags, by the arithmetic walk.
    if c.walk["sync_losses"] or c.walk["truncated"]:
        problems.append("the copy's walk: sync losses %s, truncated %s" % (c.walk["sync_losses"], c.walk["truncated"]))
    if c.audio != r.audio:
        differ = [i for i, (a, b) in enumerate(zip(c.audio, r.audio)) if a != b]
        problems.append("audio frames differ: %d in the copy, %d in the reference, first different %s" %
                        (len(c.audio), len(r.audio), differ[:1]))
    for where, a, b in (("before", c.before, r.before), ("after", c.after, r.after)):
        if a != b:
            problems.append("tags %s the frames differ: %s against the reference's %s" %
                            (where, [(k, len(v)) for k, v in a], [(k, len(v)) for k, v in b]))
    problems += info_frame_problems(kind, c, r)

    # ffprobe, mutagen.
    fc, fr = copy["ffprobe"], ref["ffprobe"]
    for key in ("codec", "rate", "channels", "packets"):
        if fc[key] != fr[key]:
            problems.append("ffprobe %s: %s, the reference %s" % (key, fc[key], fr[key]))
    sc, sr = copy["ffprobe_stream"], ref["ffprobe_stream"]
    if (sc["duration"], sc["packets"]) != (sr["duration"], sr["packets"]):
        problems.append("ffprobe of the frames alone: %s s in %s packets, the reference %s s in %s" %
                        (sc["duration"], sc["packets"], sr["duration"], sr["packets"]))
    if kind != "added-info-frame":
        # ffprobe takes the Xing count only where the file's size, less the leading tags, is
        # within 1/16 of the Xing byte count: in these short files the trailing tags often tip it
        # into its bitrate estimate, the same for copy and reference.
        if (fc["format_duration"], fc["duration"]) != (fr["format_duration"], fr["duration"]):
            problems.append("ffprobe duration %s / %s s, the reference %s / %s s" %
                            (fc["format_duration"], fc["duration"], fr["format_duration"], fr["duration"]))
        if copy["mutagen"] != ref["mutagen"]:
            problems.append("mutagen length %r s, the reference %r s" % (copy["mutagen"], ref["mutagen"]))
    elif isinstance(copy["mutagen"], str) or isinstance(ref["mutagen"], str):
        problems.append("mutagen: %s, the reference %s" % (copy["mutagen"], ref["mutagen"]))
    else:
        # The reference's LAME tag makes mutagen (and the decoders) leave out the encoder delay
        # and padding; the added Xing frame has no LAME tag, so the copy lasts that much longer.
        rf = xing_fields(r.info)
        h = r.first
        want = (len(r.audio) * h["samples"] - rf["delay"] - rf["padding"]) / h["rate"]
        if abs(ref["mutagen"] - want) > 1e-9:
            problems.append("mutagen reads the reference as %r s, not %r" % (ref["mutagen"], want))
        if abs(copy["mutagen"] - len(c.audio) * h["samples"] / h["rate"]) > 1e-9:
            problems.append("mutagen length %r s, not the %d frames' %r s" %
                            (copy["mutagen"], len(c.audio), len(c.audio) * h["samples"] / h["rate"]))

    # Decoded samples.
    if copy["pcm"] is None or copy["lame_pcm"] is None and r.first["layer"] == 3:
        problems.append("a decoder failed on the copy")
    elif kind != "added-info-frame":
        if copy["pcm"] != ref["pcm"]:
            problems.append("ffmpeg decodes %d bytes of samples, the reference %d, not the same" %
                            (len(copy["pcm"]), len(ref["pcm"])))
        if copy["lame_pcm"] != ref["lame_pcm"]:
            problems.append("lame --decode gives other samples than for the reference")
    else:
        problems += trimmed_samples(copy, ref, xing_fields(r.info), r.first)

    problems += lame_tag_problems(kind, copy, ref)

    # mp3val: no complaint that it does not make about the reference.
    if copy["mp3val"] != ref["mp3val"]:
        problems.append("mp3val: %s; about the reference: %s" % (mp3val_text(copy["mp3val"]), mp3val_text(ref["mp3val"])))
    return problems


def trimmed_samples(copy, ref, rf, h):
    """Decoded samples where the reference has a LAME tag and the copy a bare Xing frame: decoded
    without gapless trimming (ffmpeg -flags2 +skip_manual) they are the same; by default ffmpeg
    cuts delay + 529 samples (the decoder's own delay) from the reference's start, and lame
    --decode cuts the delay from its start and padding - 529 from its end, more than it does from
    the copy's (529 at the start, what it always cuts)."""
    problems = []
    width = 2 * (1 if h["mode"] == 3 else 2)
    if copy["pcm_untrimmed"] != ref["pcm_untrimmed"]:
        problems.append("ffmpeg -flags2 +skip_manual decodes other samples than for the reference")
    skip = (rf["delay"] + 529) * width
    if copy["pcm"][skip:skip + len(ref["pcm"])] != ref["pcm"] or skip + len(ref["pcm"]) > len(copy["pcm"]):
        problems.append("ffmpeg: the reference's samples are not the copy's after %d samples" % (skip // width))
    if ref["lame_pcm"] is not None:
        skip, tail = rf["delay"] * width, (rf["padding"] - 529) * width
        if copy["lame_pcm"][skip:len(copy["lame_pcm"]) - tail] != ref["lame_pcm"]:
            problems.append("lame --decode: the reference's %d samples are not the copy's %d less %d at the start "
                            "and %d at the end" % (len(ref["lame_pcm"]) // width, len(copy["lame_pcm"]) // width,
                                                   skip // width, tail // width))
    return problems


def info_frame_problems(kind, c, r):
    problems = []
    if kind == "file":
        return problems
    if c.info is None:
        return ["the copy has no info frame"]
    cf, rf = xing_fields(c.info), xing_fields(r.info)
    if cf is None:
        return ["the copy's first frame has no Xing/Info tag"]
    starts = [o - c.info_at for o in c.audio_at]
    total = c.end - c.info_at
    if cf.get("frames") != len(c.audio) or cf.get("bytes") != total:
        problems.append("the copy's %s frame counts %s frames and %s bytes, not %d and %d" %
                        (cf["type"].decode(), cf.get("frames"), cf.get("bytes"), len(c.audio), total))
    if "toc" not in cf:
        problems.append("the copy's info frame has no table of contents")
    else:
        problems += toc_problems(list(cf["toc"]), starts, total)[:3]
    if kind == "info-frame":
        # Everything but the TOC and the tag's CRC (which covers the TOC) as in the reference:
        # header, side information, counts, quality, the LAME tag's fields.
        if len(c.info) != len(r.info):
            problems.append("the info frame is %d bytes, the reference's %d" % (len(c.info), len(r.info)))
        else:
            mask = set(range(cf["toc_at"], cf["toc_at"] + 100)) | {cf["lame_at"] + 34, cf["lame_at"] + 35}
            differ = [i for i in range(len(c.info)) if i not in mask and c.info[i] != r.info[i]]
            if differ:
                problems.append("the info frame differs from the reference's outside the TOC at bytes %s" % differ[:8])
    elif kind == "added-info-frame":
        h = c.info_header
        first_audio = frames.header(c.audio[0], 0)
        for key in ("version", "layer", "rate", "mode"):
            if h[key] != first_audio[key]:
                problems.append("the added frame's %s %s is not the stream's %s" % (key, h[key], first_audio[key]))
        if any(cf["side_info"]):
            problems.append("the added frame's side information is not empty: %s" % cf["side_info"].hex())
        if has_lame_tag(cf) or cf.get("encoder", b"")[:4] in (b"LAME", b"Lavc"):
            problems.append("the added frame has a LAME tag: %r" % cf.get("encoder"))
        if rf.get("frames") != cf.get("frames"):
            problems.append("the added frame counts %s frames, the reference's %s" % (cf.get("frames"), rf.get("frames")))
    return problems


def lame_tag_problems(kind, copy, ref):
    """Where the reference has a LAME tag (LAME's or FFmpeg's, the CRC by LAME's rule) and the
    copy keeps it: its CRC holds, its music CRC holds where the reference's does (a repair must
    not make a changed frame look as the encoder wrote it), delay and padding are kept."""
    c, r = copy["layout"], ref["layout"]
    rf = xing_fields(r.info) if r.info is not None else None
    if not has_lame_tag(rf) or kind == "added-info-frame":
        return []
    cf = xing_fields(c.info) if c.info is not None else None
    if cf is None or cf.get("encoder") != rf["encoder"]:
        return ["the copy has lost the LAME tag (%r)" % rf["encoder"]]
    problems = []
    if not cf["tag_crc_ok"]:
        problems.append("the copy's LAME tag CRC %04X does not match its frame" % cf["tag_crc"])
    music_ok = frames.crc16_arc(b"".join(c.audio)) == cf["music_crc"]
    ref_ok = frames.crc16_arc(b"".join(r.audio)) == rf["music_crc"]
    if music_ok != ref_ok:
        problems.append("the copy's music CRC %s, the reference's %s" % ("holds" if music_ok else "fails",
                                                                       "holds" if ref_ok else "fails"))
    if (cf["delay"], cf["padding"]) != (rf["delay"], rf["padding"]):
        problems.append("delay/padding %d/%d, the reference's %d/%d" % (cf["delay"], cf["padding"], rf["delay"],
                                                                       rf["padding"]))
    total = c.end - c.info_at
    if cf["music_length"] != total:
        problems.append("the LAME tag's music length %d, not the stream's %d bytes" % (cf["music_length"], total))
    return problems


# ---------------------------------------------------------------------------------------------
# The copy against its original, as players play them.

def sample_counts(o):
    """Samples per channel each decoder plays of a file: gapless as it plays it by default, and
    untrimmed (every frame it decodes, whole)."""
    first = o["layout"].first
    width = 2 * (1 if first is None or first["mode"] == 3 else 2)
    ff = lambda pcm: None if pcm is None else len(pcm) // width  # noqa: E731
    return {"ffmpeg": (ff(o["pcm"]), ff(o["pcm_untrimmed"])), "mpg123": (o["mpg123"], o["mpg123_untrimmed"])}


def junk_samples(original):
    """The samples FFmpeg makes of what is not the original's audio: the packets it reads that
    do not begin where the arithmetic walk (../data/stream/frames.py) has an audio frame: in the
    dropped bytes, the info frame where junk before it hid it, the tags that a cut frame ran into.
    A frame's samples each. The copy plays no less than the original less those."""
    lo = original["layout"]
    frames_at = set(lo.audio_at)
    taken = [p for p in original["packets_at"] if p not in frames_at]
    return len(taken) * (lo.first["samples"] if lo.first else 0)


def promised_trim(layout):
    """What a decoder may cut from a file's frames, played gaplessly: the LAME tag's delay and
    padding and its own delay at both ends; a Xing count without a LAME tag makes mpg123 cut its
    delay at the start, FFmpeg nothing; nothing without an info frame."""
    f = xing_fields(layout.info) if layout.info is not None else None
    if f is not None and f.get("encoder", b"")[:4] in (b"LAME", b"Lavc", b"Lavf"):
        return f["delay"] + f["padding"] + 2 * DECODER_DELAY
    if f is not None and "frames" in f:
        return DECODER_DELAY
    return 0


def playback_problems(original, copy, repair):
    """The copy plays every sample of the frames it keeps, and no less than the original, the
    junk's aside: untrimmed, each decoder plays at least the original's samples less what FFmpeg
    makes of the dropped bytes; played gaplessly, it cuts no more than the copy's LAME tag says
    (its delay and padding) and the decoder's own delay; and the tag's delay and padding describe
    the frames that are there: the padding less the samples of the frames the encoder counted that
    are lost at the end, the delay less those lost at the start (the copy starts in the middle of
    the stream), neither below 0."""
    problems = []
    junk = junk_samples(original)
    before, after = sample_counts(original), sample_counts(copy)
    allowed = promised_trim(copy["layout"])
    for decoder in ("ffmpeg", "mpg123"):
        (played_o, whole_o), (played_c, whole_c) = before[decoder], after[decoder]
        if None in (played_c, whole_c):
            problems.append("%s could not decode the copy" % decoder)
            continue
        # A damaged original that a decoder refuses whole (FFmpeg gives up on a file whose frames
        # stand 3 bytes apart) plays nothing there; its copy cannot play less.
        played_o, whole_o = played_o or 0, whole_o or 0
        if whole_c < whole_o - junk:
            problems.append("%s decodes %d samples of the copy's frames, %d of the original's, of which %d are "
                            "of the dropped bytes" % (decoder, whole_c, whole_o, junk))
        if whole_c - played_c > allowed:
            problems.append("%s cuts %d samples from the copy, more than its info frame lets it (%d)" %
                            (decoder, whole_c - played_c, allowed))
    lo, lc = original["layout"], copy["layout"]
    of = xing_fields(lo.info) if lo.info is not None else None
    cf = xing_fields(lc.info) if lc.info is not None else None
    if has_lame_tag(of) and cf is not None and "delay" in cf:
        spf = lc.first["samples"]
        kept = len(lc.audio)
        counted = of.get("frames", kept)
        # A Xing frame that counts itself (one more, the bytes those of the whole stream) lost nothing.
        if counted == len(lo.audio) + 1 and of.get("bytes") == lo.end - lo.info_at:
            counted -= 1
        lost = max(0, counted - kept)
        cut = any(a["code"] == "drop-truncated-frame" for a in repair.get("actions", []))
        mid = any(f.get("code") == "starts-mid-stream" for f in (repair.get("copyCheck") or {}).get("findings", []))
        lost_first = max(0, lost - (1 if cut else 0)) if mid else 0
        added = max(0, kept - counted)
        padding = 0 if added else max(0, of["padding"] - (lost - lost_first) * spf)
        delay = max(0, of["delay"] - lost_first * spf)
        if (cf["delay"], cf["padding"]) != (delay, padding):
            problems.append("the copy's delay and padding are %d and %d, not the %d and %d of the frames kept "
                            "(the encoder's %d and %d; %d of its %d frames lost%s)" %
                            (cf["delay"], cf["padding"], delay, padding, of["delay"], of["padding"], lost, counted,
                             ", %d more follow them" % added if added else ""))
    return problems


def normalised(text):
    """A tool's message without its figures: what kind of complaint it is. mp3val says of a cut
    last frame that "file is truncated or there is garbage at the end", of a tag it does not know
    at the end (Lyrics3v2) "Garbage at the end": one complaint, of the end of the frames."""
    if "garbage at the end" in text.lower():
        return "garbage at the end of the file"
    return re.sub(r"\d+", "N", text)


def worse_problems(original, copy, repair):
    """No tool thinks worse of the copy than of the original: mp3val makes no kind of complaint
    it did not make of the original; ffprobe reads every packet the original gave it but those of
    the dropped bytes, and gives a duration as near the copy's gapless playing time (mpg123's) as
    the original's was to its own, within a frame; and so does mutagen."""
    problems = []
    said_o = {normalised(m) for m, _ in original["mp3val"]}
    new = sorted({normalised(m) for m, _ in copy["mp3val"]} - said_o)
    if new:
        problems.append("mp3val says of the copy what it did not say of the original: %s" % "; ".join(new))
    # ffprobe: the frames it reads (the dropped bytes' aside) and how near its duration is to the
    # playing time. Its warnings say how it estimated; trailing tags tip it into a bitrate
    # estimate in the copy as in a healthy file (README.md), and are not compared.
    first = copy["layout"].first
    if first:
        rate, frame = first["rate"], first["samples"] / first["rate"]
        dropped = junk_samples(original) // first["samples"]
        packets_o, packets_c = original["ffprobe"]["packets"], copy["ffprobe"]["packets"]
        if packets_o is not None and packets_c is not None and int(packets_c) < int(packets_o) - dropped:
            problems.append("ffprobe reads %s packets of the copy, %s of the original, %d of them in the dropped "
                            "bytes" % (packets_c, packets_o, dropped))
        durations = [(o["ffprobe"]["format_duration"], o["mpg123"]) for o in (original, copy)]
        if all(d is not None for d, _ in durations):
            (d_o, m_o), (d_c, m_c) = durations
            off_o, off_c = abs(float(d_o) - m_o / rate), abs(float(d_c) - m_c / rate)
            if off_c > off_o + frame:
                problems.append("ffprobe gives the copy %s s, %.6f s off its playing time; the original %s s, "
                                "%.6f s off" % (d_c, off_c, d_o, off_o))
    first = copy["layout"].first
    if first and not isinstance(copy["mutagen"], str):
        rate, frame = first["rate"], first["samples"] / first["rate"]
        if isinstance(original["mutagen"], str):
            pass  # mutagen could not read the original: anything it reads of the copy is better
        else:
            off_c = abs(copy["mutagen"] - copy["mpg123"] / rate)
            off_o = abs(original["mutagen"] - original["mpg123"] / rate)
            if off_c > off_o + frame:
                problems.append("mutagen reads the copy as %.6f s, %.6f s off its playing time; the original "
                                "%.6f s off" % (copy["mutagen"], off_c, off_o))
    elif isinstance(copy["mutagen"], str) and not isinstance(original["mutagen"], str):
        problems.append("mutagen cannot read the copy: %s" % copy["mutagen"])
    return problems


def report_row(record):
    b = record["before"]
    a = record.get("after")
    rep = record.get("repair") or {}
    plan = ", ".join("%s@%s+%s" % (x.get("code"), x.get("offset"), x.get("length")) for x in rep.get("actions", []))
    left = ", ".join(x.get("code") for x in rep.get("notRepaired", []))

    def probe(o):
        f = o["ffprobe"]
        return "%s s, %s packets%s" % (f["format_duration"], f["packets"], " (%s)" % f["warnings"] if f["warnings"] else "")

    return "| %s | %s | %s | %s | %s | %s | %s |" % (
        record["case"], plan or "-", left or "-", mp3val_text(b["mp3val"]), probe(b),
        mp3val_text(a["mp3val"]) if a else "(no copy)", probe(a) if a else "-")


# ---------------------------------------------------------------------------------------------
# Files made elsewhere: ../outside's cache.

OUTSIDE = os.path.join(os.path.dirname(HERE), "outside")
# Damaged files of ../data/repair whose plan depends on how the walk reads junk between frames
# (README.md there): 3 foreign bytes after every third frame, after every frame.
UNFIXED = ("every_third_frame.mp3", "every_frame.mp3")


def outside_files(cache):
    """The outside test's files that are in the cache, in the order of its table."""
    with open(os.path.join(OUTSIDE, "expected.tsv")) as f:
        rows = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    names = [os.path.join(cache, row["package"], row["path"].lstrip("/")) for row in rows]
    return [n for n in names if os.path.isfile(n)]


def check_outside(cli, name, root, oracle, tmp, number):
    """An outside file that its plan changes: repaired into a folder of its own, and the copy held
    against the original as players play them. A refusal is told, not a fault: nothing is
    written, and the original stays as it is."""
    record = dict(case=os.path.relpath(name, root))
    out_dir = os.path.join(tmp, "outside", str(number))
    os.makedirs(out_dir)
    p, doc = run_repair(cli, name, out_dir)
    if doc is None or not isinstance(doc, list) or len(doc) != 1 or "repair" not in doc[0]:
        return ["no JSON file object with \"repair\" (status %d): %s" % (p.returncode, p.stderr[:300])], record
    repair = doc[0]["repair"]
    record["repair"] = repair
    if repair.get("result") != "written":
        record["message"] = repair.get("message")
        return [], record
    copy = os.path.join(out_dir, os.path.basename(name))
    record["before"], record["after"] = oracle.of(name), oracle.of(copy)
    problems = playback_problems(record["before"], record["after"], repair)
    problems += worse_problems(record["before"], record["after"], repair)
    return problems, record


def decode_row(record):
    """One line of the decode table: the samples each decoder plays of the original and the copy
    (gapless, then untrimmed), and what mp3val, ffprobe and mutagen say of each."""
    rep = record.get("repair") or {}
    plan = ", ".join("%s@%s+%s" % (a.get("code"), a.get("offset"), a.get("length")) for a in rep.get("actions", []))
    b, a = record.get("before"), record.get("after")
    if a is None:
        return "| %s | %s | %s | | | | | | |" % (record["case"], plan or "-", record.get("message") or rep.get("result"))
    cb, ca = sample_counts(b), sample_counts(a)

    def counts(decoder):
        return "%s / %s → %s / %s" % (cb[decoder][0], cb[decoder][1], ca[decoder][0], ca[decoder][1])

    def tools(o):
        return "%s; ffprobe %s s, %s packets; mutagen %s" % (
            mp3val_text({(normalised(m), w) for m, w in o["mp3val"]}), o["ffprobe"]["format_duration"],
            o["ffprobe"]["packets"], o["mutagen"] if isinstance(o["mutagen"], str) else "%.6f s" % o["mutagen"])

    return "| %s | %s | %d | %s | %s | %s | %s |" % (record["case"], plan or "-", junk_samples(b), counts("ffmpeg"),
                                                     counts("mpg123"), tools(b), tools(a))


def main():
    args = sys.argv[1:]
    report = outside = None
    if "--report" in args:
        i = args.index("--report")
        report = args[i + 1]
        del args[i:i + 2]
    if "--outside" in args:
        i = args.index("--outside")
        outside = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        sys.exit("usage: check-repairs.py MPEGHEADER_CLI [--report FILE] [--outside CACHE_FILES]")
    cli = args[0]
    missing = [t for t in TOOLS if shutil.which(t) is None] + (["python3-mutagen"] if mutagen is None else [])
    if missing:
        print("skipped: %s not installed (scripts/packages.sh lists them)" % ", ".join(missing))
        return SKIP
    cases = read_cases()
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        oracle = Oracle(tmp)
        with concurrent.futures.ThreadPoolExecutor(max(2, min(8, os.cpu_count() or 2))) as pool:
            results = list(pool.map(lambda case: check_case(cli, case, oracle, tmp), cases))
        rows, decoded = [], []
        for case, (problems, record) in zip(cases, results):
            plan = record.get("repair", {})
            print("%-30s %s  %s" % (case["case"], "FAIL" if problems else "ok  ",
                                    " ".join(a.get("code", "?") for a in plan.get("actions", [])) or "nothing to repair"))
            for problem in problems:
                print("    " + problem)
            failed += bool(problems)
            rows.append(report_row(record))
            if record.get("after"):
                decoded.append(decode_row(record))
        print("%d of %d cases as expected" % (len(cases) - failed, len(cases)))
        # Files no plan of the table is fixed for: the repair may refuse them (nothing is then
        # written), or write a copy that must play as the original plays.
        names = [(os.path.join(CASES, n), DATA) for n in UNFIXED]
        outside_names = outside_files(outside) if outside and os.path.isdir(outside) else []
        if outside and not outside_names:
            print("outside files: none in %s (the outside test fetches them)" % outside)
        names += [(n, outside) for n in outside_names]
        if names:
            with concurrent.futures.ThreadPoolExecutor(max(2, min(8, os.cpu_count() or 2))) as pool:
                checked = list(pool.map(lambda n: check_outside(cli, n[1][0], n[1][1], oracle, tmp, n[0]),
                                        enumerate(names)))
            written = bad = 0
            for problems, record in checked:
                rep = record.get("repair") or {}
                if rep.get("result") in ("nothing-to-repair", None) and not problems:
                    continue
                written += rep.get("result") == "written"
                print("%-60s %s  %s%s" % (record["case"][-60:], "FAIL" if problems else "ok  ",
                                          " ".join(a.get("code", "?") for a in rep.get("actions", [])),
                                          "" if rep.get("result") == "written" else " (%s: %s)" %
                                          (rep.get("result"), record.get("message"))))
                for problem in problems:
                    print("    " + problem)
                bad += bool(problems)
                decoded.append(decode_row(record))
            print("unfixed and outside files: %d checked (%d outside), %d repaired copies, %d of them as expected" %
                  (len(names), len(outside_names), written, written - bad))
            failed += bad
    if report:
        with open(report, "w") as f:
            f.write("| case | plan | not repaired | mp3val before | ffprobe before | mp3val after | ffprobe after |\n")
            f.write("|---|---|---|---|---|---|---|\n")
            f.write("\n".join(rows) + "\n\n")
            f.write("| file | plan | samples of non-frames | ffmpeg gapless / untrimmed: original → copy | "
                    "mpg123 gapless / untrimmed: original → copy | mp3val, ffprobe, mutagen: original | copy |\n")
            f.write("|---|---|---|---|---|---|---|\n")
            f.write("\n".join(decoded) + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
