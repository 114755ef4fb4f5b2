#!/usr/bin/python3
"""Walks MPEG audio files by the format's own arithmetic and prints what a stream prober should
find in them: the expected values of the stream fixtures where no general tool reads a file
(free format, hand-made breakage), and a cross-check of the tools where they do.

    frames.py [--frames] FILE...

Independent of the C++ code on purpose: the frame length comes from the header alone,

    Layer I                     (12 * bitrate / sampling rate + padding) * 4 bytes
    Layer II, MPEG 1 Layer III  144 * bitrate / sampling rate + padding
    MPEG 2/2.5 Layer III        72 * bitrate / sampling rate + padding

(bitrate in bit/s, whole bytes, the fraction cut off), and a free-format frame is as long as the
distance from its header to the next one of the same stream, less its padding byte.

The rules this walk follows, the same as the prober's:
- ID3v2 tags are taken from the start while each one fits into the file.
- Tags at the end (ID3v1, Lyrics3v2, APEv1/2, ID3v2 with footer) are taken backwards from the end.
- The first frame is the first valid header (11-bit sync, no reserved version, layer, bitrate or
  sampling-rate index) whose next frame header follows exactly where its length says, and is of
  the same stream (version, layer, sampling rate); or a whole Layer III frame whose Xing/Info tag
  carries a LAME tag with a matching CRC, which needs no next frame.
- After it, a frame must begin where the last one ended; where none does, the walk notes a sync
  loss and goes on at the next confirmed frame (or the end of the audio).
- A frame that passes the end of the audio is the truncated last frame; it is not counted.
- A Xing/Info tag (after the header and the side information, see info_tags) or a VBRI tag (32 bytes
  after the header) in the first frame makes that frame the info frame, not an audio frame.
"""

import struct
import sys

