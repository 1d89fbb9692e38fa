#!/usr/bin/env python3
"""Each caller's news marks under load: 500 doors at once, each a caller of its own
on its first call, reading a 30-item bulletin in the news view to its end (every
page's marks written as it is drawn) while zaqnews rewrites the store again and again,
beside the same 500 doors on the plain pager (--plain-bulletins). zaqnews runs once a
second meanwhile, each run replacing the bulletin and the store. Printed: the calls
finished, the marks kept (every item of every caller should be), the call-log lines
of marks not written, the total processor time, the summed PSS of the doors at the
menu, and the slowest page turn (the caller's C to the next prompt: drawing the page
and writing its marks), each the figure of the worst of the runs or their median."""

import argparse
import os
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_bench import (BBS_NAME, CHOICE_PROMPT, GOODBYE, PAGE_PROMPT, BenchError, Caller,  # noqa: E402
                        Line, dos_lines, drive, print_rows, progress, pss_kib, ratio,
                        allow_crowd_descriptors, rusage_seconds, spawn, to_menu, wait_all)

ITEMS = 30
CROWD = 500
CROWD_RUNS = 3
VIEW_PROMPT = b" - (C)ontinue (P)revious (Q)uit or item 1-"


def feed_text():
    """An RSS 2.0 feed of ITEMS items of the last day, new to every first caller."""
    now = time.time()
    items = []
    for i in range(1, ITEMS + 1):
        date = time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(now - i * 600))
        items.append(f"<item><title>Story {i} of the day</title>"
                     f"<link>https://bench.example.org/story/{i}</link><pubDate>{date}</pubDate>"
                     "<description>The council met on Thursday and agreed the budget for the "
                     "harbour; traffic on the bridge returns to normal next week, the engineers "
                     "said, and the market stays open until the new year.</description></item>\n")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0"><channel>'
            "<title>Benchmark Wire</title><link>https://bench.example.org/</link>\n"
            + "".join(items) + "</channel></rss>\n")


