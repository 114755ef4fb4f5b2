#!/usr/bin/python3
"""Makes the stream fixtures that no tool writes: tags in unusual places and broken streams, each
from a LAME encoding and bytes put together here. Called by make-fixtures.sh:

    handmade.py TEMP_FOLDER OUT_FOLDER

TEMP_FOLDER holds plain64.mp3, plain128.mp3 and plainvbr.mp3 (LAME without an Info frame);
OUT_FOLDER already holds lame_vbr_v2.mp3 and lame_crc.mp3. The comments say where each file breaks
and what a reader must find; tests/data/README.md has the expected values.
"""

import os
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ among the fixtures
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frames import header  # noqa: E402  (the frame length arithmetic)


def frame_offsets(data):
    """(offset, length) of every frame of a file that is frames only, from offset 0."""
    frames, pos = [], 0
    while pos < len(data):
        h = header(data, pos)
        assert h and h["bitrate"], "no frame at %d" % pos
        frames.append((pos, h["length"]))
        pos += h["length"]
    assert pos == len(data)
    return frames


def syncsafe(n):
    return bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])


def id3v22(title, padding=0):
    """ID3v2.2: three-letter frame names and three-byte frame sizes."""
    body = b"TT2" + (len(title) + 1).to_bytes(3, "big") + b"\0" + title + bytes(padding)
    return b"ID3\x02\x00\x00" + syncsafe(len(body)) + body


def id3v23(title, padding=0):
    """ID3v2.3: four-letter frame names, plain 32-bit frame sizes, two flag bytes."""
    body = b"TIT2" + struct.pack(">I", len(title) + 1) + b"\0\0" + b"\0" + title + bytes(padding)
    return b"ID3\x03\x00\x00" + syncsafe(len(body)) + body


def id3v24_with_footer(title):
    """ID3v2.4 with flag bit 4 set and the 10-byte footer "3DI"; no padding, which the footer
    rules out."""
    body = b"TIT2" + syncsafe(len(title) + 2) + b"\0\0" + b"\3" + title + b"\0"
    size = syncsafe(len(body))
    return b"ID3\x04\x00\x10" + size + body + b"3DI\x04\x00\x10" + size


def id3v1(title, track=None):
    """128 bytes: "TAG", title, artist, album (30 each), year (4), comment (30, or 28, a 0 and the
    track number for ID3v1.1), genre."""
    comment = b"made by hand".ljust(28, b"\0") + (b"\0" + bytes([track]) if track else b"\0\0")
    tag = b"TAG" + title.ljust(30, b"\0") + b"mpegheader".ljust(30, b"\0") + b"Fixtures".ljust(30, b"\0") + \
        b"2024" + comment + bytes([12])
    assert len(tag) == 128
    return tag


def lyrics3v2(lyrics):
    """"LYRICSBEGIN", fields (3-letter name, 5-digit size, data), the 6-digit size of all that,
    "LYRICS200". IND says: lyrics present, no time stamps."""
    fields = b"IND" + b"00002" + b"10" + b"LYR" + b"%05d" % len(lyrics) + lyrics
    body = b"LYRICSBEGIN" + fields
    return body + b"%06d" % len(body) + b"LYRICS200"


def apev2(items):
    """APEv2 with header and footer: "APETAGEX", version 2000, the size of items and footer, the
    item count, flags (bit 31: a header is present; bit 29: this is the header), 8 reserved bytes.
    An item: value size, flags, key, a 0, the value."""
    body = b"".join(struct.pack("<II", len(value), 0) + key + b"\0" + value for key, value in items)
    size = len(body) + 32

    def block(flags):
        return b"APETAGEX" + struct.pack("<IIII", 2000, size, len(items), flags) + bytes(8)

    return block(0xA0000000) + body + block(0x80000000)


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def vbri_frame(audio, frames_per_entry=4, counts_itself=False):
    """A first frame holding a VBRI tag in Fraunhofer's layout, 32 bytes after the header of a
    128 kbit/s MPEG 1 Layer III frame (417 bytes, zero side information, so a silent frame):
    "VBRI", version 1, delay, quality, stream bytes (this frame included), frames (the audio
    frames; with `counts_itself` this frame too, as Fraunhofer's encoder counts), TOC entries, TOC
    scale, bytes per entry, frames per entry, then the TOC: the bytes of each run of
    `frames_per_entry` frames."""
    frames = frame_offsets(audio)
    hdr = b"\xff\xfb\x90\x64"
    length = header(hdr, 0)["length"]
    entries = [sum(n for _, n in frames[i:i + frames_per_entry]) for i in range(0, len(frames), frames_per_entry)]
    counted = len(frames) + (1 if counts_itself else 0)
    tag = b"VBRI" + struct.pack(">HHHIIHHHH", 1, 576, 75, length + len(audio), counted, len(entries), 1, 2,
                                frames_per_entry)
    tag += b"".join(struct.pack(">H", e) for e in entries)
    frame = hdr + bytes(32) + tag
    return frame + bytes(length - len(frame))