BITRATES = {  # kbit/s by (MPEG 1?, layer)
    (True, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
    (True, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
    (True, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    (False, 1): [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
    (False, 2): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
    (False, 3): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}
VERSIONS = {3: "MPEG 1", 2: "MPEG 2", 0: "MPEG 2.5"}
MODES = ["stereo", "joint stereo", "dual channel", "mono"]
VBR_METHODS = {0: "unknown", 1: "CBR", 2: "ABR", 3: "VBR rh", 4: "VBR mtrh", 5: "VBR mt", 6: "VBR",
               8: "CBR 2-pass", 9: "ABR 2-pass"}


def header(data, pos):
    """The frame a header at `pos` starts, as a dict, or None."""
    if pos + 4 > len(data):
        return None
    word = struct.unpack(">I", data[pos:pos + 4])[0]
    version, layer_code = word >> 19 & 3, word >> 17 & 3
    bitrate_index, rate_index = word >> 12 & 15, word >> 10 & 3
    if word & 0xFFE00000 != 0xFFE00000 or version == 1 or layer_code == 0 or bitrate_index == 15 \
            or rate_index == 3:
        return None
    layer, mpeg1 = 4 - layer_code, version == 3
    h = dict(version=version, layer=layer, crc=not word >> 16 & 1, bitrate_index=bitrate_index,
             bitrate=BITRATES[(mpeg1, layer)][bitrate_index], rate=RATES[version][rate_index],
             padding=word >> 9 & 1, mode=word >> 6 & 3)
    h["samples"] = 384 if layer == 1 else 1152 if layer == 2 or mpeg1 else 576
    if h["bitrate"]:
        if layer == 1:
            h["length"] = (12 * h["bitrate"] * 1000 // h["rate"] + h["padding"]) * 4
        else:
            h["length"] = h["samples"] // 8 * h["bitrate"] * 1000 // h["rate"] + h["padding"]
    return h


def same_stream(a, b):
    return all(a[k] == b[k] for k in ("version", "layer", "rate"))


def free_length(data, pos, h, end):
    """The length of the free-format frame at `pos`: up to the next header of the same stream."""
    for nxt in range(pos + 4, end - 3):
        n = header(data, nxt)
        if n and n["bitrate_index"] == 0 and same_stream(h, n):
            return nxt - pos
    return None


def frame_length(data, pos, h, end, free_base):
    if h["bitrate"]:
        return h["length"]
    if free_base is not None:
        return free_base + h["padding"]
    length = free_length(data, pos, h, end)
    return length


def confirmed(data, pos, end):
    """The header at `pos` when the next frame's header follows it where its length says."""
    h = header(data, pos)
    if not h:
        return None
    length = frame_length(data, pos, h, end, None)
    if not length:
        return None
    n = header(data, pos + length)
    if pos + length + 4 > end or not n or not same_stream(h, n):
        return None
    if h["bitrate"] == 0:
        h["free_base"] = length - h["padding"]
    return h


def leading_tags(data):
    tags, pos = [], 0
    while data[pos:pos + 3] == b"ID3" and pos + 10 <= len(data):
        major, revision, flags = data[pos + 3], data[pos + 4], data[pos + 5]
        size_bytes = data[pos + 6:pos + 10]
        if major not in (2, 3, 4) or revision == 0xFF or any(b & 0x80 for b in size_bytes):
            break
        size = 10 + (size_bytes[0] << 21 | size_bytes[1] << 14 | size_bytes[2] << 7 | size_bytes[3])
        if major == 4 and flags & 0x10:
            size += 10
        if pos + size > len(data):
            break
        tags.append(("ID3v2.%d" % major, pos, size))
        pos += size
    return tags, pos


def trailing_tags(data, start):
    tags, end, found = [], len(data), True
    while found:
        found = False
        if end - 128 >= start and data[end - 128:end - 125] == b"TAG":
            v11 = data[end - 3] == 0 and data[end - 2] != 0
            tags.insert(0, ("ID3v1.1" if v11 else "ID3v1", end - 128, 128))
            end, found = end - 128, True
        elif end - 15 >= start and data[end - 9:end] == b"LYRICS200" and data[end - 15:end - 9].isdigit():
            size = int(data[end - 15:end - 9]) + 15
            if end - size >= start and data[end - size:end - size + 11] == b"LYRICSBEGIN":
                tags.insert(0, ("Lyrics3v2", end - size, size))
                end, found = end - size, True
        elif end - 32 >= start and data[end - 32:end - 24] == b"APETAGEX":
            version, size, _, flags = struct.unpack("<IIII", data[end - 24:end - 8])
            total = size + (32 if flags & 0x80000000 else 0)
            if end - total >= start:
                tags.insert(0, ("APEv%d" % (version // 1000), end - total, total))
                end, found = end - total, True
        elif end - 10 >= start and data[end - 10:end - 7] == b"3DI":
            s = data[end - 4:end]
            total = 20 + (s[0] << 21 | s[1] << 14 | s[2] << 7 | s[3])
            if end - total >= start and data[end - total:end - total + 3] == b"ID3":
                tags.insert(0, ("ID3v2.%d" % data[end - 7], end - total, total))
                end, found = end - total, True
    return tags, end


def crc16(data, crc=0xFFFF):
    """CRC-16 of MPEG audio: 0x8005, most significant bit first."""
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = (crc << 1 ^ 0x8005 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def crc16_arc(data):
    """The LAME tag's CRC: 0x8005 reflected (0xA001), least significant bit first, preset 0."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = crc >> 1 ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def side_info(h):
    mono = h["mode"] == 3
    return (17 if mono else 32) if h["version"] == 3 else (9 if mono else 17)


def layer3_crc(frame, h):
    """None without a CRC, else whether the stored CRC matches header bytes 2-3 and side info."""
    if not h["crc"] or h["layer"] != 3:
        return None
    end = 6 + side_info(h)
    return crc16(frame[2:4] + frame[6:end]) == struct.unpack(">H", frame[4:6])[0]


def info_tags(frame, h):
    """The Xing/Info or VBRI tag of a first frame, and the LAME extension behind Xing/Info."""
    if h["layer"] != 3:
        return None, None
    # Where LAME writes it and where LAME's, FFmpeg's and mutagen's readers look: 4 bytes of header
    # and the side information, with no room for a CRC; in a protected frame the tag's first two
    # bytes are the side information's last two, and the frame's CRC covers them.
    pos = 4 + side_info(h)
    if frame[pos:pos + 4] in (b"Xing", b"Info"):
        info = dict(type=frame[pos:pos + 4].decode(), toc=False)
        flags = struct.unpack(">I", frame[pos + 4:pos + 8])[0]
        p = pos + 8
        if flags & 1:
            info["frames"] = struct.unpack(">I", frame[p:p + 4])[0]
            p += 4
        if flags & 2:
            info["bytes"] = struct.unpack(">I", frame[p:p + 4])[0]
            p += 4
        if flags & 4:
            info["toc"] = True
            p += 100
        if flags & 8:
            info["quality"] = struct.unpack(">I", frame[p:p + 4])[0]
            p += 4
        encoder = None
        if p + 36 <= len(frame):
            tag = frame[p:p + 36]
            delay_padding = int.from_bytes(tag[21:24], "big")
            # The tag's CRC covers the frame up to the CRC itself: its first 190 bytes where the
            # Xing tag stands at 36 (MPEG 1 stereo), fewer behind the shorter side information.
            encoder = dict(name=tag[:9].rstrip(b" \0").decode("latin-1"),
                           vbr_method=VBR_METHODS.get(tag[9] & 15, "unknown"), lowpass=tag[10] * 100 or None,
                           delay=delay_padding >> 12, padding=delay_padding & 0xFFF,
                           tag_crc_ok=crc16_arc(frame[:p + 34]) == struct.unpack(">H", tag[34:36])[0])
        return info, encoder
    if frame[36:40] == b"VBRI":
        version, delay, quality, size, frames = struct.unpack(">HHHII", frame[40:54])
        entries = struct.unpack(">H", frame[54:56])[0]
        return dict(type="VBRI", frames=frames, bytes=size, toc=entries > 0, quality=quality), None
    return None, None


def checked_info_frame(data, pos, end):
    """The header at `pos` when it starts a whole Layer III frame (not free format) whose LAME tag's
    CRC matches."""
    h = header(data, pos)
    if not h or h["layer"] != 3 or not h["bitrate"] or pos + h["length"] > end:
        return None
    _, encoder = info_tags(data[pos:pos + h["length"]], h)
    return h if encoder and encoder["tag_crc_ok"] else None


def walk(data):
    lead, pos = leading_tags(data)
    audio_start = pos
    trail, end = trailing_tags(data, audio_start)
    r = dict(size=len(data), tags=lead + trail, frames=[], sync_losses=[], truncated=False)
    start = next((p for p in range(pos, end - 3) if confirmed(data, p, end) or checked_info_frame(data, p, end)),
                 None)
    if start is None:
        return r
    first = confirmed(data, start, end) or checked_info_frame(data, start, end)
    free_base = first.get("free_base")
    r.update(first_offset=start, skipped=start - audio_start, first=first)
    pos = start
    while pos < end:
        h = header(data[:end], pos)  # a header cut by the end of the audio is none
        if h and same_stream(h, first):
            length = frame_length(data, pos, h, end, free_base)
            if pos + length > end:
                r["truncated"] = True
                break
            r["frames"].append((pos, length, h))
            pos += length
            continue
        nxt = next((p for p in range(pos + 1, end - 3) if confirmed(data, p, end)), None)
        r["sync_losses"].append((pos, (nxt if nxt is not None else end) - pos))
        if nxt is None:
            break
        pos = nxt
    fpos, flen, fh = r["frames"][0]
    r["info"], r["encoder"] = info_tags(data[fpos:fpos + flen], fh)
    audio = r["frames"][1:] if r["info"] else r["frames"]
    r["audio"] = audio
    checks = [layer3_crc(data[p:p + n], h) for p, n, h in audio]
    r["crc"] = (sum(c is not None for c in checks), sum(c is False for c in checks))
    r["crc_info_frame"] = layer3_crc(data[fpos:fpos + flen], fh) if r["info"] else None
    return r


def summary(name, r, list_frames):
    print("== %s (%d bytes)" % (name, r["size"]))
    for t in r["tags"]:
        print("tag:        %s at %d, %d bytes" % t)
    if "first" not in r:
        print("no confirmed frame")
        return
    f, audio = r["first"], r["audio"]
    rates = [bitrate_of(n, h) for _, n, h in audio]
    duration = len(audio) * f["samples"] / f["rate"]
    total = sum(n for _, n, _ in audio)
    print("first:      %d (skipped %d)" % (r["first_offset"], r["skipped"]))
    print("stream:     %s Layer %d, %d Hz, %s" % (VERSIONS[f["version"]], f["layer"], f["rate"], MODES[f["mode"]]))
    print("frames:     %d audio (%d with the info frame), %.6f s" % (len(audio), len(r["frames"]), duration))
    mode = "free format" if f["bitrate_index"] == 0 else "CBR" if len(set(rates)) == 1 else "VBR"
    if audio:
        print("bitrate:    %s, average %.3f kbit/s (mean of the frames' bitrates; bytes over time %.3f), "
              "min %d, max %d" % (mode, sum(rates) / len(rates), total * 8 / duration / 1000, min(rates), max(rates)))
    modes = [MODES[h["mode"]] for _, _, h in r["frames"]]
    if len(set(modes)) > 1:
        audio_modes = [MODES[h["mode"]] for _, _, h in audio]
        print("modes:      %s" % ", ".join("%s %d" % (m, modes.count(m)) for m in sorted(set(modes), key=modes.index)) +
              " (first frame %s, first audio frame %s, most audio frames %s)" %
              (modes[0], audio_modes[0], max(audio_modes, key=audio_modes.count)))
    print("audio:      %d bytes in audio frames; audio ends at %d" % (total, r["frames"][-1][0] + r["frames"][-1][1]))
    for loss in r["sync_losses"]:
        print("sync loss:  at %d, %d bytes skipped" % loss)
    print("truncated:  %s" % r["truncated"])
    if r["info"]:
        print("info:       %s" % r["info"])
    if r["encoder"]:
        print("encoder:    %s" % r["encoder"])
    print("crc:        %d checked, %d failed (info frame: %s)" % (r["crc"] + (r["crc_info_frame"],)))
    if list_frames:
        for pos, n, h in r["frames"]:
            print("  frame at %d, %d bytes, %d kbit/s%s" % (pos, n, bitrate_of(n, h), " padded" if h["padding"] else ""))


def bitrate_of(length, h):
    """kbit/s of a frame `length` bytes long, the length formula read backwards and rounded."""
    if h["bitrate"]:
        return h["bitrate"]
    slot = 4 if h["layer"] == 1 else 1
    return round((length - h["padding"] * slot) * h["rate"] * 8 / h["samples"] / 1000)


def main():
    args = sys.argv[1:]
    list_frames = "--frames" in args
    for name in (a for a in args if a != "--frames"):
        with open(name, "rb") as f:
            summary(name, walk(f.read()), list_frames)


if __name__ == "__main__":
    main()
