#!/usr/bin/env python3
"""The benchmark table of ZAQ Reader: the built door run as a BBS runs it, each door
on a pseudo-terminal of its own with this script as the caller on the master side,
every figure printed beside a reference program measured in the same run."""

import argparse
import os
import platform
import resource
import select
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
WARM_UP_KEYS = 20
START_RUNS = 50
BULLETIN_BYTES = 10 * 1024 * 1024
LINE_BYTES = 80  # 78 characters and CR LF
CROWD = 200
CROWD_KEYS = 50
CROWD_BULLETIN_LINES = 200
ALONE_RUNS = 10
MIB = 1024 * 1024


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


def spawn(program, arguments, directory=None, stdout_fd=None):
    """Starts a program the way a BBS starts a door: in its directory, in a session of
    its own, standard input and output on /dev/null (no sysop terminal)."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDWR, 0)]
    actions.append((os.POSIX_SPAWN_DUP2, stdout_fd if stdout_fd is not None else 0, 1))
    previous = os.getcwd()
    if directory:
        os.chdir(directory)
    try:
        return os.posix_spawn(program, [program] + arguments, os.environ, file_actions=actions, setsid=True)
    finally:
        os.chdir(previous)


def wait_exit(pid, seconds=10, keep_zombie=False):
    """Waits for the end of a program started here: (exit status, rusage), or None
    when it did not end in time (it is killed). With keep_zombie it is left unreaped,
    so that its /proc entry can still be read; rusage is then None."""
    end = time.monotonic() + seconds
    while True:
        if keep_zombie:
            if os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
                return 0, None
        else:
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


class Bench:
    def __init__(self, build, work):
        self.door = os.path.join(build, "zaqreader")
        self.raw_echo = os.path.join(build, "raw_echo")
        self.spin_poll = os.path.join(build, "spin_poll")
        self.work = work
        self.rows = []
        self.notes = []
        self.directories = 0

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

    def bulletin(self, name, lines):
        path = os.path.join(self.work, name)
        text = "THE CITY COUNCIL MET LATE INTO THE NIGHT ON THE NEW BUDGET FOR THE YEAR "
        with open(path, "wb") as out:
            for number in range(1, lines + 1):
                out.write(f"{number:06d} {text}".ljust(LINE_BYTES - 2)[: LINE_BYTES - 2].encode() + b"\r\n")
        return path

    def row(self, measure, door, reference, ratio, goal, met):
        verdict = "-" if met is None else ("met" if met else "NOT MET")
        self.rows.append((measure, door, reference, ratio, goal, verdict))

    # ---- one door through a whole call: the wait, the echo, the big bulletin ----

    def single_call(self):
        lines = BULLETIN_BYTES // LINE_BYTES
        bulletin = self.bulletin("big.zaq", lines)
        line = Line()
        door = spawn(self.door, [], self.door_directory(line, bulletin))
        figures = {}

        def script(caller):
            yield from caller.wait_for(PAGE_PROMPT)
            caller.type(b"C\r")
            yield from caller.wait_for(CHOICE_PROMPT)
            self.measure_wait(door, figures)
            self.measure_echo(line, figures)
            yield from self.read_bulletin(caller, door, lines, figures)
            # The peak so far, read while the door runs: wait4's ru_maxrss would hold
            # this script's own size, which the spawned child shared until its exec.
            figures["hwm_kib"] = proc_field(door, "status", "VmHWM")
            caller.type(b"20\r")
            yield from caller.wait_for(GOODBYE)

        caller = Caller(line, script)
        try:
            drive_one(caller, 300, "the whole call")
        except BaseException:
            line.hang_up()
            wait_exit(door)
            raise
        ended = wait_exit(door)
        line.hang_up()
        if ended is None or ended[0] != 0:
            raise BenchError(f"the door did not end properly: {ended}")
        return figures

    def measure_wait(self, door, figures):
        """Ten seconds at the choice prompt, beside a program that polls its line
        without pause for the same ten seconds."""
        spin_line = Line()
        spinner = spawn(self.spin_poll, [spin_line.path, str(WAIT_SECONDS + 1)])
        time.sleep(0.3)
        start = time.monotonic()
        door_before, spin_before = cpu_ns(door), cpu_ns(spinner)
        wakes_before = proc_field(door, "status", "voluntary_ctxt_switches")
        time.sleep(WAIT_SECONDS)
        door_after, spin_after = cpu_ns(door), cpu_ns(spinner)
        wall = time.monotonic() - start
        wakes = proc_field(door, "status", "voluntary_ctxt_switches") - wakes_before
        wait_exit(spinner, 5)
        spin_line.hang_up()
        figures["wait"] = ((door_after - door_before) / 1e9, (spin_after - spin_before) / 1e9, wall, wakes)

    def read_bulletin(self, caller, door, lines, figures):
        """Chooses the bulletin and answers every page prompt. Write calls are counted
        from the first page prompt to the last, where the door waits and has sent all
        it wrote: whole pages, each with its prompt and the answer's echo. The time
        the readings of /proc take is left out of the bulletin's time."""
        readings = []
        paused = 0

        def reading(settle):
            nonlocal paused
            begun = time.perf_counter_ns()
            if settle:
                time.sleep(0.005)  # the door's last write call has returned
            readings.append((proc_field(door, "io", "syscw"), caller.line_ends))
            paused += time.perf_counter_ns() - begun

        time.sleep(0.005)
        cpu_before, received_before = cpu_ns(door), caller.received
        started = time.perf_counter_ns()
        caller.type(b"1\r")
        while (yield from caller.wait_first(PAGE_PROMPT, CHOICE_PROMPT)) == PAGE_PROMPT:
            reading(settle=not readings)
            caller.type(b"C\r")
        wall = (caller.read_ns - started - paused) / 1e9
        time.sleep(0.005)
        cpu = (cpu_ns(door) - cpu_before) / 1e9
        if len(readings) < 2:
            raise BenchError(f"{len(readings)} page prompts in a bulletin of {lines} lines")
        (first_writes, first_ends), (last_writes, last_ends) = readings[0], readings[-1]
        figures["bulletin"] = {
            "lines": lines,
            "bytes": lines * LINE_BYTES,
            "sent": caller.received - received_before,
            "wall": wall,
            "cpu": cpu,
            "prompts": len(readings),
            "pages": len(readings) - 1,
            "writes": last_writes - first_writes,
            "line_ends": last_ends - first_ends,
        }

    def measure_echo(self, door_line, figures):
        """Keys typed and erased at the choice prompt. The same keys go in turn to the
        raw echo program on a line of its own (which goes first alternates), so that
        both meet the same moments of the machine."""
        reference_line = Line()
        echoer = spawn(self.raw_echo, [reference_line.path])
        door_ns, reference_ns = [], []
        try:
            for number in range(WARM_UP_KEYS + ECHO_KEYS):
                turns = [(door_line, DOOR_ERASE, door_ns), (reference_line, b"\x08", reference_ns)]
                if number % 2:
                    turns.reverse()
                for line, erased, latencies in turns:
                    latency = echo_once(line.master, b"x", b"x")
                    echo_once(line.master, b"\x08", erased)
                    if number >= WARM_UP_KEYS:
                        latencies.append(latency)
        finally:
            reference_line.hang_up()
            wait_exit(echoer, 5)
        figures["echo_ns"], figures["echo_reference_ns"] = door_ns, reference_ns

    def cat_reference(self, bulletin, size):
        line = Line()
        started = time.perf_counter_ns()
        cat = spawn("/bin/cat", [bulletin], stdout_fd=line.slave)
        memory = {}

        def script(caller):
            yield from caller.wait_bytes(MIB)
            memory["hwm_kib"] = proc_field(cat, "status", "VmHWM")
            yield from caller.wait_bytes(size)

        caller = Caller(line, script)
        try:
            drive_one(caller, 120, "cat")
            wall = (caller.read_ns - started) / 1e9
            if wait_exit(cat, 10, keep_zombie=True) is None:
                raise BenchError("cat did not end")
            writes = proc_field(cat, "io", "syscw")
            _, usage = wait_exit(cat)
        finally:
            line.hang_up()
        return {"wall": wall, "cpu": rusage_seconds(usage), "writes": writes, "hwm_kib": memory["hwm_kib"]}

    # ---- start-up ----

    def start_times(self):
        """Start of the process to the first byte on the line, which must be the title
        screen's (its colour and form feed); the door then runs to its title prompt and
        the caller hangs up. Runs of /bin/true, start to end, alternate with the door's."""
        bulletin = self.bulletin("start.zaq", 3)
        door_ms, true_ms = [], []
        for _ in range(START_RUNS):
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
            door = spawn(self.door, [], directory)
            try:
                drive_one(caller, 10, "the title screen")
            finally:
                line.hang_up()
                ended = wait_exit(door)
            if ended is None or ended[0] != 0:
                raise BenchError(f"the door did not end on the hang-up: {ended}")
            if b"\x0c" not in first["bytes"]:
                raise BenchError(f"the door's first bytes are not the title screen's: {first['bytes']!r}")
            door_ms.append((first["ns"] - started) / 1e6)

            started = time.perf_counter_ns()
            pid = spawn("/bin/true", [], self.work)
            os.waitpid(pid, 0)
            true_ms.append((time.perf_counter_ns() - started) / 1e6)
        return door_ms, true_ms

    # ---- many doors at once ----

    def crowd(self, doors):
        """`doors` doors at once, one line and one caller each, every call whole: title,
        keys typed and erased at the menu, a bulletin of several pages, the return."""
        bulletin = os.path.join(self.work, "crowd.zaq")
        if not os.path.exists(bulletin):
            self.bulletin("crowd.zaq", CROWD_BULLETIN_LINES)

        def script(caller):
            yield from caller.wait_for(PAGE_PROMPT)
            caller.type(b"C\r")
            yield from caller.wait_for(CHOICE_PROMPT)
            yield from caller.echo(b"x", b"x", measured=False)
            yield from caller.echo(b"\x08", DOOR_ERASE, measured=False)
            for _ in range(CROWD_KEYS):
                yield from caller.echo(b"x", b"x")
                yield from caller.echo(b"\x08", DOOR_ERASE, measured=False)
            caller.type(b"1\r")
            while (yield from caller.wait_first(PAGE_PROMPT, CHOICE_PROMPT)) == PAGE_PROMPT:
                caller.type(b"C\r")
            caller.type(b"20\r")
            yield from caller.wait_for(GOODBYE)

        lines = [Line() for _ in range(doors)]
        callers = [Caller(line, script) for line in lines]
        started = time.monotonic()
        pids = [spawn(self.door, [], self.door_directory(line, bulletin)) for line in lines]
        try:
            drive(callers, 120)
        finally:
            endings = wait_all(pids, 10)
            for line in lines:
                line.hang_up()
        wall = time.monotonic() - started
        finished = sum(1 for caller, ended in zip(callers, endings) if caller.finished and ended and ended[0] == 0)
        cpu = sum(rusage_seconds(ended[1]) for ended in endings if ended)
        latencies = [latency for caller in callers for latency in caller.latencies]
        return {"finished": finished, "cpu": cpu, "echo_ns": latencies, "wall": wall}

    def crowd_reference(self, doors):
        lines = [Line() for _ in range(doors)]

        def script(caller):
            yield from caller.echo(b"x", b"x", measured=False)
            yield from caller.echo(b"\x08", b"\x08", measured=False)
            for _ in range(CROWD_KEYS):
                yield from caller.echo(b"x", b"x")
                yield from caller.echo(b"\x08", b"\x08", measured=False)

        callers = [Caller(line, script) for line in lines]
        pids = [spawn(self.raw_echo, [line.path]) for line in lines]
        try:
            drive(callers, 60)
        finally:
            for line in lines:
                line.hang_up()
            endings = wait_all(pids, 5)
        finished = sum(1 for caller, ended in zip(callers, endings) if caller.finished and ended)
        return {"finished": finished, "echo_ns": [latency for caller in callers for latency in caller.latencies]}

    # ---- the table ----

    def run(self):
        progress("one whole call: 10 s wait, key echo (with the raw echo program), the 10 MiB bulletin")
        call = self.single_call()
        progress("reference: cat")
        cat = self.cat_reference(os.path.join(self.work, "big.zaq"), call["bulletin"]["bytes"])
        progress("start-up against /bin/true")
        door_ms, true_ms = self.start_times()
        progress("one door alone through the crowd's call")
        alone_cpu = statistics.median(self.crowd(1)["cpu"] for _ in range(ALONE_RUNS))
        progress(f"{CROWD} doors at once, then {CROWD} echo programs at once")
        crowd = self.crowd(CROWD)
        crowd_ref = self.crowd_reference(CROWD)

        door_cpu, spin_cpu, wall, wakes = call["wait"]
        self.row(
            f"CPU while waiting {WAIT_SECONDS} s at a prompt",
            f"{100 * door_cpu / wall:.4f}% of a core",
            f"{100 * spin_cpu / wall:.1f}% (spin poll)",
            ratio(door_cpu, spin_cpu),
            "< 0.1% of a core",
            door_cpu / wall < 0.001,
        )
        self.notes.append(
            f"Wait: the door used {door_cpu * 1e3:.2f} ms of processor time in {wall:.2f} s and woke {wakes} times."
        )

        door_echo = sorted(call["echo_ns"])
        ref_echo = sorted(call["echo_reference_ns"])
        for name, pick in (("median", statistics.median), ("99th percentile", percentile99)):
            door_us, ref_us = pick(door_echo) / 1e3, pick(ref_echo) / 1e3
            self.row(
                f"key echo latency, {name} ({ECHO_KEYS} keys)",
                f"{door_us:.1f} us",
                f"{ref_us:.1f} us (raw echo)",
                ratio(door_us, ref_us),
                "<= 2x reference",
                door_us <= 2 * ref_us,
            )

        door_start, true_start = statistics.median(door_ms), statistics.median(true_ms)
        self.row(
            f"start to first title byte (median of {START_RUNS})",
            f"{door_start:.2f} ms",
            f"{true_start:.2f} ms (/bin/true)",
            ratio(door_start, true_start),
            "<= 3x reference",
            door_start <= 3 * true_start,
        )

        bulletin = call["bulletin"]
        megabytes = bulletin["bytes"] / MIB
        door_rate, cat_rate = bulletin["bytes"] / bulletin["wall"], bulletin["bytes"] / cat["wall"]
        self.row(
            "10 MiB bulletin: throughput",
            f"{door_rate / MIB:.2f} MiB/s",
            f"{cat_rate / MIB:.1f} MiB/s (cat)",
            ratio(door_rate, cat_rate),
            "(none given)",
            None,
        )
        door_per_mb, cat_per_mb = bulletin["cpu"] / megabytes, cat["cpu"] / megabytes
        self.row(
            "10 MiB bulletin: CPU per MiB",
            f"{door_per_mb * 1e3:.1f} ms",
            f"{cat_per_mb * 1e3:.2f} ms (cat)",
            ratio(door_per_mb, cat_per_mb),
            "(none given)",
            None,
        )
        door_writes = bulletin["writes"] / bulletin["line_ends"]
        cat_writes = cat["writes"] / bulletin["lines"]
        self.row(
            "10 MiB bulletin: write calls per printed line",
            f"{door_writes:.3f}",
            f"{cat_writes:.4f} (cat)",
            ratio(door_writes, cat_writes),
            "1",
            round(door_writes, 3) <= 1,
        )
        self.notes.append(
            f"Bulletin: {bulletin['lines']} lines of {LINE_BYTES} bytes, {bulletin['prompts']} page prompts answered; "
            f"the door sent {bulletin['sent'] / MIB:.2f} MiB (colour and line ends added) in {bulletin['wall']:.2f} s. "
            f"Over {bulletin['pages']} whole pages: {bulletin['writes'] / bulletin['pages']:.2f} write calls "
            f"and {bulletin['line_ends'] / bulletin['pages']:.2f} line ends a page "
            f"({bulletin['lines'] / (bulletin['prompts'] + 1):.2f} bulletin lines, the prompt and the answer)."
        )

        rss = call["hwm_kib"] / 1024
        self.row(
            "peak resident memory, whole call, headless",
            f"{rss:.2f} MiB",
            f"{cat['hwm_kib'] / 1024:.2f} MiB (cat)",
            ratio(call["hwm_kib"], cat["hwm_kib"]),
            "< 4 MiB",
            rss < 4,
        )

        self.row(
            f"{CROWD} doors at once: calls finished",
            f"{crowd['finished']} of {CROWD}",
            f"{crowd_ref['finished']} of {CROWD} (raw echo)",
            "-",
            f"all {CROWD}",
            crowd["finished"] == CROWD,
        )
        crowd_p99, crowd_ref_p99 = percentile99(sorted(crowd["echo_ns"])) / 1e3, percentile99(sorted(crowd_ref["echo_ns"])) / 1e3
        self.row(
            f"{CROWD} doors at once: key echo, 99th percentile",
            f"{crowd_p99:.1f} us",
            f"{crowd_ref_p99:.1f} us ({CROWD} raw echo)",
            ratio(crowd_p99, crowd_ref_p99),
            "(none given)",
            None,
        )
        self.row(
            f"{CROWD} doors at once: total CPU",
            f"{crowd['cpu']:.2f} s",
            f"{CROWD * alone_cpu:.2f} s ({CROWD} x one alone)",
            ratio(crowd["cpu"], CROWD * alone_cpu),
            "(none given)",
            None,
        )
        self.notes.append(
            f"Crowd: {CROWD} whole calls ({CROWD_KEYS} echoed keys, {CROWD_BULLETIN_LINES}-line bulletin each) "
            f"took {crowd['wall']:.1f} s; {len(crowd['echo_ns'])} echo samples."
        )

    def print_table(self):
        header = ("measure", "door", "reference", "ratio", "goal", "verdict")
        widths = [max(len(row[i]) for row in self.rows + [header]) for i in range(len(header))]
        rule = "  ".join("-" * width for width in widths)
        print(f"ZAQ Reader benchmarks, {time.strftime('%Y-%m-%d')}, {machine()}")
        print()
        for row in [header, None] + self.rows:
            print(rule if row is None else "  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
        print()
        for note in self.notes:
            print(note)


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


def progress(text):
    print(f"... {text}", file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build directory with zaqreader, raw_echo and spin_poll")
    arguments = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 4 * CROWD + 64  # two ends of every line and the driver's own
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))
    with tempfile.TemporaryDirectory(prefix="zaqbench-") as work:
        bench = Bench(os.path.abspath(arguments.build), work)
        try:
            bench.run()
        except BenchError as error:
            print(f"door_bench: {error}", file=sys.stderr)
            return 1
        bench.print_table()
    return 0


if __name__ == "__main__":
    sys.exit(main())
