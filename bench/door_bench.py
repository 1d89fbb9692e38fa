#!/usr/bin/env python3
"""The benchmark table of ZAQ Reader: the built door run as a BBS runs it, each door
on a pseudo-terminal of its own with this script as the caller on the master side,
every figure printed beside a reference program measured in the same run. The chief
reference is same_protocol, which runs the same call with the same bytes and no
supervision; runs of the door and of its reference alternate, and each figure is the
median of its repetitions."""

import argparse
import os
import re
import shutil
import subprocess
import platform
import resource
import select
import socket
import selectors
import signal
import statistics
import sys
import tempfile
import time
import tty

PAGE_PROMPT = b"PRESS (C)ONTINUE OR (Q)UIT"
CHOICE_PROMPT = b" SELECT A NUMBER ->"
BBS_NAME = "BENCH BBS"
GOODBYE = b"Returning to " + BBS_NAME.encode()
DOOR_ERASE = b"\x08 \x08"

WAIT_SECONDS = 10
ECHO_KEYS = 2000
ECHO_RUNS = 3  # of ECHO_KEYS keys each; every echo figure is the median of the runs'
WARM_UP_KEYS = 20
START_RUNS = 50
SILENT_CLIENT_RUNS = 5
BULLETIN_BYTES = 10 * 1024 * 1024
BULLETIN_RUNS = 5  # of the door and of the reference each, alternating
INSTRUCTION_LINES = (1000, 5000)  # the two bulletins whose calls callgrind counts
LINE_BYTES = 80  # 78 characters and CR LF
CROWD = 500
CROWD_RUNS = 3
CROWD_KEYS = 50
CROWD_BULLETIN_LINES = 200
MIB = 1024 * 1024
CLOCK_TICK = os.sysconf("SC_CLK_TCK")


class BenchError(Exception):
    pass


def dos_lines(lines):
    return "".join(line + "\r\n" for line in lines)


def cpu_ns(pid):
    """User plus system time of a running process, in nanoseconds. /proc/PID/stat
    counts in clock ticks (10 ms), as much as the whole wait may take; schedstat
    holds the same time spent on a processor to the nanosecond."""
    with open(f"/proc/{pid}/schedstat") as stat:
        return int(stat.read().split()[0])


def cpu_split(pid):
    """User and system time of a running process, in seconds (clock ticks)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) / CLOCK_TICK, int(fields[12]) / CLOCK_TICK


def pss_kib(pid):
    return proc_field(pid, "smaps_rollup", "Pss")


def proc_field(pid, name, field):
    with open(f"/proc/{pid}/{name}") as data:
        for line in data:
            key, _, value = line.partition(":")
            if key == field:
                return int(value.split()[0])
    raise BenchError(f"no {field} in /proc/{pid}/{name}")


def rusage_seconds(usage):
    return usage.ru_utime + usage.ru_stime


class Line:
    """A pseudo-terminal: the caller holds the master; the slave stays open here too,
    so the line is not hung up before the door has opened it or after it has closed it."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.path = os.ttyname(self.slave)

    def hang_up(self):
        for fd in (self.master, self.slave):
            if fd >= 0:
                os.close(fd)
        self.master = self.slave = -1