def layer1(frames):
    """MPEG 1 Layer I, 44.1 kHz, 128 kbit/s, stereo: 12 * 128000 / 44100 = 34.83 slots of 4 bytes a
    frame, so a frame is 34 slots plus a padding slot whenever the running sum of 34.83 passes the
    next whole number. All bit allocations are 0 (silence)."""
    exact = 12 * 128000 / 44100
    out = b""
    for i in range(frames):
        pad = int((i + 1) * exact) - int(i * exact) - int(exact)
        hdr = bytes([0xFF, 0xFF, 0x40 | pad << 1, 0x04])
        out += hdr + bytes((int(exact) + pad) * 4 - 4)
    return out


def main():
    tmp, out = sys.argv[1:3]
    plain64, plain128, plainvbr = (read(tmp, n) for n in ("plain64.mp3", "plain128.mp3", "plainvbr.mp3"))
    frames128 = frame_offsets(plain128)

    # Two ID3v2 tags in a row, versions 2.2 and 2.3, then the audio.
    write(out, "id3v22_id3v23.mp3", id3v22(b"First tag", padding=16) + id3v23(b"Second tag", padding=32) + plain64)

    # ID3v2.4 with a footer at the start; and one at the end, before an ID3v1.1 tag.
    write(out, "id3v24_footer.mp3", id3v24_with_footer(b"Tag with footer") + plain64)
    write(out, "id3v24_footer_appended.mp3", plain64 + id3v24_with_footer(b"Appended tag") + id3v1(b"Sine", 4))

    # 64 bytes after an ID3v2.3 tag that are neither tag nor frame; at their byte 20 a header that
    # no frame follows (its next header would fall inside the first real frame).
    junk = bytes(20) + b"\xff\xfb\x90\x64" + bytes(40)
    write(out, "junk_after_id3v2.mp3", id3v23(b"Junk follows") + junk + plain128)

    # Two breaks: 100 bytes of text spliced in after frame 4 (the walk finds no header where frame
    # 5 should begin and skips the 100 bytes), and 200 bytes cut out of frame 12 (frame 12's
    # length then points 200 bytes into frame 13; the walk goes on at frame 14, frame 13 is lost).
    spliced = b"spliced text, not a frame. " * 4
    spliced = spliced[:100]
    p5 = frames128[5][0]
    p12 = frames128[12][0]
    write(out, "sync_losses.mp3", plain128[:p5] + spliced + plain128[p5:p12 + 100] + plain128[p12 + 300:])

    # The last frame cut off 150 bytes after its header; once at the end of the file, once before
    # an ID3v1 tag.
    cut = plain128[:frames128[-1][0] + 150]
    write(out, "truncated_last_frame.mp3", cut)
    write(out, "truncated_last_frame_id3v1.mp3", cut + id3v1(b"Cut short"))

    # An ID3v2.3 header whose size (0x0FFFFFFF, the largest syncsafe one) points far past the end
    # of the file, with a 20-byte body after it and then the audio.
    bogus = id3v23(b"Size lies")
    write(out, "id3v2_size_past_end.mp3", bogus[:6] + b"\x7f\x7f\x7f\x7f" + bogus[10:] + plain64)

    # lame_vbr_v2.mp3 with its Xing frame count (bytes 44-47 of the file: the Xing tag at 36, its
    # flags, then the count) set to 0 and to 2^32 - 1. The LAME tag's CRC covers those bytes and
    # now fails.
    vbr = read(out, "lame_vbr_v2.mp3")
    assert vbr[36:40] == b"Xing" and struct.unpack(">I", vbr[40:44])[0] & 1
    write(out, "xing_frames_0.mp3", vbr[:44] + struct.pack(">I", 0) + vbr[48:])
    write(out, "xing_frames_max.mp3", vbr[:44] + struct.pack(">I", 0xFFFFFFFF) + vbr[48:])

    # lame_crc.mp3 with the CRC bytes of its frame 5 (audio frame 4, after the Info frame) inverted.
    crc = bytearray(read(out, "lame_crc.mp3"))
    p = frame_offsets(bytes(crc))[5][0]
    crc[p + 4] ^= 0xFF
    crc[p + 5] ^= 0xFF
    write(out, "lame_crc_one_failed.mp3", bytes(crc))

    # Lyrics3v2 between the audio and an ID3v1 tag.
    write(out, "lyrics3v2_id3v1.mp3", plain64 + lyrics3v2(b"[00:00]A sine at 440 Hz") + id3v1(b"Sine"))

    # A Fraunhofer VBRI frame before LAME VBR frames.
    write(out, "vbri.mp3", vbri_frame(plainvbr) + plainvbr)

    # No frame at all: an ID3v2.3 tag and text with one header in it that no frame follows.
    write(out, "no_frames.mp3", id3v23(b"Only a tag") + b"No audio here. " * 8 + b"\xff\xfb\x90\x64" + b"The end." * 8)

    # Layer I, which no encoder here writes.
    write(out, "layer1_44100_128.mp1", layer1(40))

    # lame_id3v2_id3v1.mp3 cut after its ID3v2.3 tag, its Info frame (LAME tag CRC intact) and 3
    # bytes of the next frame (less than its header), then a Lyrics3v2 and an APEv2 tag. Nothing
    # follows the Info frame as a frame; its checked LAME tag alone makes it the first frame.
    lame = read(out, "lame_id3v2_id3v1.mp3")
    info_end = 216 + frame_offsets(lame[216:-128])[1][0]
    assert lame[216 + 36:216 + 40] == b"Info"
    write(out, "info_frame_then_cut_frame.mp3", lame[:info_end + 3] + lyrics3v2(b"[00:00]Cut short") +
          apev2([(b"Title", b"Sine")]))

    tag_fixtures(out)


