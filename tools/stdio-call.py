#!/usr/bin/env python3
"""One whole call of an installed door over STDIO, as a BBS that hands its caller to
the door on standard input and output makes it: the door runs in DOOR_DIR (a copy of
the samples: DOOR.DEF, DOOR.SYS, the bulletins) with --line STDIO on a
pseudo-terminal, or with --socket on one end of a socket pair, and this script is
the caller. It answers the title, reads the headlines to their end, returns to the
BBS, and checks that the door ended with status 0, wrote no ERRORS.DOR and logged
the call.

    tools/stdio-call.py [--socket] DOOR_DIR COMMAND...

COMMAND is the door and anything that runs it (qemu-aarch64 -L / zaqreader)."""
import os
import pty
import select
import socket
import subprocess
import sys
import time

CONTINUE = b"PRESS (C)ONTINUE OR (Q)UIT"
CHOICE = b" SELECT A NUMBER ->"
WAIT_SECONDS = 30


class CallFailed(Exception):
    pass


class Caller:
    def __init__(self, fd):
        self.fd = fd
        self.received = b""
        self.seen = 0  # what the waits so far have taken

    def wait_for(self, *texts):
        """Waits until one of texts arrives after what earlier waits took; returns it."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            found = [(self.received.find(text, self.seen), text) for text in texts]
            found = [(at, text) for at, text in found if at >= 0]
            if found:
                at, text = min(found)
                self.seen = at + len(text)
                return text
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise CallFailed(f"waited {WAIT_SECONDS} s for {texts}")
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # the door has ended and closed its side
                chunk = b""
            if not chunk:
                raise CallFailed(f"the line closed while waiting for {texts}")
            self.received += chunk

    def type(self, keys):
        os.write(self.fd, keys)


def whole_call(caller, bbs_name, first_headline):
    caller.wait_for(CONTINUE)
    caller.type(b"C\r")
    caller.wait_for(CHOICE)
    caller.type(b"1\r")
    pages = 0
    while caller.wait_for(CONTINUE, CHOICE) == CONTINUE:
        pages += 1
        caller.type(b"C\r")
    if pages < 2:
        raise CallFailed(f"the headlines took {pages} page(s), the samples take two or more")
    if first_headline not in caller.received:
        raise CallFailed(f"the caller never saw the first headline {first_headline!r}")
    caller.type(b"20\r")
    caller.wait_for(b"Returning to " + bbs_name)


def main():
    arguments = sys.argv[1:]
    on_socket = arguments[:1] == ["--socket"]
    if on_socket:
        arguments = arguments[1:]
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    door_dir, command = arguments[0], arguments[1:]
    if os.sep in command[0]:  # the door runs in its directory
        command[0] = os.path.abspath(command[0])
    with open(os.path.join(door_dir, "DOOR.DEF"), "rb") as door_def:
        bbs_name = door_def.read().splitlines()[4].strip()
    with open(os.path.join(door_dir, "HEADLINE.ZAQ"), "rb") as headlines:
        first_headline = [line for line in headlines.read().splitlines() if line.strip()][1].strip()
    if on_socket:
        caller_end, door_end = socket.socketpair()
        caller_fd, door_fd = caller_end.detach(), door_end.detach()
    else:
        caller_fd, door_fd = pty.openpty()
    with open(os.path.join(door_dir, "door.stderr"), "wb") as errors:
        door = subprocess.Popen(command + ["--line", "STDIO"], cwd=door_dir, stdin=door_fd, stdout=door_fd,
                                stderr=errors, start_new_session=True)
    os.close(door_fd)
    caller = Caller(caller_fd)
    try:
        whole_call(caller, bbs_name, first_headline)
        status = door.wait(WAIT_SECONDS)
        if status != 0:
            raise CallFailed(f"the door ended with status {status}")
        if os.path.exists(os.path.join(door_dir, "ERRORS.DOR")):
            raise CallFailed("the door wrote ERRORS.DOR: " + open(os.path.join(door_dir, "ERRORS.DOR")).read())
        if not os.path.getsize(os.path.join(door_dir, "ZAQREAD.LOG")):
            raise CallFailed("the door logged no call in ZAQREAD.LOG")
    except (CallFailed, subprocess.TimeoutExpired, FileNotFoundError) as failure:
        door.kill()
        door.wait()
        print(f"stdio-call: {failure}\nThe caller received:\n{caller.received.decode('cp437')}", file=sys.stderr)
        with open(os.path.join(door_dir, "door.stderr"), "rb") as errors:
            sys.stderr.write(errors.read().decode(errors="replace"))
        return 1
    print(f"stdio-call: a whole call over STDIO, {len(caller.received)} bytes to the caller, status 0: {' '.join(command)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
