#!/usr/bin/env python3
"""The training call of a profile-guided build (ZAQ_PGO): a door built to record its
profile runs one scripted whole call as a BBS runs it, headless, its line a
pseudo-terminal named in DOOR.DEF, this script the caller: the title, keys typed and
erased at the menu prompt, a long bulletin read to its end, the menu again, a
bulletin left with Q, the return to the BBS. The door must end with status 0; its
profile is written as it exits.

    tools/train-door.py DOOR"""
import os
import select
import sys
import tempfile
import time
import tty

PAGE_PROMPT = b"PRESS (C)ONTINUE OR (Q)UIT"
CHOICE_PROMPT = b" SELECT A NUMBER ->"
BBS_NAME = b"TRAINING BBS"
BULLETIN_LINES = 20000
TYPED_KEYS = 300
WAIT_SECONDS = 60


class TrainingFailed(Exception):
    pass


class Caller:
    def __init__(self, master):
        self.master = master
        self.received = bytearray()
        self.seen = 0

    def wait_for(self, *texts):
        """Waits for whichever text comes first after what earlier waits took."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            found = [(at, text) for text in texts if (at := self.received.find(text, self.seen)) >= 0]
            if found:
                at, text = min(found)
                self.seen = at + len(text)
                return text
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise TrainingFailed(f"waited {WAIT_SECONDS} s for {texts}; last bytes {bytes(self.received[-200:])!r}")
            self.received += os.read(self.master, 65536)
            if self.seen > 1 << 20:  # keep the buffer small over a long bulletin
                del self.received[: self.seen - 256]
                self.seen = 256

    def type(self, keys):
        os.write(self.master, keys)


def door_directory(work, line_path):
    def dos_lines(lines):
        return "".join(line + "\r\n" for line in lines)

    with open(os.path.join(work, "DOOR.DEF"), "w") as out:
        out.write(dos_lines(["Pat", "Jones", "DOOR.SYS", line_path, BBS_NAME.decode(), "5", "30"]))
    drop = [""] * 31
    drop[1], drop[2], drop[9], drop[19] = "19200", "8", "TRAINING CALLER", "GR"  # speed, colour
    with open(os.path.join(work, "DOOR.SYS"), "w") as out:
        out.write(dos_lines(drop))
    text = "THE CITY COUNCIL MET LATE INTO THE NIGHT ON THE NEW BUDGET FOR THE YEAR"
    with open(os.path.join(work, "HEADLINE.ZAQ"), "w") as out:
        out.write(dos_lines(f"{number:06d} {text}" for number in range(1, BULLETIN_LINES + 1)))


def call(caller):
    caller.wait_for(PAGE_PROMPT)
    caller.type(b"C\r")
    caller.wait_for(CHOICE_PROMPT)
    for _ in range(TYPED_KEYS):  # each key echoed, then erased
        caller.type(b"7")
        caller.wait_for(b"7")
        caller.type(b"\x08")
        caller.wait_for(b"\x08 \x08")
    caller.type(b"1\r")
    while caller.wait_for(PAGE_PROMPT, CHOICE_PROMPT) == PAGE_PROMPT:
        caller.type(b"C\r")
    caller.type(b"1\r")
    caller.wait_for(PAGE_PROMPT)
    caller.type(b"Q\r")
    caller.wait_for(CHOICE_PROMPT)
    caller.type(b"20\r")
    caller.wait_for(b"Returning to " + BBS_NAME)


def exit_status(pid, seconds=WAIT_SECONDS):
    """The door's exit status once it has ended, None when it is still running after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(status)
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.01)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    door = os.path.abspath(sys.argv[1])
    master, slave = os.openpty()
    tty.setraw(slave)  # the slave stays open here, so the line is not hung up between
    with tempfile.TemporaryDirectory(prefix="zaq-training-") as work:
        door_directory(work, os.ttyname(slave))
        actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDWR, 0), (os.POSIX_SPAWN_DUP2, 0, 1)]
        os.chdir(work)
        pid = os.posix_spawn(door, [door], os.environ, file_actions=actions, setsid=True)
        caller = Caller(master)
        try:
            call(caller)
            status = exit_status(pid)
            if status != 0:
                raise TrainingFailed(f"the door ended with {status}")
        except TrainingFailed as failure:
            if exit_status(pid, 0) is None:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            print(f"train-door: {failure}", file=sys.stderr)
            return 1
    print(f"train-door: a whole call of {door}, {BULLETIN_LINES} bulletin lines, {TYPED_KEYS} keys typed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
