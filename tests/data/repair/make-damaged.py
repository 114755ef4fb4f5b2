#!/usr/bin/python3
"""Makes the repair fixtures: damaged files made from the real encodes in ../encoders and
../stream, each with the healthy file a perfect repair gives back, and cases.tsv, the table that
tests/repair/check-repairs.py reads.

    make-damaged.py            writes every file of this folder again (same bytes every time)

Only the standard library: the tags (ID3v2.3/2.4, APEv2, Lyrics3v2, ID3v1.1) and the RIFF/WAVE
chunks are written here byte by byte, and ../stream/frames.py, which walks a file by the
format's own arithmetic, finds the frames to cut and checks that every damaged file holds the
damage it is made for and nothing else. README.md says what each case is and what other tools
read in it.

A healthy file is an encode with tags around it: an ID3v2 tag before the first frame; an APEv2
tag (header and footer), a Lyrics3v2 tag and an ID3v1.1 tag after the last one, in that order,
as taggers leave them. Its name starts with "healthy_" where it is a case of its own ("nothing
to repair"), with "ref_" where it is only the reference of damaged cases.
"""

import hashlib
import os
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ among the fixtures
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(DATA, "stream"))
import frames  # noqa: E402  (the arithmetic walk, shared with the test, not with the tool)


# ---------------------------------------------------------------------------------------------
# Tags, byte by byte.

def syncsafe(n):
    """ID3v2 sizes: 28 bits in four bytes of seven bits each, so that no size holds a false sync."""
    assert n < 1 << 28
    return bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])


def id3v23(fields, padding):
    """ID3v2.3: a 10-byte header ("ID3", version 3.0, flags 0, the synchsafe size of all that
    follows), then frames of a four-letter id, a plain 32-bit big-endian size, two flag bytes and
    the body; text frames start with the encoding byte 0 (ISO-8859-1). COMM: encoding, language,
    a short description ending in 0, the text. Zero padding after the last frame."""
    body = b""
    for fid, text in fields:
        if fid == b"COMM":
            data = b"\0" + b"eng" + b"\0" + text
        else:
            data = b"\0" + text
        body += fid + struct.pack(">I", len(data)) + b"\0\0" + data
    body += bytes(padding)
    return b"ID3\x03\x00\x00" + syncsafe(len(body)) + body


def id3v24(fields, padding):
    """ID3v2.4: as 2.3, but the frame sizes synchsafe too and text in UTF-8 (encoding byte 3)."""
    body = b""
    for fid, text in fields:
        data = b"\3" + text.encode("utf-8")
        body += fid + syncsafe(len(data)) + b"\0\0" + data
    body += bytes(padding)
    return b"ID3\x04\x00\x00" + syncsafe(len(body)) + body


def apev2(items):
    """APEv2 with header and footer, as foobar2000 and mutagen write it: a 32-byte block
    "APETAGEX", version 2000, the size of the items and the footer (not the header), the item
    count, the flags (bit 31: the tag has a header; bit 29: this block is the header) and 8 zero
    bytes; then the items (value size, item flags 0 = UTF-8 text, the key in ASCII, a 0, the
    value); then the footer, the same block with bit 29 clear."""
    body = b"".join(struct.pack("<II", len(value), 0) + key + b"\0" + value for key, value in items)
    size = len(body) + 32

    def block(flags):
        return b"APETAGEX" + struct.pack("<IIII", 2000, size, len(items), flags) + bytes(8)

    return block(0xA0000000) + body + block(0x80000000)


def lyrics3v2(fields):
    """Lyrics3 v2.00: "LYRICSBEGIN", fields of a three-letter id, a five-digit decimal size and
    the data, then the six-digit size of everything from "LYRICSBEGIN" on, and "LYRICS200". It
    stands right before an ID3v1 tag. IND "10": lyrics present, no time stamps."""
    body = b"LYRICSBEGIN" + b"".join(fid + b"%05d" % len(data) + data for fid, data in fields)
    return body + b"%06d" % len(body) + b"LYRICS200"


def id3v1(title, artist, album, track):
    """ID3v1.1: "TAG", title, artist, album (30 bytes each), year (4), comment (28), a 0 byte, the
    track number, the genre (12, "Other"); fields padded with 0."""
    tag = b"TAG" + title[:30].ljust(30, b"\0") + artist.ljust(30, b"\0") + album.ljust(30, b"\0") + \
        b"2024" + b"repair fixture".ljust(28, b"\0") + b"\0" + bytes([track]) + bytes([12])
    assert len(tag) == 128
    return tag


def leading_tag(title, v24=False, padding=64):
    fields = [(b"TIT2", title), (b"TPE1", "mpegheader"), (b"TALB", "Repair fixtures")]
    if v24:
        return id3v24(fields, padding)
    fields = [(fid, text.encode("latin-1")) for fid, text in fields]
    return id3v23(fields + [(b"TRCK", b"7"), (b"COMM", b"made by make-damaged.py")], padding)


