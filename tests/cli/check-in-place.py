#!/usr/bin/python3
"""A repair in place keeps the file what it was to its users, or leaves it as it was:

    check-in-place.py MPEGHEADER_CLI

- as root, on a file of nobody's (group nogroup, mode 640) with an extended attribute and an
  ACL, in a folder whose default ACL would give a new file another: the repaired file has the
  owner, group, mode, attributes and ACL of the original (getfacl, getfattr, stat), and with
  --keep-times its modification time; without it, a new one;
- as a user who is not root: a file whose group the user is not in, which the copy cannot be
  given (not written, no NAME.orig, the original as it was, and the words say why); a file of
  another user's in a sticky folder (mode 1777), which only its owner may replace there;
- a file that changes while it is repaired (it grows, its time is set, a byte of its junk is
  written): the run is held (SIGSTOP) while the copy of a 50 MB file is written, the original
  changed, and the run let go: it is left as changed, without NAME.orig, and the message says so;
- a rename that fails (strace injects EPERM into it): no NAME.orig, the words say why;
- a signal while the copy takes its name (strace holds the rename for a while): the file is
  replaced, its JSON object whole and the array closed, status 130, and the message says that
  the stop came too late for it; a second signal then ends the run once the name is taken.

Exits 0 when every case holds, 1 when one does not, 77 when none could be run (no root, no
setfacl/setfattr). A case that cannot be set up here is named and skipped.
"""

import importlib.util
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "data")
CASES = os.path.join(DATA, "repair")
SMALL, SMALL_REPAIRED = "leading_junk_lame_vbr.mp3", "ref_lame_vbr.mp3"
NOBODY = 65534
DAEMON = 1

sys.dont_write_bytecode = True
# The big damaged file and the way to hold a run while it writes its copy, as the failure cases
# of the repair make them.
_spec = importlib.util.spec_from_file_location("check_failures", os.path.join(os.path.dirname(HERE), "repair",
                                                                                 "check-failures.py"))
failures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(failures)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True, errors="replace").stdout


def what_users_see(path):
    """Owner, group, mode, ACL and extended attributes, as stat, getfacl and getfattr tell them."""
    s = os.stat(path)
    attributes = tool("getfattr", "--absolute-names", "-d", "-m", "-", "-e", "hex", path).splitlines()[1:]
    return {"owner": s.st_uid, "group": s.st_gid, "mode": oct(stat.S_IMODE(s.st_mode)),
            "acl": tool("getfacl", "-c", "-p", path), "attributes": sorted(a for a in attributes if a)}


class Run:
    def __init__(self, cli):
        self.cli = cli
        self.failed, self.skipped, self.passed = [], [], 0

    def case(self, name, checks, note=""):
        bad = [what for ok, what in checks if not ok]
        self.failed += ["%s: %s" % (name, what) for what in bad]
        self.passed += not bad
        print("%-52s %s  %s" % (name, "FAIL" if bad else "ok  ", note[:150]))

    def skip(self, name, why):
        self.skipped.append(name)
        print("%-52s skipped: %s" % (name, why))


def said(err):
    """The line of standard error that tells what became of the file."""
    lines = err.strip().splitlines()
    return next((line for line in lines if not line.startswith("mpegheader-cli:")), lines[-1] if lines else "")


def as_user(user):
    def setup():
        os.setgroups([])
        os.setgid(user)
        os.setuid(user)
    return setup


def folder_with_damaged(tmp, label, mode=0o755):
    folder = os.path.join(tmp, label)
    os.makedirs(folder)
    os.chmod(folder, mode)
    path = os.path.join(folder, "a.mp3")
    shutil.copyfile(os.path.join(CASES, SMALL), path)
    return folder, path


