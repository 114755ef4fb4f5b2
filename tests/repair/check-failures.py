#!/usr/bin/python3
"""Makes `mpegheader-cli --repair` fail while it writes, and checks that every failure leaves the
original byte for byte and its folder as it was, with the exit status and a message:

    check-failures.py MPEGHEADER_CLI

- a full disk: RLIMIT_FSIZE (ulimit -f) below the copy's size, SIGXFSZ ignored, so that write()
  fails with EFBIG as it fails with ENOSPC on a full disk; with --output-dir and --in-place;
- a folder it may not write to (mode 555): run as an unprivileged user (nobody) where this runs
  as root, since root writes into a 555 folder anyway; with --output-dir and --in-place;
- a stop in the middle: SIGINT and SIGTERM once the copy of a 50 MB file is being written in the
  target folder, under a temporary name or none (O_TMPFILE, seen in /proc/PID/fd): the process
  is held with SIGSTOP, what it has written noted, the signal sent and the process let go, so
  that the signal surely comes between the copy's first byte and its name; no timing involved;
- a name already taken in --output-dir, also --output-dir naming the original's own folder;
- and --in-place done: with NAME.orig kept, with --no-backup, and with a NAME.orig there before.

Exits 0 when every case holds, 1 when one does not. A case that cannot be set up here (root,
and no user to drop to) is named and skipped.
"""

import hashlib
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(os.path.dirname(HERE), "data", "repair")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "data", "stream"))
import frames  # noqa: E402

# A small damaged file and what its repair gives: 300 bytes of junk before the Xing frame.
SMALL, SMALL_REPAIRED = "leading_junk_lame_vbr.mp3", "ref_lame_vbr.mp3"
NOBODY = 65534


def read(path):
    with open(path, "rb") as f:
        return f.read()


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def snapshot(folder):
    """Every entry of a folder with its bytes' digest and permission bits."""
    return {name: (digest(os.path.join(folder, name)), stat.S_IMODE(os.stat(os.path.join(folder, name)).st_mode))
            for name in sorted(os.listdir(folder))}


def big_damaged(path):
    """About 50 MB: an ID3v2 tag, 1000 bytes of junk, then the 24 audio frames of
    ../data/stream/lame_vbr_v2.mp3 (after its Xing frame) 10000 times, then an ID3v1 tag. Its first
    audio frame has main_data_begin 0, so the repeats join without a reservoir underflow (as in
    the inspector's long-file test); the plan drops the junk and adds a Xing frame."""
    data = read(os.path.join(os.path.dirname(HERE), "data", "stream", "lame_vbr_v2.mp3"))
    r = frames.walk(data)
    audio = data[r["audio"][0][0]:]
    tag = b"ID3\x03\x00\x00\x00\x00\x00\x16" + b"TIT2\x00\x00\x00\x0c\x00\x00\x00big damaged" + bytes(0)
    assert len(tag) == 10 + 0x16
    with open(path, "wb") as f:
        f.write(tag + bytes(range(256)) * 3 + b"junk" * 58)
        for _ in range(10000):
            f.write(audio)
        f.write(b"TAG" + b"big damaged".ljust(30, b"\0") + bytes(95))
    return os.path.getsize(path)


class Run:
    def __init__(self, cli):
        self.cli = cli
        self.failed = []
        self.skipped = []
        self.passed = 0

    def expect(self, case, ok, what):
        if not ok:
            self.failed.append("%s: %s" % (case, what))
        return ok


def preexec(limit=None, user=None):
    def setup():
        if limit is not None:
            # What a full disk does to write(): an error, not a signal.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if user is not None:
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
    return setup


def folder_with(tmp, label, name, source):
    folder = os.path.join(tmp, label)
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    path = os.path.join(folder, name)
    shutil.copyfile(source, path)
    os.chmod(path, 0o644)
    return folder, path


def failure_case(run, case, args, watched, original, limit=None, user=None, status=1):
    """Runs the command line, which must fail with `status` and a message naming the file, and
    leave every watched folder as it was."""
    before = {f: snapshot(f) for f in watched}
    digest_before = digest(original)
    p = subprocess.run([run.cli, "--repair"] + args, capture_output=True, text=True, errors="replace",
                       preexec_fn=preexec(limit, user))
    name = os.path.basename(original)
    ok = run.expect(case, p.returncode == status, "exit status %d, expected %d; standard error: %s" %
                    (p.returncode, status, p.stderr.strip()[-300:]))
    ok &= run.expect(case, name in p.stderr, "standard error does not name %s: %r" % (name, p.stderr.strip()[-300:]))
    ok &= run.expect(case, digest(original) == digest_before, "the original changed")
    for f in watched:
        after = snapshot(f)
        ok &= run.expect(case, after == before[f], "%s: %s before, %s after" %
                         (f, sorted(before[f]), sorted(after)))
    print("%-44s %s  status %d: %s" % (case, "ok  " if ok else "FAIL", p.returncode,
                                       (p.stderr.strip().splitlines() or ["(nothing on standard error)"])[-1][:150]))
    run.passed += ok