def spawn(program, arguments, directory=None):
    """Starts a program the way a BBS starts a door: in its directory, in a session of
    its own, standard input and output on /dev/null (no sysop terminal)."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDWR, 0), (os.POSIX_SPAWN_DUP2, 0, 1)]
    previous = os.getcwd()
    if directory:
        os.chdir(directory)
    try:
        return os.posix_spawn(program, [program] + arguments, os.environ, file_actions=actions, setsid=True)
    finally:
        os.chdir(previous)


def wait_exit(pid, seconds=10):
    """Waits for the end of a program started here: (exit status, rusage), or None
    when it did not end in time (it is killed)."""
    end = time.monotonic() + seconds
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(status), usage
        if time.monotonic() > end:
            os.kill(pid, signal.SIGKILL)
            os.wait4(pid, 0)
            return None
        time.sleep(0.002)


def wait_all(pids, seconds):
    """wait_exit for each, all within the one time limit."""
    end = time.monotonic() + seconds
    return [wait_exit(pid, max(0.0, end - time.monotonic())) for pid in pids]


class Caller:
    """The caller's side of one line: the bytes received, and a script (a generator)
    that waits for texts and types answers. The driver resumes the script after every
    read; read_ns is the time that read returned."""

    def __init__(self, line, script=None):
        self.line = line
        self.buffer = bytearray()
        self.consumed = 0
        self.fresh_from = 0  # bytes before this held no match at the last look
        self.received = 0
        self.line_ends = 0
        self.read_ns = 0
        self.latencies = []
        self.script = script(self) if script else None
        self.finished = False

    def feed(self, data, now_ns):
        if self.consumed > MIB:
            del self.buffer[: self.consumed]
            self.consumed = 0
        self.fresh_from = len(self.buffer)
        self.buffer += data
        self.received += len(data)
        self.line_ends += data.count(b"\n")
        self.read_ns = now_ns

    def resume(self):
        try:
            next(self.script)
        except StopIteration:
            self.finished = True

    def find(self, text, first_look):
        start = self.consumed if first_look else max(self.consumed, self.fresh_from - len(text) + 1)
        return self.buffer.find(text, start)

    def wait_for(self, text):
        yield from self.wait_first(text)

    def wait_first(self, *texts):
        """Waits for whichever text comes first; returns it."""
        first_look = True
        while True:
            found = [(at, text) for text in texts if (at := self.find(text, first_look)) >= 0]
            if found:
                at, text = min(found)
                self.consumed = at + len(text)
                return text
            first_look = False
            yield

    def wait_bytes(self, count):
        while self.received < count:
            yield

    def type(self, data):
        view = memoryview(data)
        end = time.monotonic() + 10
        while view:
            try:
                view = view[os.write(self.line.master, view) :]
            except BlockingIOError:
                if time.monotonic() > end:
                    raise BenchError("the line takes no more keys")
                time.sleep(0.001)

    def echo(self, key, echoed, measured=True):
        sent = time.perf_counter_ns()
        self.type(key)
        yield from self.wait_for(echoed)
        if measured:
            self.latencies.append(self.read_ns - sent)

    def tail(self):
        return bytes(self.buffer[-300:])


def echo_once(fd, key, echoed, seconds=5):
    """Types a key and waits for its echo: the time from the write to the read that
    completed the echo, in nanoseconds."""
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    received = bytearray()
    sent = time.perf_counter_ns()
    os.write(fd, key)
    while echoed not in received:
        if not poller.poll(seconds * 1000):
            raise BenchError(f"no echo of {key!r} in {seconds} s")
        try:
            received += os.read(fd, 4096)
        except BlockingIOError:
            continue
        arrived = time.perf_counter_ns()
    return arrived - sent


def to_menu(caller):
    """A caller's script from the door's first page prompt to its menu's choice prompt."""
    yield from caller.wait_for(PAGE_PROMPT)
    caller.type(b"C\r")
    yield from caller.wait_for(CHOICE_PROMPT)


def drive(callers, seconds):
    """Runs the callers' scripts until all have finished or the time is up; returns
    the callers that did not finish."""
    selector = selectors.DefaultSelector()
    for caller in callers:
        selector.register(caller.line.master, selectors.EVENT_READ, caller)
        caller.resume()
    end = time.monotonic() + seconds
    running = [caller for caller in callers if not caller.finished]
    while running and time.monotonic() < end:
        for key, _ in selector.select(timeout=min(1.0, max(0.0, end - time.monotonic()))):
            caller = key.data
            try:
                data = os.read(caller.line.master, 65536)
            except (BlockingIOError, OSError):
                continue
            caller.feed(data, time.perf_counter_ns())
            if not caller.finished:
                caller.resume()
                if caller.finished:
                    selector.unregister(caller.line.master)
        running = [caller for caller in callers if not caller.finished]
    selector.close()
    return running


def drive_one(caller, seconds, what):
    if drive([caller], seconds):
        raise BenchError(f"{what}: no answer in {seconds} s; last bytes {caller.tail()!r}")


class SyscallCounter:
    """The system calls a running process makes from start() to stop(), counted by
    perf on the raw_syscalls tracepoint; None when perf cannot count them here."""

    def __init__(self, work):
        self.work = work
        self.process = None

    @staticmethod
    def available():
        if not shutil.which("perf"):
            return False
        probe = subprocess.run(["perf", "stat", "-e", "raw_syscalls:sys_enter", "-x,", "--", "/bin/true"],
                               capture_output=True, text=True)
        return probe.returncode == 0 and "raw_syscalls" in probe.stderr

    def start(self, pid):
        self.output = os.path.join(self.work, f"perf-{pid}.csv")
        self.process = subprocess.Popen(
            ["perf", "stat", "-e", "raw_syscalls:sys_enter", "-x,", "-p", str(pid), "-o", self.output],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)  # perf has attached; a process waiting at a prompt makes no calls meanwhile

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(10)
        with open(self.output) as counts:
            for line in counts:
                fields = line.split(",")
                if len(fields) > 2 and fields[2] == "raw_syscalls:sys_enter":
                    # "<not counted>": the process never ran while perf watched it
                    return int(fields[0]) if fields[0].isdigit() else 0
        return None


