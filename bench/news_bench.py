#!/usr/bin/env python3
"""The news importer's benchmark figures, each beside a reference measured in the same
run: zaqnews's parse and render speed on a large feed against the feedparser Python
library on the same file and against a bare libxml2 reader (bench/news_reference), a
whole run on a tiny feed and `zaqnews --help` against the bare reader's tiny run, a run
of 19 feeds that each answer after 1 s against a run of one such feed, and zaqnews's
peak memory on an 8 MiB feed against feedparser's. Each
time is the median of its repetitions; runs of zaqnews and of the reference alternate."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BULLETINS = ["HEADLINE", "NEWS", "LEGAL", "ISSUES", "ENERGY", "HEALTH", "INSURE", "INTERNTL",
             "PERSONAL", "REALTORS", "SPORTS", "TECHNOL", "TRAVEL", "TELECOM", "TRENDS",
             "BANKING", "WEATHER", "BONUS", "ADVERTIS"]
LARGE_FEED_BYTES = 7 * 1024 * 1024   # under the 8 MiB limit, with room for the last item
LIMIT_FEED_BYTES = 8 * 1024 * 1024 - 4096
RUNS = 5
DELAY_MS = 1000
# Debian's python3-feedparser is installed for Debian's python3, which need not be the
# python3 first on the PATH.
REFERENCE_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "news", "feed_server.py")

FEEDPARSER = r"""
import sys, time, feedparser
data = open(sys.argv[1], "rb").read()
start = time.perf_counter()
parsed = feedparser.parse(data)
seconds = time.perf_counter() - start
assert parsed.entries, parsed.get("bozo_exception")
print(seconds)
"""
PYTHON_ALONE = r"""
import sys, feedparser
data = open(sys.argv[1], "rb").read()
"""


def large_feed(path, size):
    """An RSS 2.0 feed of items with HTML summaries, entities and CDATA, of about size bytes."""
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0" '
            'xmlns:content="http://purl.org/rss/1.0/modules/content/"><channel>'
            '<title>Benchmark Wire</title><link>https://bench.example.org/</link>'
            '<description>A large feed</description>\n')
    tail = "</channel></rss>\n"
    parts, total, i = [head], len(head) + len(tail), 0
    while True:
        i += 1
        hour = i % 24
        item = (f"<item><title>Story {i}: caf\u00e9 prices &amp; the \u201ccity\u201d budget</title>"
                f"<link>https://bench.example.org/story/{i}</link>"
                f"<pubDate>Thu, 24 Dec 2026 {hour:02d}:{i % 60:02d}:00 +0000</pubDate>"
                "<description>&lt;p&gt;The council met on Thursday &amp;amp; agreed the budget. "
                "Traffic on the &lt;b&gt;harbour bridge&lt;/b&gt; returns to normal next week, "
                "engineers said.&lt;/p&gt;&lt;ul&gt;&lt;li&gt;North Street&lt;/li&gt;"
                "&lt;li&gt;Old Mill&lt;/li&gt;&lt;/ul&gt;</description>"
                "<content:encoded><![CDATA[<p>More of the story, with <a href=\"https://"
                "bench.example.org/\">a link</a> and an entity &eacute; in HTML.</p>]]>"
                "</content:encoded></item>\n")
        encoded = item.encode()
        if total + len(encoded) > size:
            break
        parts.append(item)
        total += len(encoded)
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts) + tail)
    return i - 1


def door_directory(root, lines):
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "NEWS.DEF"), "w") as f:
        f.write("".join(line + "\n" for line in lines))
    return root


def peak_kib(command):
    """The peak resident KiB of a command, as GNU time measures it: a child of this
    script would count this script's own memory as its peak, since a process's peak
    resident size carries over from its fork through its exec."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, check=True,
                       stdout=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def run_bare(bare, feed):
    """Wall seconds of one run of the bare libxml2 reader."""
    start = time.perf_counter()
    subprocess.run([bare, feed], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def run_zaqnews(zaqnews, door, words):
    """Wall seconds of one run; fails on a status other than 0."""
    start = time.perf_counter()
    result = subprocess.run([zaqnews, "--door-dir", door] + words, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        raise RuntimeError(f"zaqnews {' '.join(words)} failed: {result.stderr.decode(errors='replace')}")
    return seconds


def feedparser_seconds(path):
    out = subprocess.run([REFERENCE_PYTHON, "-c", FEEDPARSER, path], check=True, capture_output=True,
                         text=True).stdout.split()
    return float(out[0])


def progress(text):
    print(f"... {text}", file=sys.stderr, flush=True)


def parse_speed(zaqnews, bare, work, rows):
    feed = os.path.join(work, "large.xml")
    items = large_feed(feed, LARGE_FEED_BYTES)
    megabytes = os.path.getsize(feed) / 1e6
    door = door_directory(os.path.join(work, "parse"), [f"HEADLINE.ZAQ file://{feed} days=0"])
    run_zaqnews(zaqnews, door, ["--print", "HEADLINE.ZAQ"])  # keeps the copy: later runs only compare it
    ours, theirs, bares = [], [], []
    progress(f"parse and render: {megabytes:.1f} MB, {items} items, {RUNS} runs each")
    for _ in range(RUNS):
        ours.append(run_zaqnews(zaqnews, door, ["--print", "HEADLINE.ZAQ"]))
        theirs.append(feedparser_seconds(feed))
        bares.append(run_bare(bare, feed))
    ours_speed = megabytes / statistics.median(ours)
    theirs_speed = megabytes / statistics.median(theirs)
    bare_speed = megabytes / statistics.median(bares)
    rows.append(("Parse and render a large feed, one core", f"{ours_speed:.1f} MB/s",
                 f"feedparser (parse only): {theirs_speed:.2f} MB/s",
                 f"{ours_speed / theirs_speed:.0f}x faster (goal: 50x)"))
    rows.append(("  the same beside a bare libxml2 reader", f"{ours_speed:.1f} MB/s",
                 f"bare libxml2 reader (whole run): {bare_speed:.1f} MB/s",
                 f"{bare_speed / ours_speed:.2f}x its time (goal: within 2x)"))


def fixed_cost(zaqnews, bare, work, rows):
    """A whole run on a feed of a few items, whose time is nearly all the program's
    fixed cost (loading its libraries, setting up, the state directory); and
    `zaqnews --help`, which is the start alone."""
    feed = os.path.join(work, "tiny.xml")
    large_feed(feed, 2 * 1024)
    door = door_directory(os.path.join(work, "tiny"), [f"HEADLINE.ZAQ file://{feed} days=0"])
    run_zaqnews(zaqnews, door, ["--print", "HEADLINE.ZAQ"])
    ours, helps, bares = [], [], []
    progress(f"a tiny feed and --help, {5 * RUNS} runs each")
    for _ in range(5 * RUNS):
        ours.append(run_zaqnews(zaqnews, door, ["--print", "HEADLINE.ZAQ"]))
        helps.append(run_zaqnews(zaqnews, door, ["--help"]))
        bares.append(run_bare(bare, feed))
    ours_ms, bare_ms = statistics.median(ours) * 1e3, statistics.median(bares) * 1e3
    help_ms = statistics.median(helps) * 1e3
    rows.append(("A tiny file: feed, start to end", f"{ours_ms:.2f} ms",
                 f"bare libxml2 reader: {bare_ms:.2f} ms", f"{ours_ms / bare_ms:.2f}x its time"))
    rows.append(("  zaqnews --help, start to end", f"{help_ms:.2f} ms",
                 f"bare libxml2 reader: {bare_ms:.2f} ms", f"{help_ms / bare_ms:.2f}x its time"))


def nineteen_feeds(zaqnews, work, rows):
    root = os.path.join(work, "served")
    os.makedirs(root)
    large_feed(os.path.join(root, "feed.xml"), 20 * 1024)
    # Each feed from a host of its own (a port of its own), as a board's feeds come from
    # their own sites: zaqnews opens at most four connections to one host.
    server = subprocess.Popen([sys.executable, SERVER, "--ports", str(len(BULLETINS)), root,
                               os.path.join(work, "requests.log")],
                              stdout=subprocess.PIPE, text=True)
    try:
        ports = [int(port) for port in server.stdout.readline().split()]
        feeds = [f"http://127.0.0.1:{port}/delay/{DELAY_MS}/feed.xml" for port in ports]
        many = door_directory(os.path.join(work, "nineteen"),
                              [f"{name}.ZAQ {feed}?{name}" for name, feed in zip(BULLETINS, feeds)])
        one = door_directory(os.path.join(work, "one"), [f"HEADLINE.ZAQ {feeds[0]}?one"])
        ours, theirs = [], []
        progress(f"19 feeds answering after {DELAY_MS} ms, {RUNS} runs each")
        for _ in range(RUNS):
            ours.append(run_zaqnews(zaqnews, many, ["--force"]))
            theirs.append(run_zaqnews(zaqnews, one, ["--force"]))
    finally:
        server.terminate()
        server.wait()
    rows.append(("19 feeds, each answering after 1 s", f"{statistics.median(ours):.2f} s",
                 f"1 such feed: {statistics.median(theirs):.2f} s (one after another: 19 s)",
                 "goal: under 2 s"))


def peak_memory(zaqnews, work, rows):
    feed = os.path.join(work, "limit.xml")
    large_feed(feed, LIMIT_FEED_BYTES)
    mebibytes = os.path.getsize(feed) / (1024 * 1024)
    door = door_directory(os.path.join(work, "memory"), [f"HEADLINE.ZAQ file://{feed} days=0"])
    progress(f"peak memory on a feed of {mebibytes:.1f} MiB")
    command = [zaqnews, "--door-dir", door, "--print", "HEADLINE.ZAQ"]
    first = peak_kib(command)  # the run that keeps the copy
    again = statistics.median(peak_kib(command) for _ in range(3))  # the runs that compare it
    theirs = peak_kib([REFERENCE_PYTHON, "-c", FEEDPARSER, feed])
    alone = peak_kib([REFERENCE_PYTHON, "-c", PYTHON_ALONE, feed])
    rows.append((f"Peak memory, a {mebibytes:.1f} MiB feed", f"{max(first, again) / 1024:.1f} MiB",
                 f"feedparser: {theirs / 1024:.1f} MiB ({alone / 1024:.1f} MiB before parsing)",
                 "goal: under 32 MiB"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build directory of zaqnews")
    options = parser.parse_args()
    zaqnews = os.path.abspath(os.path.join(options.build, "zaqnews"))
    bare = os.path.abspath(os.path.join(options.build, "bare_libxml2"))
    rows = []
    work = tempfile.mkdtemp(prefix="zaqnews-bench-")
    try:
        parse_speed(zaqnews, bare, work, rows)
        fixed_cost(zaqnews, bare, work, rows)
        nineteen_feeds(zaqnews, work, rows)
        peak_memory(zaqnews, work, rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    header = ("News importer", "zaqnews", "Reference, same run", "")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(4)]
    print()
    for row in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    print()
    print("zaqnews times are whole runs of the program (start, read, parse, render, write);")
    print("feedparser's parse time excludes starting Python and reading the file;")
    print("the bare libxml2 reader's times are whole runs too.")


if __name__ == "__main__":
    main()