def trailing_tags(title, track):
    """APEv2, Lyrics3v2, ID3v1.1: the order in which the tags are read back from the end."""
    name = title.encode("ascii")
    ape = apev2([(b"Title", name), (b"Artist", b"mpegheader"), (b"Album", b"Repair fixtures"),
                 (b"Track", b"%d" % track)])
    lyrics = lyrics3v2([(b"IND", b"10"), (b"ETT", name), (b"EAR", b"mpegheader"),
                        (b"LYR", b"La la la\r\nla la")])
    return ape + lyrics + id3v1(name, b"mpegheader", b"Repair fixtures", track)


# ---------------------------------------------------------------------------------------------
# Junk: bytes that are neither frame nor tag, as a broken download, a bad splice or a careless
# tool leaves them.

def noise(seed, n):
    """`n` bytes that look random, the same every run: SHA-256 in counter mode."""
    out = b""
    counter = 0
    while len(out) < n:
        out += hashlib.sha256(b"%s %d" % (seed.encode(), counter)).digest()
        counter += 1
    return out[:n]


def junk(seed, n, false_sync=None):
    """Noise with a line of text in it and, where asked, a frame header that no frame follows at
    the length it gives (a false sync a walk must look past)."""
    data = bytearray(noise(seed, n))
    text = b" -- not a frame: " + seed.encode() + b" -- "
    data[n // 3:n // 3 + len(text)] = text
    if false_sync is not None:
        data[false_sync:false_sync + 4] = b"\xff\xfb\x90\x64"
    return bytes(data)


# ---------------------------------------------------------------------------------------------
# Frames and the info frame.

def read(path):
    with open(os.path.join(DATA, path), "rb") as f:
        return f.read()


def split(data):
    """(leading tag bytes, frame bytes, walk) of an encode that holds nothing but its frames
    after a possible ID3v2 tag."""
    r = frames.walk(data)
    start = r["frames"][0][0]
    end = r["frames"][-1][0] + r["frames"][-1][1]
    assert end == len(data) and not r["sync_losses"] and not r["truncated"], "not a clean encode"
    return data[:start], data[start:], frames.walk(data[start:])


def xing_layout(frame):
    """Offsets in an info frame: the Xing/Info tag (after the header and the side information,
    where LAME writes it), its counts, its table of contents and the LAME tag after it."""
    h = frames.header(frame, 0)
    x = 4 + frames.side_info(h)
    assert frame[x:x + 4] in (b"Xing", b"Info")
    flags = struct.unpack(">I", frame[x + 4:x + 8])[0]
    pos = x + 8
    layout = dict(xing=x)
    for bit, name, size in ((1, "frames", 4), (2, "bytes", 4), (4, "toc", 100), (8, "quality", 4)):
        if flags & bit:
            layout[name] = pos
            pos += size
    layout["lame"] = pos
    # The LAME tag: encoder string (9), revision and VBR method, lowpass, ReplayGain peak and
    # gains (4 + 2 + 2), flags, bitrate, delay and padding (3), misc, gain, preset (2), then the
    # music length at 28, the music CRC at 32 and the tag's own CRC at 34.
    layout["music_length"], layout["music_crc"], layout["tag_crc"] = pos + 28, pos + 32, pos + 34
    return layout


def toc(starts, total):
    """A Xing table of contents: entry i is the byte position, in 256ths of the stream's bytes,
    where the frame at i percent of the duration starts (`starts`: the audio frames' offsets from
    the info frame's first byte). LAME computes it from its running bitrate sums instead, which
    comes out one frame later; any entry within a frame or two is as good for seeking."""
    n = len(starts)
    return bytes([0] + [min(255, 256 * starts[i * n // 100] // total) for i in range(1, 100)])


def rewrite_info(stream, lost_samples=0):
    """A stream whose info frame counts what follows it: its frame and byte counts, table of
    contents, the LAME tag's music length and music CRC (CRC-16/ARC over the audio frames), its
    padding less the `lost_samples` of the frames cut off the end (not below 0: the padding is
    what gapless players cut from the end of the frames there) and the tag's CRC over every byte
    of the frame before it. What a perfect repair writes after cutting frames off the end."""
    r = frames.walk(stream)
    info_at, info_len, _ = r["frames"][0]
    assert info_at == 0 and r["info"]
    frame = bytearray(stream[:info_len])
    lay = xing_layout(frame)
    audio_bytes = len(stream) - info_len
    total = len(stream)
    struct.pack_into(">I", frame, lay["frames"], len(r["audio"]))
    struct.pack_into(">I", frame, lay["bytes"], total)
    frame[lay["toc"]:lay["toc"] + 100] = toc([p for p, _, _ in r["audio"]], total)
    struct.pack_into(">I", frame, lay["music_length"], total)
    struct.pack_into(">H", frame, lay["music_crc"], frames.crc16_arc(stream[info_len:]))
    # Delay and padding: 12 bits each in the three bytes at 21 of the LAME tag.
    at = lay["lame"] + 21
    both = int.from_bytes(frame[at:at + 3], "big")
    padding = max(0, (both & 0xFFF) - lost_samples)
    frame[at:at + 3] = ((both & 0xFFF000) | padding).to_bytes(3, "big")
    struct.pack_into(">H", frame, lay["tag_crc"], frames.crc16_arc(bytes(frame[:lay["tag_crc"]])))
    assert audio_bytes > 0
    return bytes(frame) + stream[info_len:]


def fix_tag_crc(frame):
    lay = xing_layout(frame)
    struct.pack_into(">H", frame, lay["tag_crc"], frames.crc16_arc(bytes(frame[:lay["tag_crc"]])))


# ---------------------------------------------------------------------------------------------
# RIFF/WAVE: "RIFF", the size of all that follows (4 bytes, little-endian), "WAVE", then chunks of
# a four-letter id, a little-endian size and that many bytes, and a pad byte after a chunk of
# odd size (not counted in its size).

def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt_layer3(h, frame_length):
    """WAVEFORMATEX with format tag 0x0055 (MPEG Layer III), block align 1 and 0 bits per sample,
    then the 12 bytes of MPEGLAYER3WAVEFORMAT: wID 1 (MPEGLAYER3_ID_MPEG), fdwFlags 0
    (MPEGLAYER3_FLAG_PADDING_ISO: padding bits as the standard has them, as LAME sets them), the
    block size (a frame without padding), one frame per block, the codec delay 1393 (what
    Windows' codec writes)."""
    channels = 1 if h["mode"] == 3 else 2
    return struct.pack("<HHIIHHH", 0x0055, channels, h["rate"], h["bitrate"] * 1000 // 8, 1, 0, 12) + \
        struct.pack("<HIHHH", 1, 0, frame_length, 1, 1393)


def fmt_layer2(h):
    """WAVEFORMATEX with format tag 0x0050 (MPEG 1 Layers I and II) and the 22 bytes of
    MPEG1WAVEFORMAT: the layer (2: ACM_MPEG_LAYER2), the bitrate in bit/s, the mode
    (8: ACM_MPEG_SINGLECHANNEL; 1 stereo, 2 joint stereo, 4 dual channel), the mode extension,
    the emphasis (1: none), the flags (0x10: ACM_MPEG_ID_MPEG1, 0x04: original), PTS 0. The
    block align is the frame length of a frame without padding."""
    channels = 1 if h["mode"] == 3 else 2
    mode = {0: 1, 1: 2, 2: 4, 3: 8}[h["mode"]]
    block = h["length"] - h["padding"]
    return struct.pack("<HHIIHHH", 0x0050, channels, h["rate"], h["bitrate"] * 1000 // 8, block, 0, 22) + \
        struct.pack("<HIHHHHII", 2, h["bitrate"] * 1000, mode, 0, 1, 0x14, 0, 0)


# ---------------------------------------------------------------------------------------------
# The cases.

class Fixtures:
    def __init__(self):
        self.rows = []
        self.written = {}

    def write(self, name, data):
        assert name not in self.written or self.written[name] == data, name
        self.written[name] = data
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

    def case(self, name, damaged, data, reference, actions, not_repaired, verdict, compare, notes):
        """One row of cases.tsv. `actions`: the repair plan, each "code@offset+length" in the
        damaged file (offset and length left out where the plan's figures are the tool's own
        choice); `not_repaired`: the check's codes the repair must leave and name; `verdict`:
        that of the copy, or of the file as it is where nothing is written; `compare`: what the
        copy must share with the reference (see README.md)."""
        self.write(damaged, data)
        self.rows.append((name, damaged, reference, " ".join(actions) or "-", " ".join(not_repaired) or "-",
                          verdict, compare, notes))


def expect_walk(data, frames_count=None, losses=(), truncated=False, tags=None):
    """What the arithmetic walk must find in a damaged file: the audio frames, the sync losses
    (offset, bytes skipped), a truncated last frame, the tags by kind."""
    r = frames.walk(data)
    if frames_count is not None:
        assert len(r["audio"]) == frames_count, (len(r["audio"]), frames_count)
    assert [tuple(x) for x in r["sync_losses"]] == list(losses), r["sync_losses"]
    assert r["truncated"] == truncated
    if tags is not None:
        assert [t[0] for t in r["tags"]] == tags, r["tags"]
    return r


TAGS = ["ID3v2.3", "APEv2", "Lyrics3v2", "ID3v1.1"]


def tagged(title, track, stream, lead=None):
    return (lead if lead is not None else leading_tag(title)) + stream + trailing_tags(title, track)


def main():
    fx = Fixtures()

    # The encodes. Each is a short tone (0.5 s); ../encoders/README.md and ../README.md say how
    # it was made.
    _, lame_cbr, lame_cbr_walk = split(read("encoders/lame_44100_cbr128_joint.mp3"))
    _, lame_vbr, lame_vbr_walk = split(read("stream/lame_vbr_v2.mp3"))
    _, lame_vbr_crc, lame_vbr_crc_walk = split(read("encoders/lame_44100_vbr2_joint_crc.mp3"))
    ffmpeg_tag, ffmpeg_cbr, ffmpeg_walk = split(read("encoders/ffmpeg_lame_44100_stereo_cbr128.mp3"))
    _, twolame, twolame_walk = split(read("encoders/twolame_44100_stereo_128_crc.mp2"))
    _, mp2_mpeg2, mp2_mpeg2_walk = split(read("encoders/ffmpeg_mp2_24000_mono_48.mp2"))
    _, mpeg2_vbr, mpeg2_vbr_walk = split(read("encoders/lame_22050_vbr4_joint.mp3"))
    _, mpeg25_vbr, mpeg25_vbr_walk = split(read("encoders/lame_11025_vbr5_joint.mp3"))
    _, mpeg25_cbr, _ = split(read("stream/lame_mpeg25_11025_cbr32.mp3"))
    _, mpeg25_mono, mpeg25_mono_walk = split(read("encoders/lame_8000_vbr6_mono.mp3"))
    _, lame_crc, lame_crc_walk = split(read("encoders/lame_44100_cbr128_stereo_crc.mp3"))
    _, plain_l3, plain_l3_walk = split(read("encoders/lame_44100_cbr128_noinfo.mp3"))
    _, plain_l2, plain_l2_walk = split(read("encoders/twolame_32000_mono_64.mp2"))
    _, plain_mpeg2, _ = split(read("encoders/lame_16000_cbr32_mono_crc.mp3"))

    def starts(walk):
        return [p for p, _, _ in walk["frames"]]

    # -- Healthy files: nothing to repair. They are the references of the damaged cases too.
    ref = {}
    for key, title, track, stream, lead, name in (
            ("lame_cbr", "lame cbr128", 1, lame_cbr, None, "healthy_lame_cbr.mp3"),
            ("ffmpeg", "ffmpeg libmp3lame cbr128", 2, ffmpeg_cbr, ffmpeg_tag, "healthy_ffmpeg_lame.mp3"),
            ("twolame", "twolame 128 crc", 3, twolame, None, "healthy_twolame.mp2"),
            ("mpeg25_cbr", "lame mpeg 2.5 cbr32", 4, mpeg25_cbr, None, "healthy_mpeg25_cbr.mp3"),
            ("lame_vbr", "lame vbr v2", 5, lame_vbr, None, "ref_lame_vbr.mp3"),
            ("lame_vbr_crc", "lame vbr v2 crc", 6, lame_vbr_crc, None, "ref_lame_vbr_crc.mp3"),
            ("mp2_mpeg2", "ffmpeg mp2 24000 mono", 7, mp2_mpeg2, None, "ref_ffmpeg_mp2_mpeg2.mp2"),
            ("mpeg2_vbr", "lame mpeg 2 vbr4", 8, mpeg2_vbr, None, "ref_lame_mpeg2_vbr.mp3"),
            ("mpeg25_vbr", "lame mpeg 2.5 vbr5", 9, mpeg25_vbr, None, "ref_lame_mpeg25_vbr.mp3"),
            ("mpeg25_mono", "lame mpeg 2.5 8k vbr6", 10, mpeg25_mono, None, "ref_lame_mpeg25_mono.mp3")):
        data = tagged(title, track, stream, lead)
        fx.write(name, data)
        ref[key] = (name, data, title, track)
        expect_walk(data, tags=["ID3v2.4" if lead else "ID3v2.3"] + TAGS[1:])
    for key, kind in (("lame_cbr", "LAME CBR, Info frame and LAME tag"),
                      ("ffmpeg", "FFmpeg's libmp3lame, its own ID3v2.4 tag and Info frame (LAME-style tag 'Lavc59.37')"),
                      ("twolame", "TwoLAME Layer II, CRC in every frame"),
                      ("mpeg25_cbr", "LAME MPEG 2.5 CBR, Info frame")):
        name = ref[key][0]
        fx.rows.append((name.rsplit(".", 1)[0], name, name, "-", "-", "ok", "-",
                        "healthy: %s, tags around it; nothing to repair, no copy written" % kind))

    def tail(key):
        return trailing_tags(*ref[key][2:])

    def with_tags(key, stream):
        _, _, title, track = ref[key]
        lead = ffmpeg_tag if key == "ffmpeg" else leading_tag(title)
        return lead, lead + stream + trailing_tags(title, track)

    # -- Junk at the start: 300 bytes between the ID3v2 tag and the Xing frame, with a false sync
    # at 100 whose length (417 bytes) leads into the noise.
    lead, _ = with_tags("lame_vbr", lame_vbr)
    j = junk("leading junk", 300, false_sync=100)
    data = lead + j + lame_vbr + tail("lame_vbr")
    expect_walk(data, len(lame_vbr_walk["audio"]), tags=TAGS)
    fx.case("leading_junk_lame_vbr", "leading_junk_lame_vbr.mp3", data, ref["lame_vbr"][0],
            ["drop-leading-junk@%d+%d" % (len(lead), len(j))], [], "ok", "file",
            "LAME VBR (Xing frame, LAME tag): 300 bytes of noise with a false sync between the ID3v2 "
            "tag and the Xing frame; the reference is the original byte for byte")

    lead, _ = with_tags("mp2_mpeg2", mp2_mpeg2)
    j = bytes(64) + junk("leading junk mp2", 150)
    data = lead + j + mp2_mpeg2 + tail("mp2_mpeg2")
    expect_walk(data, len(mp2_mpeg2_walk["audio"]), tags=TAGS)
    fx.case("leading_junk_mpeg2_mp2", "leading_junk_mpeg2_mp2.mp2", data, ref["mp2_mpeg2"][0],
            ["drop-leading-junk@%d+%d" % (len(lead), len(j))], [], "ok", "file",
            "FFmpeg mp2, MPEG 2 Layer II 24000 Hz mono: 64 zero bytes and 150 of noise after the "
            "ID3v2 tag; the reference is the original byte for byte")

    # -- Junk between two frames: the chain breaks at the end of a frame and goes on after it.
    s = starts(lame_vbr_crc_walk)
    lead, _ = with_tags("lame_vbr_crc", lame_vbr_crc)
    j = junk("junk between", 333, false_sync=200)
    data = lead + lame_vbr_crc[:s[10]] + j + lame_vbr_crc[s[10]:] + tail("lame_vbr_crc")
    expect_walk(data, len(lame_vbr_crc_walk["audio"]), losses=[(len(lead) + s[10], len(j))], tags=TAGS)
    fx.case("junk_between_lame_vbr_crc", "junk_between_lame_vbr_crc.mp3", data, ref["lame_vbr_crc"][0],
            ["drop-junk@%d+%d" % (len(lead) + s[10], len(j))], [], "ok", "file",
            "LAME VBR with a CRC in every frame: 333 bytes of noise (a false sync in them) before "
            "the 10th audio frame; the reference is the original byte for byte")

    s = starts(twolame_walk)
    lead, _ = with_tags("twolame", twolame)
    j1, j2 = junk("twolame one", 97), b"\0" * 40 + junk("twolame two", 211)
    data = lead + twolame[:s[5]] + j1 + twolame[s[5]:s[14]] + j2 + twolame[s[14]:] + \
        tail("twolame")
    first, second = len(lead) + s[5], len(lead) + s[14] + len(j1)
    expect_walk(data, len(twolame_walk["audio"]), losses=[(first, len(j1)), (second, len(j2))], tags=TAGS)
    fx.case("junk_between_twolame", "junk_between_twolame.mp2", data, ref["twolame"][0],
            ["drop-junk@%d+%d" % (first, len(j1)), "drop-junk@%d+%d" % (second, len(j2))], [], "ok", "file",
            "TwoLAME Layer II with CRCs: 97 bytes of noise before frame 5 and 40 zero bytes and 211 "
            "of noise before frame 14; the reference is the original byte for byte")

    s = starts(mpeg2_vbr_walk)
    lead, _ = with_tags("mpeg2_vbr", mpeg2_vbr)
    j = junk("mpeg 2 junk", 180)
    data = lead + mpeg2_vbr[:s[7]] + j + mpeg2_vbr[s[7]:] + tail("mpeg2_vbr")
    expect_walk(data, len(mpeg2_vbr_walk["audio"]), losses=[(len(lead) + s[7], len(j))], tags=TAGS)
    fx.case("junk_between_mpeg2_vbr", "junk_between_mpeg2_vbr.mp3", data, ref["mpeg2_vbr"][0],
            ["drop-junk@%d+%d" % (len(lead) + s[7], len(j))], [], "ok", "file",
            "LAME MPEG 2 Layer III VBR 22050 Hz: 180 bytes of noise before the 6th audio frame; "
            "the reference is the original byte for byte")

    # -- Junk at the end: between the last frame and the APE tag.
    lead, _ = with_tags("mpeg25_vbr", mpeg25_vbr)
    j = b"\r\n<html><body>502 Bad Gateway</body></html>\r\n" + junk("trailing junk", 120)
    data = lead + mpeg25_vbr + j + tail("mpeg25_vbr")
    end = len(lead) + len(mpeg25_vbr)
    expect_walk(data, len(mpeg25_vbr_walk["audio"]), losses=[(end, len(j))], tags=TAGS)
    fx.case("trailing_junk_mpeg25_vbr", "trailing_junk_mpeg25_vbr.mp3", data, ref["mpeg25_vbr"][0],
            ["drop-trailing-junk@%d+%d" % (end, len(j))], [], "ok", "file",
            "LAME MPEG 2.5 Layer III VBR 11025 Hz: an HTML error page and noise between the last "
            "frame and the APE tag; the reference is the original byte for byte")

    j = junk("ffmpeg trailing junk", 500, false_sync=420)
    data = ffmpeg_tag + ffmpeg_cbr + j + tail("ffmpeg")
    end = len(ffmpeg_tag) + len(ffmpeg_cbr)
    expect_walk(data, len(ffmpeg_walk["audio"]), losses=[(end, len(j))], tags=["ID3v2.4"] + TAGS[1:])
    fx.case("trailing_junk_ffmpeg_lame", "trailing_junk_ffmpeg_lame.mp3", data, ref["ffmpeg"][0],
            ["drop-trailing-junk@%d+%d" % (end, len(j))], [], "ok", "file",
            "FFmpeg libmp3lame CBR: 500 bytes of noise (a false sync in them) between the last "
            "frame and the APE tag; the "
            "reference is the original byte for byte")

    # -- A cut last frame: the file ends (before its tags) inside the last frame. The info frame
    # still counts that frame, so a repair drops the cut frame and writes the info frame anew.
    for key, stream, walk, keep, name, what in (
            ("lame_cbr", lame_cbr, lame_cbr_walk, 150, "cut_last_frame_lame_cbr.mp3", "LAME CBR (Info frame, LAME tag)"),
            ("ffmpeg", ffmpeg_cbr, ffmpeg_walk, 300, "cut_last_frame_ffmpeg_lame.mp3",
             "FFmpeg libmp3lame CBR (Info frame, tag 'Lavc59.37')")):
        last = walk["frames"][-1][0]
        lead, _ = with_tags(key, stream)
        data = lead + stream[:last + keep] + tail(key)
        expect_walk(data, len(walk["audio"]) - 1, truncated=True)
        reference = "ref_" + name
        fx.write(reference, lead + rewrite_info(stream[:last], walk["frames"][-1][2]["samples"]) + tail(key))
        fx.case(name.rsplit(".", 1)[0], name, data, reference,
                ["drop-truncated-frame@%d+%d" % (len(lead) + last, keep),
                 "rewrite-info-frame@%d+%d" % (len(lead), walk["frames"][0][1])], [], "ok", "info-frame",
                "%s, the last frame cut to %d bytes; the reference is the original less that frame, "
                "its Info frame counting %d frames and %d bytes, music length, music CRC and tag CRC "
                "computed anew, the TOC as make-damaged.py computes it (may differ), the delay as it "
                "was, the padding less the cut frame's samples" % (what, keep, len(walk["audio"]) - 1, last))

    s = starts(twolame_walk)
    lead, _ = with_tags("twolame", twolame)
    data = lead + twolame[:s[-1] + 200] + tail("twolame")
    expect_walk(data, len(twolame_walk["audio"]) - 1, truncated=True)
    fx.write("ref_cut_last_frame_twolame.mp2", lead + twolame[:s[-1]] + tail("twolame"))
    fx.case("cut_last_frame_twolame", "cut_last_frame_twolame.mp2", data, "ref_cut_last_frame_twolame.mp2",
            ["drop-truncated-frame@%d+200" % (len(lead) + s[-1])], [], "ok", "file",
            "TwoLAME Layer II (no info frame), the last frame cut to 200 of 418 bytes; the reference "
            "is the original less that frame, byte for byte")

    # -- A VBRI frame that counts itself among the frames (25 for 24 audio frames), as Fraunhofer's
    # encoder writes it and mp3val expects it: junk between frames goes, and the count stays.
    vbri_tag, vbri, vbri_walk = split(read("check/vbri_counts_itself.mp3"))
    assert vbri_tag == b""
    s = starts(vbri_walk)
    lead = leading_tag("vbri counts itself")
    j = junk("vbri junk between", 210)
    data = lead + vbri[:s[9]] + j + vbri[s[9]:] + trailing_tags("vbri counts itself", 14)
    fx.write("ref_vbri_counts_itself.mp3", tagged("vbri counts itself", 14, vbri))
    fx.case("junk_between_vbri", "junk_between_vbri.mp3", data, "ref_vbri_counts_itself.mp3",
            ["drop-junk@%d+%d" % (len(lead) + s[9], len(j))], [], "ok", "file",
            "a VBRI frame (Fraunhofer's layout) counting itself among the frames (25 for 24) before "
            "LAME VBR frames, 210 bytes of noise before the 9th frame; the reference is the original "
            "byte for byte, its count kept")

    # -- Xing counts off: frames and bytes wrong, the LAME tag's CRC left as it was (as a tool
    # that knows Xing but not LAME leaves it).
    frame = bytearray(lame_vbr)
    lay = xing_layout(frame)
    struct.pack_into(">I", frame, lay["frames"], len(lame_vbr_walk["audio"]) + 7)
    struct.pack_into(">I", frame, lay["bytes"], len(lame_vbr) - 1000)
    lead, _ = with_tags("lame_vbr", lame_vbr)
    data = lead + bytes(frame) + tail("lame_vbr")
    fx.case("xing_counts_off_lame_vbr", "xing_counts_off_lame_vbr.mp3", data, ref["lame_vbr"][0],
            ["rewrite-info-frame@%d+%d" % (len(lead), lame_vbr_walk["frames"][0][1])], [], "ok", "info-frame",
            "LAME VBR: the Xing frame count 7 too many (31 for 24), its byte count 1000 short, the "
            "LAME tag's CRC stale; the reference is the original (only the TOC may differ)")

    # -- An Xing frame that counts itself: one frame more than the audio frames, the bytes of the
    # whole stream (which is what it counts anyway); the LAME tag's CRC made to match again.
    frame = bytearray(mpeg2_vbr)
    lay = xing_layout(frame)
    assert struct.unpack_from(">I", frame, lay["bytes"])[0] == len(mpeg2_vbr)
    struct.pack_into(">I", frame, lay["frames"], len(mpeg2_vbr_walk["audio"]) + 1)
    fix_tag_crc(frame)
    lead, _ = with_tags("mpeg2_vbr", mpeg2_vbr)
    data = lead + bytes(frame) + tail("mpeg2_vbr")
    fx.case("xing_counts_itself_mpeg2_vbr", "xing_counts_itself_mpeg2_vbr.mp3", data, ref["mpeg2_vbr"][0],
            ["rewrite-info-frame@%d+%d" % (len(lead), mpeg2_vbr_walk["frames"][0][1])], [], "ok", "info-frame",
            "LAME MPEG 2 VBR: the Xing frame counts itself (23 frames for 22, bytes of the whole "
            "stream), LAME tag CRC matching; the reference is the original (only the TOC may differ)")

    # -- VBR without its Xing frame: the first frame cut off. A repair adds a Xing frame (counts
    # and TOC, no LAME tag), so the copy's first frame differs from the reference's.
    for key, stream, walk, name, what in (
            ("lame_vbr", lame_vbr, lame_vbr_walk, "xing_stripped_lame_vbr.mp3", "LAME VBR MPEG 1 44100 Hz joint stereo"),
            ("mpeg25_mono", mpeg25_mono, mpeg25_mono_walk, "xing_stripped_mpeg25_mono.mp3",
             "LAME VBR MPEG 2.5 8000 Hz mono (8 to 40 kbit/s)")):
        info_len = walk["frames"][0][1]
        lead, _ = with_tags(key, stream)
        data = lead + stream[info_len:] + tail(key)
        expect_walk(data, len(walk["audio"]), tags=TAGS)
        fx.case(name.rsplit(".", 1)[0], name, data, ref[key][0], ["add-info-frame@%d" % len(lead)], [], "ok",
                "added-info-frame",
                "%s with its Xing frame cut off; the copy gets a new Xing frame without LAME tag, "
                "its audio frames and tags are the reference's (the original), byte for byte" % what)

    # -- MPEG audio in RIFF/WAVE: fmt (0x0055 or 0x0050), fact (the sample count), data (the
    # frames) and an "id3 " chunk holding an ID3v2 tag. Unwrapped, the tag goes before the frames.
    h = plain_l3_walk["frames"][0][2]
    tag3 = leading_tag("riff layer 3", padding=65)
    assert len(tag3) & 1  # an odd size: the chunk gets a pad byte
    samples = len(plain_l3_walk["frames"]) * h["samples"]
    assert len(plain_l3) & 1  # the data chunk is padded too
    data = riff([chunk(b"fmt ", fmt_layer3(h, h["length"] - h["padding"])), chunk(b"fact", struct.pack("<I", samples)),
                 chunk(b"data", plain_l3), chunk(b"id3 ", tag3)])
    fx.write("ref_riff_layer3.mp3", tag3 + plain_l3)
    fx.case("riff_layer3", "riff_layer3.wav", data, "ref_riff_layer3.mp3", ["unwrap-riff"], [], "ok", "file",
            "LAME CBR Layer III without Info frame in RIFF/WAVE: fmt 0x0055, fact, data (odd size, pad "
            "byte), then id3 (an ID3v2.3 tag of odd size, pad byte); "
            "the reference is the ID3v2 tag (as the chunk holds it) and the frames")

    h = plain_l2_walk["frames"][0][2]
    tag2 = leading_tag("riff layer 2", v24=True, padding=32)
    samples = len(plain_l2_walk["frames"]) * h["samples"]
    data = riff([chunk(b"fmt ", fmt_layer2(h)), chunk(b"fact", struct.pack("<I", samples)),
                 chunk(b"id3 ", tag2), chunk(b"data", plain_l2)])
    fx.write("ref_riff_layer2.mp2", tag2 + plain_l2)
    fx.case("riff_layer2", "riff_layer2.wav", data, "ref_riff_layer2.mp2", ["unwrap-riff"], [], "ok", "file",
            "TwoLAME Layer II 32000 Hz mono in RIFF/WAVE: fmt 0x0050, fact, id3 (ID3v2.4) before "
            "data; the reference is the ID3v2 tag and the frames")

    h = plain_l3_walk["frames"][0][2]
    info = chunk(b"ISFT", b"Lavf59.27.100\0") + chunk(b"INAM", b"riff with list\0")
    data = riff([chunk(b"fmt ", fmt_layer3(h, h["length"] - h["padding"])),
                 chunk(b"fact", struct.pack("<I", len(plain_l3_walk["frames"]) * h["samples"])),
                 chunk(b"LIST", b"INFO" + info), chunk(b"data", plain_l3), chunk(b"id3 ", tag3)])
    fx.case("riff_with_list", "riff_with_list.wav", data, "-", [], ["riff-wrapped"], "ok", "-",
            "as riff_layer3 with a LIST/INFO chunk before data (as FFmpeg writes it): the LIST "
            "chunk's text would be lost, so the RIFF is not unwrapped; nothing written")

    # -- What a repair must leave and name: a failed frame CRC (the frame stays, its CRC is not
    # written anew; the LAME tag's music CRC, over the bytes as the encoder wrote them, now fails
    # too and stays so), here next to junk that is dropped.
    s = starts(lame_crc_walk)
    broken = bytearray(lame_crc)
    broken[s[6] + 4] ^= 0xFF  # the stored CRC of the 6th audio frame
    broken = bytes(broken)
    r = frames.walk(broken)
    assert r["crc"] == (21, 1)
    fx.write("ref_crc_failed.mp3", tagged("lame cbr128 crc, one failed", 11, broken))
    lead = leading_tag("lame cbr128 crc, one failed")
    j = junk("junk beside a failed crc", 256, false_sync=50)
    data = lead + broken[:s[15]] + j + broken[s[15]:] + trailing_tags("lame cbr128 crc, one failed", 11)
    expect_walk(data, 21, losses=[(len(lead) + s[15], len(j))], tags=TAGS)
    fx.case("crc_failed_and_junk", "crc_failed_and_junk.mp3", data, "ref_crc_failed.mp3",
            ["drop-junk@%d+%d" % (len(lead) + s[15], len(j))], ["crc-mismatch", "music-crc-mismatch"], "errors",
            "file",
            "LAME CBR with CRCs, the 6th audio frame's CRC inverted in one byte, and 256 bytes of "
            "noise before the 15th; the junk goes, the failed CRC and the music CRC stay and are "
            "named; the reference is the original with the same failed CRC")

    # -- A change of stream: 44100 Hz MPEG 1 frames, then 16000 Hz MPEG 2 frames. Not touched.
    data = tagged("stream change", 12, plain_l3 + plain_mpeg2)
    fx.case("stream_change", "stream_change.mp3", data, "-", [], ["stream-changes"], "warnings", "-",
            "LAME 44100 Hz CBR frames, then LAME 16000 Hz MPEG 2 mono frames (no info frames): a "
            "change of stream is never repaired; nothing written")

    # -- Layer II VBR (TwoLAME -v): no info frame, and none is added, since Xing and VBRI frames
    # are Layer III's (decoders that do not know them would play a Layer II one as a frame).
    _, twolame_vbr, twolame_vbr_walk = split(read("stream/twolame_32000_vbr_mono.mp2"))
    data = tagged("twolame vbr", 13, twolame_vbr)
    expect_walk(data, len(twolame_vbr_walk["audio"]), tags=TAGS)
    fx.case("vbr_layer2_twolame", "vbr_layer2_twolame.mp2", data, "-", [], ["vbr-without-info-frame"], "warnings",
            "-", "TwoLAME Layer II VBR (96 to 160 kbit/s), as it encodes it, with tags: no Xing frame is added "
            "to Layer II; nothing written")

    # -- 3 foreign bytes after every third audio frame, as a dump with the packet headers of its
    # container left in: decoders resynchronise and play all 231 frames; a walk that takes short
    # runs of frames between junk for junk drops nearly all of them. The repair's second witness
    # (libmpg123) reads the frames in such a plan's drops (FileRepairTest).
    _, long_cbr, long_cbr_walk = split(read("repair/lame_44100_cbr64_mono_6s.mp3"))
    info_len = long_cbr_walk["frames"][0][1]
    data = bytearray(long_cbr[:info_len])
    for i, (o, n, _) in enumerate(long_cbr_walk["audio"]):
        data += long_cbr[o:o + n]
        if i % 3 == 2:
            data += bytes([0x47, 0x01, i // 3 & 0xFF])
    assert len(long_cbr_walk["audio"]) == 231
    fx.write("every_third_frame.mp3", bytes(data))
    # -- The same 3 bytes after every audio frame: a walk that takes single frames between junk
    # for junk keeps one frame.
    data = bytearray(long_cbr[:info_len])
    for i, (o, n, _) in enumerate(long_cbr_walk["audio"]):
        data += long_cbr[o:o + n] + bytes([0x47, 0x01, i & 0xFF])
    fx.write("every_frame.mp3", bytes(data))

    with open(os.path.join(HERE, "cases.tsv"), "w") as f:
        f.write("case\tdamaged\treference\tactions\tnot_repaired\tverdict\tcompare\tnotes\n")
        for row in fx.rows:
            f.write("\t".join(row) + "\n")
    total = sum(len(d) for d in fx.written.values())
    print("%d files, %d bytes, %d cases" % (len(fx.written), total, len(fx.rows)))


if __name__ == "__main__":
    main()