class Bench:
    def __init__(self, build, work, dynamic_door=None, trained_door=None):
        self.door = os.path.join(build, "zaqreader")
        self.dynamic_door = dynamic_door
        self.trained_door = trained_door
        self.reference = os.path.join(build, "same_protocol")
        self.raw_echo = os.path.join(build, "raw_echo")
        self.work = work
        self.rows = []
        self.notes = []
        self.directories = 0
        self.count_syscalls = SyscallCounter.available()

    def door_directory(self, line, bulletin):
        self.directories += 1
        directory = os.path.join(self.work, f"door{self.directories}")
        os.mkdir(directory)
        with open(os.path.join(directory, "DOOR.DEF"), "w") as out:
            out.write(dos_lines(["Pat", "Jones", "DOOR.SYS", line.path, BBS_NAME, "5", "30"]))
        drop = [""] * 31
        drop[1], drop[2], drop[9], drop[19] = "19200", "8", "BENCH CALLER", "GR"
        with open(os.path.join(directory, "DOOR.SYS"), "w") as out:
            out.write(dos_lines(drop))
        os.symlink(bulletin, os.path.join(directory, "HEADLINE.ZAQ"))
        return directory

    def start(self, program, line, bulletin, under=()):
        """The door (or the trained door), started as a BBS starts it, or its reference on
        the same kind of line; under is a program that runs it (valgrind)."""
        if program in ("door", "trained door"):
            command = [self.door if program == "door" else self.trained_door]
            directory = self.door_directory(line, bulletin)
        else:
            waiting = ["--poll"] if program == "polling reference" else []
            command, directory = [self.reference] + waiting + [line.path, bulletin, BBS_NAME], None
        command = list(under) + command
        return spawn(command[0], command[1:], directory)

    def bulletin(self, name, lines):
        path = os.path.join(self.work, name)
        if os.path.exists(path):
            return path
        text = "THE CITY COUNCIL MET LATE INTO THE NIGHT ON THE NEW BUDGET FOR THE YEAR "
        with open(path, "wb") as out:
            for number in range(1, lines + 1):
                out.write(f"{number:06d} {text}".ljust(LINE_BYTES - 2)[: LINE_BYTES - 2].encode() + b"\r\n")
        return path

    def row(self, measure, door, reference, ratio, goal, met):
        verdict = "-" if met is None else ("met" if met else "NOT MET")
        self.rows.append((measure, door, reference, ratio, goal, verdict))

    # ---- one call: title, menu, the bulletin, the return ----

    def call(self, program, bulletin, lines, at_menu=None, count_syscalls=False, under=()):
        """One whole call of the door or of its reference, reading the bulletin to its
        end. The bulletin's figures are taken at the menu prompt before it is chosen
        and at the menu prompt after its end, where the program waits and has sent all
        it wrote. at_menu(pid, line) runs at the first menu prompt. Returns the figures
        and the bytes the caller received, the menu's date and time masked."""
        line = Line()
        pid = self.start(program, line, bulletin, under)
        figures = {"lines": lines}
        counter = SyscallCounter(self.work) if count_syscalls else None

        def take(when, caller):
            time.sleep(0.005)
            figures[when] = {
                "user_sys": cpu_split(pid),
                "cpu_ns": cpu_ns(pid),
                "writes": proc_field(pid, "io", "syscw"),
                "line_ends": caller.line_ends,
                "ns": time.perf_counter_ns(),
            }

        def script(caller):
            yield from caller.wait_for(PAGE_PROMPT)
            caller.type(b"C\r")
            yield from caller.wait_for(CHOICE_PROMPT)
            if at_menu:
                at_menu(pid, line)
            take("before", caller)
            if counter:
                counter.start(pid)
            caller.type(b"1\r")
            prompts = 0
            while (yield from caller.wait_first(PAGE_PROMPT, CHOICE_PROMPT)) == PAGE_PROMPT:
                prompts += 1
                caller.type(b"C\r")
            take("after", caller)
            if counter:
                figures["syscalls"] = counter.stop()
            figures["prompts"] = prompts
            figures["hwm_kib"] = proc_field(pid, "status", "VmHWM")
            figures["anon_kib"] = proc_field(pid, "status", "RssAnon")
            caller.type(b"20\r")
            yield from caller.wait_for(GOODBYE)

        caller = Caller(line, script)
        try:
            drive_one(caller, 300, f"the call of {program}")
        except BaseException:
            line.hang_up()
            wait_exit(pid)
            raise
        ended = wait_exit(pid)
        line.hang_up()
        if ended is None or ended[0] != 0:
            raise BenchError(f"{program} did not end properly: {ended}")
        before, after = figures["before"], figures["after"]
        figures["user"] = after["user_sys"][0] - before["user_sys"][0]
        figures["sys"] = after["user_sys"][1] - before["user_sys"][1]
        figures["cpu"] = (after["cpu_ns"] - before["cpu_ns"]) / 1e9
        figures["writes"] = after["writes"] - before["writes"]
        figures["line_ends"] = after["line_ends"] - before["line_ends"]
        figures["wall"] = (after["ns"] - before["ns"]) / 1e9 - 0.005
        received = re.sub(rb"\d\d:\d\d:\d\d|\d\d-\d\d-\d\d\d\d", b"T", bytes(caller.buffer))
        return figures, received

    def bulletin_calls(self):
        """The big bulletin read by the door and by its reference in turn, which one
        goes first alternating; then one call each with the system calls counted (perf
        costs the traced program time, so those calls give no CPU figures)."""
        lines = BULLETIN_BYTES // LINE_BYTES
        bulletin = self.bulletin("big.zaq", lines)
        programs = ["door", "reference"] + (["trained door"] if self.trained_door else [])
        runs = {program: [] for program in programs}
        for number in range(BULLETIN_RUNS):
            order = programs if number % 2 == 0 else programs[::-1]
            for program in order:
                runs[program].append(self.call(program, bulletin, lines)[0])
        if self.count_syscalls:
            for program in ("door", "reference"):
                figures, _ = self.call(program, bulletin, lines, count_syscalls=True)
                runs[program + " syscalls"] = figures["syscalls"]
        return runs

    def instructions_per_line(self):
        """The instructions a bulletin line costs each program in user space, counted by
        callgrind (which counts the same on a busy machine as on an idle one): the whole
        call with a bulletin of INSTRUCTION_LINES[1] lines less the same call with one of
        INSTRUCTION_LINES[0], divided by the lines between. None without valgrind."""
        if not shutil.which("valgrind"):
            return None
        programs = ["door", "reference"] + (["trained door"] if self.trained_door else [])
        counts = {}
        for program in programs:
            totals = []
            for lines in INSTRUCTION_LINES:
                out = os.path.join(self.work, f"callgrind-{len(counts)}-{lines}")
                under = [shutil.which("valgrind"), "-q", "--tool=callgrind", "--callgrind-out-file=" + out]
                self.call(program, self.bulletin(f"lines-{lines}.zaq", lines), lines, under=under)
                with open(out) as profile:
                    totals.append(next(int(row.split()[1]) for row in profile if row.startswith(("summary:", "totals:"))))
            counts[program] = (totals[1] - totals[0]) / (INSTRUCTION_LINES[1] - INSTRUCTION_LINES[0])
        return counts

    def same_bytes(self):
        """The reference is fair only if it sends what the door sends: one call each
        with a bulletin of three pages, compared byte for byte."""
        bulletin = self.bulletin("pages.zaq", 50)
        received = {program: self.call(program, bulletin, 50)[1] for program in ("door", "reference")}
        if received["door"] != received["reference"]:
            raise BenchError("the reference does not send the door's bytes for the same call")
        return len(received["door"])

    # ---- at a prompt: the wait and the echo ----

    def prompt_figures(self):
        """A door and its reference both at their menu prompt: WAIT_SECONDS of waiting
        side by side (wake-ups, system calls, CPU), then the door's key echo beside
        the raw echo program's."""
        bulletin = self.bulletin("small.zaq", 3)
        figures = {}

        def at_reference_menu(reference_pid, _):
            door_line = Line()
            door_pid = self.start("door", door_line, bulletin)

            def door_script(caller):
                yield from caller.wait_for(PAGE_PROMPT)
                caller.type(b"C\r")
                yield from caller.wait_for(CHOICE_PROMPT)
                figures["wait"] = self.measure_wait(door_pid, reference_pid)
                figures["echo"] = [self.measure_echo(door_line) for _ in range(ECHO_RUNS)]
                caller.type(b"20\r")
                yield from caller.wait_for(GOODBYE)

            try:
                drive_one(Caller(door_line, door_script), 120, "the door at its prompt")
            finally:
                wait_exit(door_pid)
                door_line.hang_up()

        self.call("reference", bulletin, 3, at_menu=at_reference_menu)
        return figures

    def measure_wait(self, door, reference):
        pids = {"door": door, "reference": reference}
        counters = {}
        if self.count_syscalls:
            for name, pid in pids.items():
                counters[name] = SyscallCounter(self.work)
                counters[name].start(pid)
        before = {name: (cpu_ns(pid), proc_field(pid, "status", "voluntary_ctxt_switches")) for name, pid in pids.items()}
        start = time.monotonic()
        time.sleep(WAIT_SECONDS)
        wall = time.monotonic() - start
        result = {"wall": wall}
        for name, pid in pids.items():
            cpu, wakes = cpu_ns(pid), proc_field(pid, "status", "voluntary_ctxt_switches")
            result[name] = {
                "cpu": (cpu - before[name][0]) / 1e9,
                "wakes": wakes - before[name][1],
                "syscalls": counters[name].stop() if name in counters else None,
            }
        return result

    def measure_echo(self, door_line):
        """Keys typed and erased at the menu prompt. The same keys go in turn to the
        raw echo program and to the poll echo program, each on a line of its own (the
        order turning with every key), so that all three meet the same moments of the
        machine."""
        raw_line, poll_line = Line(), Line()
        echoers = [spawn(self.raw_echo, [raw_line.path]), spawn(self.raw_echo, ["--poll", poll_line.path])]
        door_ns, raw_ns, poll_ns = [], [], []
        turns = [(door_line, DOOR_ERASE, door_ns), (raw_line, b"\x08", raw_ns), (poll_line, b"\x08", poll_ns)]
        try:
            for number in range(WARM_UP_KEYS + ECHO_KEYS):
                for line, erased, latencies in turns[number % 3 :] + turns[: number % 3]:
                    latency = echo_once(line.master, b"x", b"x")
                    echo_once(line.master, b"\x08", erased)
                    if number >= WARM_UP_KEYS:
                        latencies.append(latency)
        finally:
            for line, echoer in zip((raw_line, poll_line), echoers):
                line.hang_up()
                wait_exit(echoer, 5)
        return door_ns, raw_ns, poll_ns

    # ---- start-up ----

    def silent_client_times(self):
        """A telnet client that never answers the door's offers, as a raw one: its
        connection to the title screen's form feed, in seconds."""
        bulletin = self.bulletin("small.zaq", 3)
        seconds = []
        for _ in range(SILENT_CLIENT_RUNS):
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                port = probe.getsockname()[1]

            class TelnetLine:
                path = f"TELNET:127.0.0.1:{port}"

            door = spawn(self.door, [], self.door_directory(TelnetLine, bulletin))
            client = None
            try:
                give_up = time.monotonic() + 10
                while client is None:
                    try:
                        client = socket.create_connection(("127.0.0.1", port))
                    except ConnectionRefusedError:
                        if time.monotonic() > give_up:
                            raise BenchError("the door did not listen")
                        time.sleep(0.005)
                connected = time.monotonic()
                received = b""
                while b"\x0c" not in received:
                    if time.monotonic() > connected + 10:
                        raise BenchError("no title screen for the silent client")
                    ready, _, _ = select.select([client], [], [], 0.5)
                    if ready:
                        chunk = client.recv(4096)
                        if not chunk:
                            raise BenchError("the door closed on the silent client")
                        received += chunk
                seconds.append(time.monotonic() - connected)
            finally:
                if client is not None:
                    client.close()
                wait_exit(door)
        return seconds

    def start_times(self):
        """Start of the process to the first byte on the line, which must be the title
        screen's (its colour and form feed); the door then runs to its title prompt and
        the caller hangs up. Runs of /bin/true, start to end, alternate with the door's,
        and with the dynamically linked door's when there is one."""
        bulletin = self.bulletin("small.zaq", 3)
        doors = {"static": self.door}
        if self.dynamic_door:
            doors["dynamic"] = self.dynamic_door
        door_ms, true_ms = {name: [] for name in doors}, []
        for _ in range(START_RUNS):
            for name, program in doors.items():
                door_ms[name].append(self.first_title_byte_ms(program, bulletin))
            started = time.perf_counter_ns()
            pid = spawn("/bin/true", [], self.work)
            os.waitpid(pid, 0)
            true_ms.append((time.perf_counter_ns() - started) / 1e6)
        return door_ms, true_ms

    def first_title_byte_ms(self, program, bulletin):
        line = Line()
        directory = self.door_directory(line, bulletin)
        first = {}

        def script(caller):
            yield from caller.wait_bytes(1)
            first["ns"] = caller.read_ns
            yield from caller.wait_for(PAGE_PROMPT)
            first["bytes"] = bytes(caller.buffer[:16])

        caller = Caller(line, script)
        started = time.perf_counter_ns()
        door = spawn(program, [], directory)
        try:
            drive_one(caller, 10, "the title screen")
        finally:
            line.hang_up()
            ended = wait_exit(door)
        if ended is None or ended[0] != 0:
            raise BenchError(f"the door did not end on the hang-up: {ended}")
        if b"\x0c" not in first["bytes"]:
            raise BenchError(f"the door's first bytes are not the title screen's: {first['bytes']!r}")
        return (first["ns"] - started) / 1e6

    # ---- many at once ----

    def crowd(self, program, count):
        """`count` doors (or references) at once, one line and one caller each, every
        call whole: title, menu, keys typed and erased, a bulletin of several pages,
        the return. When every one has reached its menu prompt, their proportional
        set sizes are summed."""
        bulletin = self.bulletin("crowd.zaq", CROWD_BULLETIN_LINES)

        def rest_of_call(caller):
            caller.type(b"x")
            yield from caller.wait_for(b"x")
            for _ in range(CROWD_KEYS):
                yield from caller.echo(b"\x08", DOOR_ERASE, measured=False)
                yield from caller.echo(b"x", b"x")
            yield from caller.echo(b"\x08", DOOR_ERASE, measured=False)
            caller.type(b"1\r")
            while (yield from caller.wait_first(PAGE_PROMPT, CHOICE_PROMPT)) == PAGE_PROMPT:
                caller.type(b"C\r")
            caller.type(b"20\r")
            yield from caller.wait_for(GOODBYE)

        lines = [Line() for _ in range(count)]
        callers = [Caller(line, to_menu) for line in lines]
        started = time.monotonic()
        pids = [self.start(program, line, bulletin) for line in lines]
        pss = None
        try:
            if not drive(callers, 120):
                time.sleep(0.05)
                pss = sum(pss_kib(pid) for pid in pids)
                for caller in callers:
                    caller.script, caller.finished = rest_of_call(caller), False
                drive(callers, 120)
        finally:
            endings = wait_all(pids, 10)
            for line in lines:
                line.hang_up()
        wall = time.monotonic() - started
        finished = sum(1 for caller, ended in zip(callers, endings) if caller.finished and ended and ended[0] == 0)
        cpu = sum(rusage_seconds(ended[1]) for ended in endings if ended)
        return {"finished": finished, "cpu": cpu, "pss_kib": pss or 0, "wall": wall,
                "echo_ns": [latency for caller in callers for latency in caller.latencies]}

    def crowds(self):
        """The door, its reference and, for scale, the reference waiting for every key in
        a poll() as the door does; the three take turns, the order turning each time."""
        programs = ["door", "reference", "polling reference"]
        runs = {program: [] for program in programs}
        for number in range(CROWD_RUNS):
            for program in programs[number % 3 :] + programs[: number % 3]:
                runs[program].append(self.crowd(program, CROWD))
        return runs

    # ---- the table ----

    def run(self):
        progress("the door and its reference: the same bytes for the same call")
        same = self.same_bytes()
        progress(f"{BULLETIN_RUNS} calls each of the door{', the trained door' if self.trained_door else ''} "
                 "and its reference with the 10 MiB bulletin")
        calls = self.bulletin_calls()
        progress("instructions per bulletin line under callgrind" if shutil.which("valgrind")
                 else "no valgrind here: the instruction lines are left out")
        instructions = self.instructions_per_line()
        progress(f"{WAIT_SECONDS} s at a prompt beside the reference, then key echo beside the raw and poll echoes")
        prompt = self.prompt_figures()
        progress("start-up against /bin/true, linked statically" + (" and dynamically" if self.dynamic_door else ""))
        door_ms, true_ms = self.start_times()
        progress(f"a telnet client that never answers, {SILENT_CLIENT_RUNS} times")
        silent = self.silent_client_times()
        progress(f"{CROWD} doors at once, then {CROWD} references at once (waiting in read and in poll), {CROWD_RUNS} times")
        crowds = self.crowds()

        door, reference = calls["door"], calls["reference"]
        lines = door[0]["lines"]

        def per_line(runs, key):
            return statistics.median(run[key] for run in runs) / lines

        door_cpu, ref_cpu = per_line(door, "cpu"), per_line(reference, "cpu")
        self.row(
            f"bulletin: CPU per line, user + system (median of {BULLETIN_RUNS})",
            f"{door_cpu * 1e6:.2f} us",
            f"{ref_cpu * 1e6:.2f} us",
            ratio(door_cpu, ref_cpu),
            "<= 1.2x reference",
            door_cpu <= 1.2 * ref_cpu,
        )
        if "trained door" in calls:
            trained_cpu = per_line(calls["trained door"], "cpu")
            self.row(
                "  the same, the trained build (ZAQ_PGO=ON)",
                f"{trained_cpu * 1e6:.2f} us",
                f"{ref_cpu * 1e6:.2f} us",
                ratio(trained_cpu, ref_cpu),
                "<= 1.1x reference",
                trained_cpu <= 1.1 * ref_cpu,
            )
        for key, name in (("user", "user"), ("sys", "system")):
            door_part, ref_part = per_line(door, key), per_line(reference, key)
            self.row(
                f"bulletin: CPU per line, {name} alone",
                f"{door_part * 1e6:.2f} us",
                f"{ref_part * 1e6:.2f} us",
                ratio(door_part, ref_part),
                "(none given)",
                None,
            )
        if instructions:
            for program, measure in (("door", "bulletin: instructions per line (callgrind)"),
                                     ("trained door", "  the same, the trained build")):
                if program in instructions:
                    self.row(
                        measure,
                        f"{instructions[program]:.0f}",
                        f"{instructions['reference']:.0f}",
                        ratio(instructions[program], instructions["reference"]),
                        "(none given)",
                        None,
                    )
        if self.count_syscalls:
            door_calls, ref_calls = calls["door syscalls"] / lines, calls["reference syscalls"] / lines
            self.row(
                "bulletin: system calls per line (perf)",
                f"{door_calls:.3f}",
                f"{ref_calls:.3f}",
                ratio(door_calls, ref_calls),
                "(none given)",
                None,
            )
        door_writes = statistics.median(run["writes"] / run["line_ends"] for run in door)
        ref_writes = statistics.median(run["writes"] / run["line_ends"] for run in reference)
        self.row(
            "bulletin: write calls per line sent",
            f"{door_writes:.3f}",
            f"{ref_writes:.3f}",
            ratio(door_writes, ref_writes),
            "= reference",
            round(door_writes, 3) <= round(ref_writes, 3),
        )
        door_rate = statistics.median(BULLETIN_BYTES / run["wall"] for run in door)
        ref_rate = statistics.median(BULLETIN_BYTES / run["wall"] for run in reference)
        self.row(
            "bulletin: throughput",
            f"{door_rate / MIB:.2f} MiB/s",
            f"{ref_rate / MIB:.2f} MiB/s",
            ratio(door_rate, ref_rate),
            "(none given)",
            None,
        )
        door_hwm = statistics.median(run["hwm_kib"] for run in door)
        ref_hwm = statistics.median(run["hwm_kib"] for run in reference)
        self.row(
            "peak resident memory, whole call, headless",
            f"{door_hwm / 1024:.2f} MiB",
            f"{ref_hwm / 1024:.2f} MiB",
            ratio(door_hwm, ref_hwm),
            "(none given)",
            None,
        )
        # The peak counts the program's pages that every copy of it shares; these are
        # the pages each process has to itself (heap, stack, written data).
        door_anon = statistics.median(run["anon_kib"] for run in door)
        ref_anon = statistics.median(run["anon_kib"] for run in reference)
        self.row(
            "  of it the program's own pages (RssAnon)",
            f"{door_anon:.0f} KiB",
            f"{ref_anon:.0f} KiB",
            ratio(door_anon, ref_anon),
            "(for scale)",
            None,
        )
        first = door[0]
        self.notes.append(
            f"Bulletin: {lines} lines of {LINE_BYTES} bytes, {first['prompts']} page prompts answered, "
            f"{first['line_ends']} line ends sent. In a call with a 50-line bulletin the reference sent "
            f"the door's {same} bytes exactly (the menu's date and time aside). Door {door_rate / MIB:.2f} MiB/s of bulletin text, "
            f"reference {ref_rate / MIB:.2f} MiB/s."
        )

        wait = prompt["wait"]
        wall = wait["wall"]
        door_wait, ref_wait = wait["door"], wait["reference"]
        self.row(
            f"idle at a prompt: wake-ups a second ({WAIT_SECONDS} s)",
            f"{door_wait['wakes'] / wall:.2f}",
            f"{ref_wait['wakes'] / wall:.2f}",
            ratio(door_wait["wakes"], ref_wait["wakes"]),
            "<= 0.1",
            door_wait["wakes"] / wall <= 0.1,
        )
        if door_wait["syscalls"] is not None:
            per_wake = door_wait["syscalls"] / door_wait["wakes"] if door_wait["wakes"] else 0
            ref_per_wake = ref_wait["syscalls"] / ref_wait["wakes"] if ref_wait["wakes"] else 0
            self.row(
                "idle at a prompt: system calls per wake-up",
                f"{per_wake:.2f} ({door_wait['syscalls']} in all)",
                f"{ref_per_wake:.2f} ({ref_wait['syscalls']} in all)",
                ratio(per_wake, ref_per_wake),
                "1",
                door_wait["wakes"] == 0 or per_wake <= 1,
            )
        self.row(
            "idle at a prompt: CPU",
            f"{door_wait['cpu'] * 1e3:.3f} ms",
            f"{ref_wait['cpu'] * 1e3:.3f} ms",
            ratio(door_wait["cpu"], ref_wait["cpu"]),
            "(none given)",
            None,
        )

        # Each run gives (door, raw echo, poll echo) samples; a figure is the median of
        # the runs' figures.
        def median_of_runs_us(program, pick):
            return statistics.median(pick(sorted(run[program])) for run in prompt["echo"]) / 1e3

        door_at, raw_at, poll_at = 0, 1, 2
        echoes = (
            ("key echo latency, {} (" + f"{ECHO_RUNS} x {ECHO_KEYS} keys)", door_at, "", True),
            ("  the same for the poll echo, {}", poll_at, " (poll echo)", False),
        )
        for measure, program, label, with_goal in echoes:
            for name, pick in (("median", statistics.median), ("99th percentile", percentile99)):
                echo_us, ref_us = median_of_runs_us(program, pick), median_of_runs_us(raw_at, pick)
                self.row(
                    measure.format(name),
                    f"{echo_us:.1f} us{label}",
                    f"{ref_us:.1f} us (raw echo)",
                    ratio(echo_us, ref_us),
                    "<= 1.1x raw echo" if with_goal else "(for scale)",
                    echo_us <= 1.1 * ref_us if with_goal else None,
                )

        true_start = statistics.median(true_ms)
        door_start = statistics.median(door_ms["static"])
        self.row(
            f"start to first title byte (median of {START_RUNS})",
            f"{door_start:.2f} ms",
            f"{true_start:.2f} ms (/bin/true)",
            ratio(door_start, true_start),
            "<= 1.3x /bin/true",
            door_start <= 1.3 * true_start,
        )
        if "dynamic" in door_ms:
            dynamic_start = statistics.median(door_ms["dynamic"])
            self.row(
                "  the same, linked dynamically (ZAQ_STATIC_LINK=OFF)",
                f"{dynamic_start:.2f} ms",
                f"{true_start:.2f} ms (/bin/true)",
                ratio(dynamic_start, true_start),
                "(for scale)",
                None,
            )

        silent_median = statistics.median(silent)
        self.row(
            f"telnet client that never answers: connection to title (median of {SILENT_CLIENT_RUNS})",
            f"{silent_median:.3f} s",
            "-",
            "-",
            "1 s after the offers",
            silent_median <= 1.1,
        )

        door_crowd, ref_crowd = crowds["door"], crowds["reference"]
        finished = min(run["finished"] for run in door_crowd)
        self.row(
            f"{CROWD} at once: calls finished (fewest of {CROWD_RUNS})",
            f"{finished} of {CROWD}",
            f"{min(run['finished'] for run in ref_crowd)} of {CROWD}",
            "-",
            f"all {CROWD}",
            finished == CROWD,
        )
        door_total = statistics.median(run["cpu"] for run in door_crowd)
        ref_total = statistics.median(run["cpu"] for run in ref_crowd)
        self.row(
            f"{CROWD} at once: total CPU (median of {CROWD_RUNS})",
            f"{door_total:.2f} s",
            f"{ref_total:.2f} s",
            ratio(door_total, ref_total),
            "<= 1.5x reference",
            door_total <= 1.5 * ref_total,
        )
        polling_total = statistics.median(run["cpu"] for run in crowds["polling reference"])
        self.row(
            "  the same for the reference waiting in poll()",
            f"{polling_total:.2f} s",
            f"{ref_total:.2f} s",
            ratio(polling_total, ref_total),
            "(for scale)",
            None,
        )
        door_pss = statistics.median(run["pss_kib"] for run in door_crowd)
        ref_pss = statistics.median(run["pss_kib"] for run in ref_crowd)
        self.row(
            f"{CROWD} at once: summed PSS at the menu",
            f"{door_pss / 1024:.1f} MiB",
            f"{ref_pss / 1024:.1f} MiB",
            ratio(door_pss, ref_pss),
            "<= 2x reference",
            door_pss <= 2 * ref_pss,
        )
        door_p99 = statistics.median(percentile99(sorted(run["echo_ns"])) for run in door_crowd) / 1e3
        ref_p99 = statistics.median(percentile99(sorted(run["echo_ns"])) for run in ref_crowd) / 1e3
        self.row(
            f"{CROWD} at once: key echo, 99th percentile",
            f"{door_p99:.1f} us",
            f"{ref_p99:.1f} us",
            ratio(door_p99, ref_p99),
            "(none given)",
            None,
        )
        self.notes.append(
            f"Crowd: {CROWD} whole calls at once ({CROWD_KEYS} echoed keys, {CROWD_BULLETIN_LINES}-line bulletin each), "
            f"{statistics.median(run['wall'] for run in door_crowd):.1f} s for the doors, "
            f"{statistics.median(run['wall'] for run in ref_crowd):.1f} s for the references; "
            f"{door_pss / CROWD:.0f} KiB PSS a door, {ref_pss / CROWD:.0f} KiB a reference."
        )
        if not self.count_syscalls:
            self.notes.append("System calls: perf cannot count them on this machine; those lines are left out.")
        if not instructions:
            self.notes.append("Instructions: valgrind is not installed here; those lines are left out.")

    def print_table(self):
        header = ("measure", "door", "reference", "ratio", "goal", "verdict")
        print(f"ZAQ Reader benchmarks, {time.strftime('%Y-%m-%d')}, {machine()}")
        print()
        print_rows(header, self.rows)
        print()
        for note in self.notes:
            print(note)