def keeps_what_users_see(run, tmp):
    name = "keeps owner, group, mode, ACL, attributes"
    folder, path = folder_with_damaged(tmp, "identity")
    os.chown(path, NOBODY, NOBODY)
    os.chmod(path, 0o640)
    subprocess.run(["setfattr", "-n", "user.comment", "-v", "kept as it was", path], check=True)
    subprocess.run(["setfacl", "-m", "u:daemon:r", path], check=True)
    # A new file in this folder would get an ACL of its own from it.
    subprocess.run(["setfacl", "-d", "-m", "u:bin:rwx", folder], check=True)
    before = what_users_see(path)
    old = os.stat(path).st_mtime_ns - 86400 * 10**9 * 365
    for keep in (True, False):
        shutil.copyfile(os.path.join(CASES, SMALL), path)
        os.utime(path, ns=(old, old))
        for leftover in (path + ".orig",):
            if os.path.exists(leftover):
                os.remove(leftover)
        p = subprocess.run([run.cli, "--repair", "--in-place"] + (["--keep-times"] if keep else []) + [path],
                           capture_output=True, text=True, errors="replace")
        after = what_users_see(path)
        mtime = os.stat(path).st_mtime_ns
        run.case("%s%s" % (name, ", --keep-times" if keep else ""), [
            (p.returncode == 0, "status %d: %s" % (p.returncode, p.stderr.strip()[-300:])),
            (read(path) == read(os.path.join(CASES, SMALL_REPAIRED)), "not the repaired file"),
            (after == before, "before %s, after %s" % (before, after)),
            ((mtime == old) == keep, "modification time %d, the original's %d" % (mtime, old)),
        ], "%s:%s %s, %d attributes" % (after["owner"], after["group"], after["mode"], len(after["attributes"])))


def refused(run, name, folder, path, user, words):
    """Runs as `user`: not written, the original as it was, no NAME.orig, and `words` said."""
    before = sorted(os.listdir(folder))
    original = read(path)
    p = subprocess.run([run.cli, "--repair", "--in-place", path], capture_output=True, text=True, errors="replace",
                       preexec_fn=as_user(user))
    run.case(name, [
        (p.returncode == 1, "status %d" % p.returncode),
        (words in p.stderr, "standard error does not say %r: %r" % (words, p.stderr.strip()[-300:])),
        (sorted(os.listdir(folder)) == before, "the folder holds %s, before %s" % (sorted(os.listdir(folder)), before)),
        (read(path) == original, "the original changed"),
    ], said(p.stderr))


def refused_as_user(run, tmp):
    folder, path = folder_with_damaged(tmp, "group", 0o777)
    os.chown(path, DAEMON, 0)
    os.chmod(path, 0o664)
    refused(run, "another group's file, not root", folder, path, DAEMON,
            "could not be given the owner and group of")
    folder, path = folder_with_damaged(tmp, "sticky", 0o1777)
    os.chown(path, NOBODY, NOBODY)
    os.chmod(path, 0o666)
    refused(run, "another user's file in a sticky folder", folder, path, DAEMON,
            "lets only a file's owner replace it (its sticky bit is set)")