def can_drop_to_nobody(cli, probe_file):
    """Whether the command line runs as nobody here and reads the file: the build tree and the
    temporary folder must be open to others."""
    try:
        p = subprocess.run([cli, "--check", probe_file], capture_output=True, preexec_fn=preexec(user=NOBODY))
    except (OSError, subprocess.SubprocessError) as e:
        return "cannot run as nobody: %s" % e
    if p.returncode not in (0, 3):
        return "as nobody the command line cannot read %s (status %d: %s)" % (probe_file, p.returncode,
                                                                              p.stderr.decode(errors="replace")[-200:])
    return None


def files_being_written(p, watch, before):
    """{name: size} of the files the process has made in `watch` so far: new entries of the
    folder, and files it holds open there that have no name yet (Linux's O_TMPFILE, which
    /proc/PID/fd shows as "FOLDER/#INODE (deleted)")."""
    found = {}
    for n in set(os.listdir(watch)) - set(before):
        try:
            found[n] = os.path.getsize(os.path.join(watch, n))
        except FileNotFoundError:
            pass
    fds = "/proc/%d/fd" % p.pid
    folder = os.path.realpath(watch) + "/"
    try:
        descriptors = os.listdir(fds)
    except FileNotFoundError:
        descriptors = []
    for fd in descriptors:
        try:
            target = os.readlink(os.path.join(fds, fd))
            if target.startswith(folder) and os.path.basename(target).split(" ")[0] not in before:
                found["fd %s: %s" % (fd, target[len(folder):])] = os.stat(os.path.join(fds, fd)).st_size
        except (FileNotFoundError, ProcessLookupError):
            pass
    return found


def hold_while_writing(p, watch, before, written):
    """Polls until the process has a new file in `watch` (and, with `written`, one holding some
    bytes), then holds the process with SIGSTOP. Returns {file: size} of what it had then, or
    None when the process ended first."""
    while p.poll() is None:
        found = files_being_written(p, watch, before)
        if found and (not written or any(found.values())):
            p.send_signal(signal.SIGSTOP)
            return files_being_written(p, watch, before) or found
    return None