def id3v23_frame(name, text):
    """An ID3v2.3 text frame (or COMM with language "eng" and an empty description), Latin-1."""
    if name == b"COMM":
        data = b"\0eng\0" + text
    else:
        data = b"\0" + text
    return name + struct.pack(">I", len(data)) + b"\0\0" + data


def tag_fixtures(out):
    """Tags as their readers read them; made from lame_cbr128.mp3 (an Info frame and 20 audio
    frames, no tag) alone, so that they can be made again by themselves:
    python3 -c 'import handmade; handmade.tag_fixtures("OUT")' in this folder."""
    audio = read(out, "lame_cbr128.mp3")

    # ID3v2.3 tags whose size the tagger wrote as a plain 32-bit number, not syncsafe. 200 bytes
    # (00 00 00 C8): the last byte's top bit is set, which no syncsafe size has.
    body = id3v23_frame(b"TIT2", b"Size not syncsafe") + id3v23_frame(b"TPE1", b"mpegheader")
    body += bytes(200 - len(body))
    write(out, "id3v23_size_not_syncsafe.mp3", b"ID3\x03\x00\x00" + struct.pack(">I", len(body)) + body + audio)
    # 320 bytes (00 00 01 40), which read as syncsafe are 192: they end inside the comment's text.
    body = id3v23_frame(b"TIT2", b"Size written plain") + id3v23_frame(b"COMM", b"A comment. " * 24)
    body += bytes(320 - len(body))
    assert body[192] not in (0, 0xFF)
    write(out, "id3v23_size_plain.mp3", b"ID3\x03\x00\x00" + struct.pack(">I", len(body)) + body + audio)

    # 2047 bytes of text, then an ID3v2.3 tag, then the audio: the junk holds a tag.
    junk = (b"Not a tag, not a frame. " * 86)[:2047]
    write(out, "junk_then_id3v2.mp3", junk + id3v23(b"After junk", padding=16) + audio)

    # An APEv2 tag after the audio whose header and footer both say 24 bytes fewer than their
    # items take (a tagger that rewrote an item and not the sizes), then an ID3v1 tag.
    ape = apev2([(b"Title", b"Sizes disagree"), (b"Artist", b"mpegheader")])
    items = ape[32:-32]
    stated = len(items) - 24 + 32

    def block(flags):
        return b"APETAGEX" + struct.pack("<IIII", 2000, stated, 2, flags) + bytes(8)

    write(out, "ape_sizes_disagree.mp3", audio + block(0xA0000000) + items + block(0x80000000) +
          id3v1(b"After APE"))


if __name__ == "__main__":
    main()