class Bench:
    def __init__(self, build, work):
        self.door = os.path.join(build, "zaqreader")
        self.zaqnews = os.path.join(build, "zaqnews")
        self.directory = os.path.join(work, "door")
        os.mkdir(self.directory)
        os.mkdir(os.path.join(self.directory, "drops"))
        feed = os.path.join(work, "bench.xml")
        with open(feed, "w", encoding="utf-8") as out:
            out.write(feed_text())
        self.news_def = os.path.join(self.directory, "NEWS.DEF")
        with open(self.news_def, "w") as out:
            out.write(f"HEADLINE.ZAQ file://{feed} days=0\n")
        with open(os.path.join(self.directory, "DOOR.DEF"), "w") as out:
            out.write(dos_lines(["Pat", "Jones", "DOOR.SYS", "COM1", BBS_NAME, "5", "30"]))
        self.import_news()
        self.store = os.path.join(self.directory, "ZAQNEWS.DB")
        if not os.path.exists(self.store):
            raise BenchError("zaqnews wrote no ZAQNEWS.DB")
        self.runs = 0

    def import_news(self):
        """A zaqnews run that writes the bulletin and the store again (NEWS.DEF newer)."""
        os.utime(self.news_def)
        subprocess.run([self.zaqnews, "--door-dir", self.directory, "--quiet"], check=True)

    def drop_file(self, number):
        """A DOOR.SYS of its own for each door: a caller never seen before."""
        path = os.path.join(self.directory, "drops", f"{number}.SYS")
        drop = [""] * 31
        drop[1], drop[2], drop[19] = "19200", "8", "GR"
        drop[9], drop[25] = f"BENCH CALLER {self.runs} {number}", str(number)
        with open(path, "w") as out:
            out.write(dos_lines(drop))
        return path

    def crowd(self, view):
        self.runs += 1
        lines = [Line() for _ in range(CROWD)]
        callers = [Caller(line) for line in lines]
        options = [] if view else ["--plain-bulletins"]
        prompt = VIEW_PROMPT if view else PAGE_PROMPT

        def read_and_leave(caller):
            caller.type(b"1\r")
            sent = time.perf_counter_ns()
            caller.turns, caller.viewed = [], False
            # A choice made just as a run has replaced the bulletin file but not yet
            # committed the store finds them apart and is shown plain.
            while (answered := (yield from caller.wait_first(prompt, PAGE_PROMPT, CHOICE_PROMPT))) \
                    != CHOICE_PROMPT:
                if answered == prompt:
                    caller.turns.append(caller.read_ns - sent)
                    caller.viewed = True
                caller.type(b"C\r")
                sent = time.perf_counter_ns()
            caller.type(b"20\r")
            yield from caller.wait_for(GOODBYE)

        for caller in callers:
            caller.script = to_menu(caller)
        started = time.monotonic()
        pids = [spawn(self.door, options + ["--line", line.path, "--drop-file",
                                            self.drop_file(number)], self.directory)
                for number, line in enumerate(lines)]
        stop = threading.Event()
        writes = []

        def writer():
            while not stop.is_set():
                self.import_news()
                writes.append(1)
                stop.wait(1.0)

        pss = 0
        try:
            if not drive(callers, 120):
                time.sleep(0.05)
                pss = sum(pss_kib(pid) for pid in pids)
                thread = threading.Thread(target=writer)
                thread.start()
                for caller in callers:
                    caller.script, caller.finished = read_and_leave(caller), False
                drive(callers, 180)
                stop.set()
                thread.join()
        finally:
            stop.set()
            endings = wait_all(pids, 20)
            for line in lines:
                line.hang_up()
        finished = sum(1 for caller, ended in zip(callers, endings)
                       if caller.finished and ended and ended[0] == 0)
        turns = [turn for caller in callers for turn in getattr(caller, "turns", [])]
        with sqlite3.connect(self.store) as db:
            marks = db.execute("SELECT count(*) FROM marks JOIN callers ON marks.caller = callers.id "
                               "WHERE callers.name LIKE ?", (f"BENCH CALLER {self.runs} %",)).fetchone()[0]
        log = os.path.join(self.directory, "ZAQREAD.LOG")
        with open(log, encoding="utf-8", errors="replace") as text:
            not_written = sum(1 for line in text if "news marks not" in line)
        os.truncate(log, 0)
        viewed = sum(1 for caller in callers if getattr(caller, "viewed", False))
        return {"finished": finished, "viewed": viewed, "cpu": sum(rusage_seconds(e[1]) for e in endings if e),
                "pss_kib": pss, "slowest_ms": max(turns) / 1e6 if turns else 0,
                "marks": marks, "not_written": not_written, "writes": len(writes),
                "wall": time.monotonic() - started}

    def run(self):
        progress(f"{CROWD} doors at once reading and marking, then {CROWD} plain, {CROWD_RUNS} times, "
                 "zaqnews writing meanwhile")
        crowds = {True: [], False: []}
        for number in range(CROWD_RUNS):
            for view in ((True, False) if number % 2 == 0 else (False, True)):
                crowds[view].append(self.crowd(view))
        view, plain = crowds[True], crowds[False]
        median = statistics.median
        return [
            (f"calls finished (fewest of {CROWD_RUNS})", f"{min(r['finished'] for r in view)} of {CROWD}",
             f"{min(r['finished'] for r in plain)} of {CROWD}", "-"),
            ("calls that got the news view (fewest)", f"{min(r['viewed'] for r in view)} of {CROWD}", "-", "-"),
            ("marks kept, of the items those were shown (fewest)",
             min((f"{r['marks']} of {r['viewed'] * ITEMS}" for r in view), key=lambda t: int(t.split()[0])),
             "-", "-"),
            ("call-log lines of marks not written (most)", str(max(r["not_written"] for r in view)), "-", "-"),
            ("zaqnews runs meanwhile (fewest)", str(min(r["writes"] for r in view)),
             str(min(r["writes"] for r in plain)), "-"),
            ("total CPU (median)", f"{median(r['cpu'] for r in view):.2f} s",
             f"{median(r['cpu'] for r in plain):.2f} s",
             ratio(median(r['cpu'] for r in view), median(r['cpu'] for r in plain))),
            ("summed PSS at the menu (median)", f"{median(r['pss_kib'] for r in view) / 1024:.1f} MiB",
             f"{median(r['pss_kib'] for r in plain) / 1024:.1f} MiB",
             ratio(median(r['pss_kib'] for r in view), median(r['pss_kib'] for r in plain))),
            ("slowest page turn, with its marks (worst)", f"{max(r['slowest_ms'] for r in view):.0f} ms",
             f"{max(r['slowest_ms'] for r in plain):.0f} ms", "-"),
            ("wall time of the crowd (median)", f"{median(r['wall'] for r in view):.2f} s",
             f"{median(r['wall'] for r in plain):.2f} s", "-"),
        ]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build directory with zaqreader and zaqnews")
    arguments = parser.parse_args()
    allow_crowd_descriptors(CROWD)
    with tempfile.TemporaryDirectory(prefix="zaqmarksbench-") as work:
        try:
            rows = Bench(os.path.abspath(arguments.build), work).run()
        except BenchError as error:
            print(f"news_marks_bench: {error}", file=sys.stderr)
            return 1
    header = ("measure", "news view with marks", "plain pager", "ratio")
    print(f"\nZAQ Reader: {CROWD} callers at once reading and marking, " + time.strftime("%Y-%m-%d") + "\n")
    print_rows(header, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