def changed_while_repaired(run, tmp):
    def write_at(offset):
        def write(path):
            with open(path, "r+b") as f:
                f.seek(offset)
                f.write(b"!")
        return write
    changes = {
        "grows": lambda path: open(path, "ab").write(b"more"),
        "shrinks": lambda path: os.truncate(path, os.path.getsize(path) // 2),
        "its time is set": lambda path: os.utime(path, ns=(10**18, 10**18)),
        # The junk before the first frame, which the copy leaves out, and a byte of the audio.
        "a byte of its junk is written": write_at(500),
        "a byte of its audio is written": write_at(5000),
    }
    for label, change in changes.items():
        name = "changed while repaired: %s" % label
        folder = os.path.join(tmp, "changed-" + label.replace(" ", "-"))
        os.makedirs(folder)
        path = os.path.join(folder, "big.mp3")
        failures.big_damaged(path)
        before = set(os.listdir(folder))
        p = subprocess.Popen([run.cli, "--repair", "--in-place", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = failures.hold_while_writing(p, folder, before, True)
        if seen is None:
            p.communicate()
            run.skip(name, "the run was done before its copy was seen")
            continue
        change(path)
        changed = read(path)
        p.send_signal(signal.SIGCONT)
        out, err = p.communicate()
        err = err.decode(errors="replace")
        run.case(name, [
            (p.returncode == 1, "status %d: %s" % (p.returncode, err.strip()[-300:])),
            ("changed while it was repaired" in err, "standard error: %r" % err.strip()[-300:]),
            (set(os.listdir(folder)) == before, "the folder holds %s" % sorted(os.listdir(folder))),
            (read(path) == changed, "the changed file was replaced"),
        ], said(err))


def strace_run(cli, injection, arguments):
    """The command line under strace, which holds or fails its renames as `injection` says. A
    sanitizer build's leak check cannot run under ptrace, and would end the run with status 1."""
    environment = dict(os.environ)
    environment["ASAN_OPTIONS"] = ":".join(filter(None, [environment.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return subprocess.Popen(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                             "-e", "inject=rename,renameat,renameat2:" + injection, cli] + arguments,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)


def traced_child(p):
    """The command line's process under strace."""
    for _ in range(500):
        try:
            with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    return None


def rename_fails(run, tmp):
    name = "rename fails: no NAME.orig left"
    folder, path = folder_with_damaged(tmp, "rename-fails")
    original = read(path)
    p = strace_run(run.cli, "error=EPERM", ["--repair", "--in-place", path])
    out, err = p.communicate()
    err = err.decode(errors="replace")
    run.case(name, [
        (p.returncode == 1, "status %d: %s" % (p.returncode, err.strip()[-300:])),
        ("could not be replaced by its copy" in err, "standard error: %r" % err.strip()[-300:]),
        (sorted(os.listdir(folder)) == ["a.mp3"], "the folder holds %s" % sorted(os.listdir(folder))),
        (read(path) == original, "the original changed"),
    ], said(err))


def signal_while_naming(run, tmp):
    for second in (False, True):
        name = "signal while naming%s" % (", then a second" if second else "")
        folder, path = folder_with_damaged(tmp, "signal-naming" + ("-twice" if second else ""))
        later = os.path.join(folder, "b.mp3")
        shutil.copyfile(os.path.join(CASES, SMALL), later)
        original = read(path)
        p = strace_run(run.cli, "delay_enter=2000000", ["--json", "--jobs", "1", "--repair", "--in-place", path, later])
        child = traced_child(p)
        # The backup name comes just before the copy takes the file's name.
        for _ in range(1000):
            if os.path.exists(path + ".orig"):
                break
            time.sleep(0.005)
        if child is None or not os.path.exists(path + ".orig"):
            p.communicate()
            run.skip(name, "the copy's naming was not seen")
            continue
        try:
            os.kill(child, signal.SIGINT)
            if second:
                time.sleep(0.2)
                os.kill(child, signal.SIGINT)
        except ProcessLookupError:
            p.communicate()
            run.skip(name, "the run ended before the signal")
            continue
        out, err = p.communicate()
        out, err = out.decode(errors="replace"), err.decode(errors="replace")
        checks = [
            (read(path) == read(os.path.join(CASES, SMALL_REPAIRED)), "the file is not the repaired copy"),
            (read(path + ".orig") == original, "NAME.orig is not the original"),
            (read(later) == read(os.path.join(CASES, SMALL)), "the file after it was repaired too"),
        ]
        if second:
            checks.append((p.returncode in (-signal.SIGINT, 128 + signal.SIGINT), "status %d" % p.returncode))
        else:
            try:
                document = json.loads(out)
            except ValueError:
                document = None
            checks += [
                (p.returncode == 130, "status %d: %s" % (p.returncode, err.strip()[-300:])),
                (document is not None and [o["file"] for o in document] == [path], "the JSON: %r" % out[-300:]),
                (document is not None and document[0]["repair"]["result"] == "written", "not reported written"),
                ("the stop came as its repaired copy took its name" in err, "standard error: %r" % err[-300:]),
            ]
        run.case(name, checks, "status %d; %s" % (p.returncode, said(err)))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-in-place.py MPEGHEADER_CLI")
    run = Run(sys.argv[1])
    missing = [t for t in ("setfacl", "getfacl", "setfattr", "getfattr") if shutil.which(t) is None]
    if os.geteuid() != 0 or missing:
        print("check-in-place.py: needs root and %s" % " ".join(missing or ["nothing else"]))
        sys.exit(77)
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o755)
        keeps_what_users_see(run, tmp)
        refused_as_user(run, tmp)
        changed_while_repaired(run, tmp)
        if shutil.which("strace"):
            rename_fails(run, tmp)
            signal_while_naming(run, tmp)
        else:
            run.skip("rename fails, signal while naming", "no strace")
    print("in place: %d cases hold, %d fail, %d skipped" % (run.passed, len(run.failed), len(run.skipped)))
    for failure in run.failed:
        print("  " + failure)
    sys.exit(1 if run.failed else 0)


if __name__ == "__main__":
    main()