def stop_case(run, case, sig, status, args, watch, original):
    """Starts a repair of the big file, holds it (SIGSTOP) once its temporary file in `watch`
    holds bytes (or, where the run got past that unseen, as soon as the file appears), sends
    `sig`, lets it go on, and checks that it ends with `status`, a message, and the folder as it
    was."""
    before = snapshot(watch)
    digest_before = digest(original)
    for written in (True, False):
        p = subprocess.Popen([run.cli, "--repair"] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = hold_while_writing(p, watch, before, written)
        if seen is not None:
            break
        out, err = p.communicate()
        if snapshot(watch) != before or digest(original) != digest_before:
            break  # it finished: what it left is judged below
    if seen is None:
        run.expect(case, False, "the run ended (status %d) before a file appeared in %s: %s; the folder holds %s" %
                   (p.returncode, watch, err.decode(errors="replace").strip()[-300:], sorted(os.listdir(watch))))
        print("%-44s FAIL  no temporary file seen" % case)
        return
    p.send_signal(sig)
    p.send_signal(signal.SIGCONT)
    out, err = p.communicate()
    err = err.decode(errors="replace")
    ok = run.expect(case, p.returncode == status, "exit status %d, expected %d after %s; %s" %
                    (p.returncode, status, signal.Signals(sig).name, err.strip()[-300:]))
    ok &= run.expect(case, err.strip() != "", "nothing on standard error")
    ok &= run.expect(case, digest(original) == digest_before, "the original changed")
    after = snapshot(watch)
    ok &= run.expect(case, after == before, "%s: %s before, %s after" % (watch, sorted(before), sorted(after)))
    print("%-44s %s  stopped with %s while %s; status %d: %s" % (
        case, "ok  " if ok else "FAIL", signal.Signals(sig).name,
        ", ".join("%s had %d bytes" % kv for kv in seen.items()), p.returncode,
        (err.strip().splitlines() or ["(nothing)"])[-1][:120]))
    run.passed += ok


def in_place_case(run, case, label, tmp, extra, keep_backup, stale_backup=False):
    folder, path = folder_with(tmp, label, SMALL, os.path.join(CASES, SMALL))
    os.chmod(path, 0o640)
    original = read(path)
    stale = b"an older backup, not to be lost\n"
    if stale_backup:
        with open(path + ".orig", "wb") as f:
            f.write(stale)
    p = subprocess.run([run.cli, "--repair", "--in-place"] + extra + [path], capture_output=True, text=True,
                       errors="replace")
    names = sorted(os.listdir(folder))
    repaired = read(os.path.join(CASES, SMALL_REPAIRED))
    if SMALL not in names:
        run.expect(case, False, "%s is gone; the folder holds %s (status %d: %s)" %
                   (SMALL, names, p.returncode, p.stderr.strip()[-300:]))
        print("%-44s FAIL  status %d, folder %s" % (case, p.returncode, names))
        return
    if stale_backup:
        # Never a byte lost: the older backup stays, and the original's bytes are still somewhere
        # in the folder (under NAME when the run refuses, under another backup name when not).
        contents = {n: read(os.path.join(folder, n)) for n in names}
        ok = run.expect(case, contents.get(SMALL + ".orig") == stale, "the older NAME.orig was overwritten")
        ok &= run.expect(case, original in contents.values(), "the original's bytes are nowhere in %s" % names)
        ok &= run.expect(case, p.returncode in (0, 1), "exit status %d" % p.returncode)
        if p.returncode == 1:
            ok &= run.expect(case, names == [SMALL, SMALL + ".orig"] and contents[SMALL] == original,
                             "refused, but the folder holds %s" % names)
    else:
        want = [SMALL, SMALL + ".orig"] if keep_backup else [SMALL]
        ok = run.expect(case, p.returncode == 0, "exit status %d: %s" % (p.returncode, p.stderr.strip()[-300:]))
        ok &= run.expect(case, names == want, "the folder holds %s, not %s" % (names, want))
        ok &= run.expect(case, read(path) == repaired, "%s is not the repaired file %s" % (SMALL, SMALL_REPAIRED))
        ok &= run.expect(case, stat.S_IMODE(os.stat(path).st_mode) == 0o640,
                         "the repaired file's mode is %o, not the original's 640" % stat.S_IMODE(os.stat(path).st_mode))
        if keep_backup and os.path.exists(path + ".orig"):
            ok &= run.expect(case, read(path + ".orig") == original, "NAME.orig is not the original byte for byte")
    print("%-44s %s  status %d, folder %s" % (case, "ok  " if ok else "FAIL", p.returncode, names))
    run.passed += ok


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-failures.py MPEGHEADER_CLI")
    run = Run(sys.argv[1])
    small = os.path.join(CASES, SMALL)
    small_size = os.path.getsize(os.path.join(CASES, SMALL_REPAIRED))
    tmp = tempfile.mkdtemp(prefix="repair-failures-")
    try:
        os.chmod(tmp, 0o755)

        # A full disk: room for 4096 bytes, the copy needs 5962.
        folder, path = folder_with(tmp, "full-disk", SMALL, small)
        out = os.path.join(tmp, "full-disk-out")
        os.makedirs(out)
        failure_case(run, "full disk, --output-dir", ["--output-dir", out, path], [folder, out], path,
                     limit=4096)
        failure_case(run, "full disk, --in-place", ["--in-place", path], [folder], path, limit=4096)
        assert small_size > 4096

        # A folder it may not write to.
        folder, path = folder_with(tmp, "read-only", SMALL, small)
        out = os.path.join(tmp, "read-only-out")
        os.makedirs(out)
        user = NOBODY if os.geteuid() == 0 else None
        why_not = can_drop_to_nobody(run.cli, path) if user is not None else None
        if why_not:
            run.skipped.append("read-only folder: running as root, and %s" % why_not)
        else:
            os.chmod(out, 0o555)
            failure_case(run, "read-only folder, --output-dir", ["--output-dir", out, path], [folder, out], path,
                         user=user)
            os.chmod(folder, 0o555)
            failure_case(run, "read-only folder, --in-place", ["--in-place", path], [folder], path, user=user)
            failure_case(run, "read-only folder, --in-place --no-backup", ["--in-place", "--no-backup", path],
                         [folder], path, user=user)
            os.chmod(folder, 0o755)
            os.chmod(out, 0o755)

        # A name already taken.
        folder, path = folder_with(tmp, "taken", SMALL, small)
        out = os.path.join(tmp, "taken-out")
        os.makedirs(out)
        with open(os.path.join(out, SMALL), "wb") as f:
            f.write(b"a file of the same name, not to be overwritten\n")
        failure_case(run, "name taken in --output-dir", ["--output-dir", out, path], [folder, out], path)
        failure_case(run, "--output-dir is the original's folder", ["--output-dir", folder, path], [folder], path)

        # Stopped in the middle.
        big_folder = os.path.join(tmp, "big")
        os.makedirs(big_folder)
        big = os.path.join(big_folder, "big.mp3")
        big_damaged(big)
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            out = os.path.join(tmp, "stop-out-%d" % sig)
            os.makedirs(out)
            stop_case(run, "%s while writing, --output-dir" % signal.Signals(sig).name, sig, status,
                      ["--output-dir", out, big], out, big)
        stop_case(run, "SIGTERM while writing, --in-place", signal.SIGTERM, 143, ["--in-place", big], big_folder, big)

        # In place, done.
        in_place_case(run, "--in-place keeps NAME.orig", "in-place", tmp, [], keep_backup=True)
        in_place_case(run, "--in-place --no-backup", "in-place-no-backup", tmp, ["--no-backup"], keep_backup=False)
        in_place_case(run, "--in-place with a NAME.orig there before", "in-place-old-backup", tmp, [],
                      keep_backup=True, stale_backup=True)
    finally:
        for root, dirs, _ in os.walk(tmp):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(tmp)

    for s in run.skipped:
        print("skipped: " + s)
    for f in run.failed:
        print("FAILED: " + f)
    print("%d cases as expected, %d failed, %d skipped" % (run.passed, len(set(f.split(":")[0] for f in run.failed)),
                                                           len(run.skipped)))
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