def print_rows(header, rows):
    """The rows under their header and a rule, each column as wide as its widest cell."""
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    for row in [header, tuple("-" * width for width in widths)] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


def ratio(door, reference):
    if reference == 0:
        return "-"
    value = door / reference
    if value >= 100:
        return f"{value:.0f}x"
    if value >= 0.01:
        return f"{value:.2f}x"
    return f"{value:.1e}x"


def percentile99(ordered):
    return ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))]


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} x {model}, Linux {platform.release()}"


def allow_crowd_descriptors(crowd):
    """Raises the limit of open descriptors to what `crowd` calls at once need: the two
    ends of every line and the driver's own."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 4 * crowd + 64
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))


def progress(text):
    print(f"... {text}", file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build directory with zaqreader and the reference programs")
    parser.add_argument("--dynamic-door", help="a zaqreader linked dynamically, for the start-up row")
    parser.add_argument("--trained-door", help="a zaqreader built with ZAQ_PGO=ON, for the bulletin rows")
    arguments = parser.parse_args()
    allow_crowd_descriptors(CROWD)
    with tempfile.TemporaryDirectory(prefix="zaqbench-") as work:
        dynamic_door = os.path.abspath(arguments.dynamic_door) if arguments.dynamic_door else None
        trained_door = os.path.abspath(arguments.trained_door) if arguments.trained_door else None
        bench = Bench(os.path.abspath(arguments.build), work, dynamic_door, trained_door)
        try:
            bench.run()
        except BenchError as error:
            print(f"door_bench: {error}", file=sys.stderr)
            return 1
        bench.print_table()
    return 0


if __name__ == "__main__":
    sys.exit(main())
