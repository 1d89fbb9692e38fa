#!/usr/bin/env python3
"""The news view's figures, each beside the plain pager's measured in the same run on
the same bulletin: the door's processor time per page turned (a 30-item bulletin that
zaqnews wrote from a feed in five scripts, read to its end, every page answered C),
and 500 doors at once each reading it whole, beside 500 doors reading it plain
(--plain-bulletins). All doors share one door directory and one ZAQNEWS.DB, as the
nodes of a board do, each on a line of its own (--line). Runs of the view and of the
pager alternate, and each figure is the median of its repetitions."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_bench import (BBS_NAME, CHOICE_PROMPT, GOODBYE, PAGE_PROMPT, BenchError, Caller,  # noqa: E402
                        Line, cpu_ns, dos_lines, drive, print_rows, progress, ratio,
                        allow_crowd_descriptors, rusage_seconds, spawn, wait_all, wait_exit)

ITEMS = 30
CALLS = 5
CROWD = 500
CROWD_RUNS = 3
VIEW_PROMPT = b" - (C)ontinue (P)revious (Q)uit or item 1-"

TITLES = ["Council approves the harbour budget after a long night",
          "M\u00e3e e filha abrem um caf\u00e9 \u00e0 beira-mar",
          "\u041c\u043e\u0441\u043a\u0432\u0430: \u043d\u043e\u0432\u044b\u0439 \u043c\u043e\u0441\u0442 "
          "\u0447\u0435\u0440\u0435\u0437 \u0440\u0435\u043a\u0443 \u043e\u0442\u043a\u0440\u044b\u0442",
          "\u0391\u03b8\u03ae\u03bd\u03b1: \u03bd\u03ad\u03bf \u03bc\u03bf\u03c5\u03c3\u03b5\u03af\u03bf",
          "\u6771\u4eac\u3067\u65b0\u3057\u3044\u99c5\u304c\u958b\u696d\u3057\u307e\u3057\u305f"]


def feed_text():
    """An RSS 2.0 feed of ITEMS items, titles in five scripts, each with a summary of
    two or three lines and a full text of eight paragraphs."""
    items = []
    for i in range(1, ITEMS + 1):
        paragraphs = "".join(f"&lt;p&gt;Paragraph {p} of story {i}: the engineers will report to the "
                             "council again in the spring, and the works go on meanwhile.&lt;/p&gt;"
                             for p in range(1, 9))
        items.append(f"<item><title>{TITLES[i % len(TITLES)]} ({i})</title>"
                     f"<link>https://bench.example.org/story/{i}</link>"
                     f"<pubDate>Thu, 24 Dec 2026 {i % 24:02d}:{i % 60:02d}:00 +0000</pubDate>"
                     "<description>The council met on Thursday and agreed the budget for the "
                     "harbour; traffic on the bridge returns to normal next week, the engineers "
                     "said, and the market stays open until the new year.</description>"
                     f"<content:encoded>{paragraphs}</content:encoded></item>\n")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0" '
            'xmlns:content="http://purl.org/rss/1.0/modules/content/"><channel>'
            "<title>Benchmark Wire</title><link>https://bench.example.org/</link>\n"
            + "".join(items) + "</channel></rss>\n")


class Bench:
    def __init__(self, build, work):
        self.door = os.path.join(build, "zaqreader")
        self.directory = os.path.join(work, "door")
        os.mkdir(self.directory)
        feed = os.path.join(work, "bench.xml")
        with open(feed, "w", encoding="utf-8") as out:
            out.write(feed_text())
        with open(os.path.join(self.directory, "NEWS.DEF"), "w") as out:
            out.write(f"HEADLINE.ZAQ file://{feed} days=0\n")
        with open(os.path.join(self.directory, "DOOR.DEF"), "w") as out:
            out.write(dos_lines(["Pat", "Jones", "DOOR.SYS", "COM1", BBS_NAME, "5", "30"]))
        drop = [""] * 31
        drop[1], drop[2], drop[9], drop[19] = "19200", "8", "BENCH CALLER", "GR"
        with open(os.path.join(self.directory, "DOOR.SYS"), "w") as out:
            out.write(dos_lines(drop))
        subprocess.run([os.path.join(build, "zaqnews"), "--door-dir", self.directory, "--quiet"], check=True)
        if not os.path.exists(os.path.join(self.directory, "ZAQNEWS.DB")):
            raise BenchError("zaqnews wrote no ZAQNEWS.DB")

    def start(self, view, line):
        options = ["--line", line.path, "--charset", "utf-8"] + ([] if view else ["--plain-bulletins"])
        return spawn(self.door, options, self.directory)

    def script(self, view, pid=None, figures=None):
        """A whole call: the title, 1, C at every page until the menu is back, 20. With
        a pid, the door's processor time at the menu before and after the bulletin."""
        prompt = VIEW_PROMPT if view else PAGE_PROMPT

        def call(caller):
            yield from caller.wait_for(PAGE_PROMPT)
            caller.type(b"C\r")
            yield from caller.wait_for(CHOICE_PROMPT)
            if pid:
                time.sleep(0.05)
                figures["before"] = cpu_ns(pid)
            caller.type(b"1\r")
            pages = 0
            while (yield from caller.wait_first(prompt, CHOICE_PROMPT)) == prompt:
                pages += 1
                sent = time.perf_counter_ns()
                caller.type(b"C\r")
                caller.turns.append(sent)
            if pid:
                time.sleep(0.05)
                figures["after"] = cpu_ns(pid)
            caller.pages = pages
            caller.type(b"20\r")
            yield from caller.wait_for(GOODBYE)
        return call

    def one_call(self, view):
        line = Line()
        figures = {}
        pid = self.start(view, line)
        caller = Caller(line)
        caller.turns, caller.pages = [], 0
        caller.script = self.script(view, pid, figures)(caller)
        try:
            if drive([caller], 60):
                raise BenchError(f"a call gave no answer in 60 s; last bytes {caller.tail()!r}")
        finally:
            ended = wait_exit(pid)
            line.hang_up()
        if not ended or ended[0] != 0:
            raise BenchError("a door did not end well")
        return (figures["after"] - figures["before"]) / 1e9, caller.pages

    def crowd(self, view):
        lines = [Line() for _ in range(CROWD)]
        callers = []
        for line in lines:
            caller = Caller(line)
            caller.turns, caller.pages = [], 0
            callers.append(caller)
        started = time.monotonic()
        pids = [self.start(view, line) for line in lines]
        for caller in callers:
            caller.script = self.script(view)(caller)
        try:
            drive(callers, 180)
        finally:
            endings = wait_all(pids, 20)
            for line in lines:
                line.hang_up()
        wall = time.monotonic() - started
        finished = sum(1 for caller, ended in zip(callers, endings)
                       if caller.finished and ended and ended[0] == 0)
        cpu = sum(rusage_seconds(ended[1]) for ended in endings if ended)
        return {"finished": finished, "cpu": cpu, "wall": wall,
                "pages": sum(caller.pages for caller in callers)}

    def run(self):
        progress(f"{CALLS} calls each reading the {ITEMS}-item bulletin in the news view and plain")
        calls = {True: [], False: []}
        for number in range(CALLS):
            for view in ((True, False) if number % 2 == 0 else (False, True)):
                calls[view].append(self.one_call(view))
        progress(f"{CROWD} doors at once in the news view, then {CROWD} plain, {CROWD_RUNS} times")
        crowds = {True: [], False: []}
        for number in range(CROWD_RUNS):
            for view in ((True, False) if number % 2 == 0 else (False, True)):
                crowds[view].append(self.crowd(view))

        rows = []
        per_page = {view: statistics.median(cpu / pages for cpu, pages in calls[view]) for view in calls}
        pages = {view: calls[view][0][1] for view in calls}
        rows.append(("CPU per page turned (median of 5 calls)", f"{per_page[True] * 1e6:.1f} us",
                     f"{per_page[False] * 1e6:.1f} us", ratio(per_page[True], per_page[False])))
        whole = {view: statistics.median(cpu for cpu, _ in calls[view]) for view in calls}
        rows.append(("CPU for the whole bulletin", f"{whole[True] * 1e3:.2f} ms",
                     f"{whole[False] * 1e3:.2f} ms", ratio(whole[True], whole[False])))
        rows.append(("pages of the bulletin", str(pages[True]), str(pages[False]), "-"))
        fewest = {view: min(run["finished"] for run in crowds[view]) for view in crowds}
        rows.append((f"{CROWD} at once: calls finished (fewest of {CROWD_RUNS})", f"{fewest[True]} of {CROWD}",
                     f"{fewest[False]} of {CROWD}", "-"))
        cpu = {view: statistics.median(run["cpu"] for run in crowds[view]) for view in crowds}
        rows.append((f"{CROWD} at once: total CPU (median of {CROWD_RUNS})", f"{cpu[True]:.2f} s",
                     f"{cpu[False]:.2f} s", ratio(cpu[True], cpu[False])))
        turned = {view: statistics.median(run["cpu"] / max(run["pages"], 1) for run in crowds[view])
                  for view in crowds}
        rows.append((f"{CROWD} at once: CPU per page turned", f"{turned[True] * 1e6:.1f} us",
                     f"{turned[False] * 1e6:.1f} us", ratio(turned[True], turned[False])))
        wall = {view: statistics.median(run["wall"] for run in crowds[view]) for view in crowds}
        rows.append((f"{CROWD} at once: wall time of the crowd", f"{wall[True]:.2f} s",
                     f"{wall[False]:.2f} s", ratio(wall[True], wall[False])))
        return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build directory with zaqreader and zaqnews")
    arguments = parser.parse_args()
    allow_crowd_descriptors(CROWD)
    with tempfile.TemporaryDirectory(prefix="zaqviewbench-") as work:
        try:
            rows = Bench(os.path.abspath(arguments.build), work).run()
        except BenchError as error:
            print(f"news_view_bench: {error}", file=sys.stderr)
            return 1
    print("\nZAQ Reader news view beside the plain pager, " + time.strftime("%Y-%m-%d") + "\n")
    print_rows(("measure", "news view", "plain pager", "ratio"), rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
