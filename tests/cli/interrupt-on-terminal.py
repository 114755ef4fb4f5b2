"""Runs mpegheader-cli with a pseudo-terminal as its terminal, presses Ctrl+C there once the scan's
progress line shows, and prints as JSON what the terminal received and how the program ended.

    interrupt-on-terminal.py PROGRAM OUTPUT-FILE ARGUMENT...

Standard input and standard error of PROGRAM are the terminal, standard output goes to
OUTPUT-FILE. Ctrl+C is typed, not sent: the terminal's line discipline turns it into SIGINT for
the program's process group, as in a shell. Echo is off, so that "^C" does not mix into what the
program writes. Printed: {"interrupted": bool, "exitStatus": N or null, "signal": N or null,
"terminal": text}, the terminal's bytes as Latin-1.
"""

import json
import os
import pty
import select
import signal
import sys
import termios
import time

PATIENCE_SECONDS = 60


def main():
    program, output_file, *arguments = sys.argv[1:]
    child, terminal = pty.fork()
    if child == 0:
        # As in a shell's foreground job, also when the tests run where SIGINT is ignored.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        output = os.open(output_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(output, 1)
        attributes = termios.tcgetattr(0)
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(0, termios.TCSANOW, attributes)
        os.execv(program, [program, *arguments])

    received = b""
    interrupted = False
    deadline = time.monotonic() + PATIENCE_SECONDS
    while True:
        left = deadline - time.monotonic()
        ready, _, _ = select.select([terminal], [], [], max(left, 0))
        if not ready:
            os.kill(child, signal.SIGKILL)
            break
        try:
            piece = os.read(terminal, 4096)
        except OSError:  # EIO: the program has ended and closed the terminal
            break
        if not piece:
            break
        received += piece
        if not interrupted and b" %" in received:
            os.write(terminal, b"\x03")
            interrupted = True
    _, status = os.waitpid(child, 0)
    print(json.dumps({
        "interrupted": interrupted,
        "exitStatus": os.WEXITSTATUS(status) if os.WIFEXITED(status) else None,
        "signal": os.WTERMSIG(status) if os.WIFSIGNALED(status) else None,
        "terminal": received.decode("latin-1"),
    }))


if __name__ == "__main__":
    main()
