#!/usr/bin/env python3
"""Checks that an installed ZAQ Reader holds every path its documents name: the paths
of the manual pages' FILES sections that lie under the install prefix (and the files
named beside such a folder), and what the installed systemd units name (the program
ExecStart runs, the manual page of Documentation=, the service a timer starts). Then
runs `systemd-analyze verify` on the units, where the machine has it.

    tools/check-documented-paths.py ROOT PREFIX

ROOT is where the install lies (/ for `cmake --install --prefix PREFIX`, the unpacked
package's directory for the package, whose PREFIX is /usr); the documents name paths as
they are once installed, PREFIX/... . Prints what it checked; exits 1 on anything
missing."""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def fail(text):
    failures.append(text)
    print(f"check-documented-paths: {text}", file=sys.stderr)


def roff_text(line):
    """A roff line as plain text: no font escapes, \\- as -, no macro name."""
    line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\(12", "½")
    line = line.replace("\\c", "\x00")  # joins with the next line
    if line.startswith("."):
        parts = line.split(None, 1)
        line = parts[1] if len(parts) > 1 else ""
        line = line.replace('"', "")
    return line


def files_section_entries(page_text):
    """The FILES section's entries: (the paragraph's tag, the paragraph's words)."""
    entries, inside, tag, words, take_tag = [], False, None, [], False
    joined = ""
    for raw in page_text.splitlines():
        if raw.startswith(".SH"):
            if inside:
                break
            inside = raw.split(None, 1)[1].strip('"') == "FILES"
            continue
        if not inside:
            continue
        if raw.startswith(".TP"):
            if tag is not None:
                entries.append((tag, words))
            tag, words, take_tag = None, [], True
            continue
        text = roff_text(raw)
        if joined:
            text, joined = joined + text, ""
        if text.endswith("\x00"):
            joined = text[:-1]
            continue
        if take_tag:
            tag, take_tag = text.strip(), False
        else:
            words += text.replace(",", " ").split()
    if tag is not None:
        entries.append((tag, words))
    return entries


def check_manual_pages(root, prefix):
    for page in sorted(glob.glob(os.path.join(root + prefix, "share/man/man1/*.1.gz"))):
        name = os.path.basename(page)
        with gzip.open(page, "rt", encoding="utf-8") as text:
            entries = files_section_entries(text.read())
        for tag, words in entries:
            if not tag.startswith("prefix/"):
                continue  # a file of the door's directory, which no install makes
            path = root + prefix + tag[len("prefix"):]
            if not os.path.exists(path):
                fail(f"{name} FILES names {tag}, which the install lacks ({path})")
                continue
            print(f"ok  {name} FILES: {tag}")
            if os.path.isdir(path):
                for word in words:
                    word = word.rstrip(".;:")
                    if re.fullmatch(r"[A-Za-z0-9_-]+(\.[A-Za-z0-9]+)+|[a-z]+/", word):
                        if not os.path.exists(os.path.join(path, word)):
                            fail(f"{name} FILES names {word} in {tag}, which the install lacks")
                        else:
                            print(f"ok  {name} FILES: {tag}{word}")


def unit_settings(path):
    settings = []
    with open(path, encoding="utf-8") as unit:
        for line in unit:
            line = line.strip()
            if line and not line.startswith(("#", ";", "[")) and "=" in line:
                key, value = line.split("=", 1)
                settings.append((key.strip(), value.strip()))
    return settings


def check_units(root, prefix):
    units = sorted(glob.glob(os.path.join(root + prefix, "share/doc/zaqreader/examples/*.service")) +
                   glob.glob(os.path.join(root + prefix, "share/doc/zaqreader/examples/*.timer")))
    if not units:
        fail("the install holds no systemd unit")
    for unit in units:
        name = os.path.basename(unit)
        for key, value in unit_settings(unit):
            if key == "ExecStart":
                program = value.lstrip("-@:+!").split()[0]
                if not (os.path.isfile(root + program) and os.access(root + program, os.X_OK)):
                    fail(f"{name} runs {program}, which the install lacks")
                else:
                    print(f"ok  {name}: ExecStart {program}")
            elif key == "Documentation":
                for document in value.split():
                    found = re.fullmatch(r"man:([^()]+)\((\d)\)", document)
                    if not found:
                        continue
                    page = f"{root}{prefix}/share/man/man{found[2]}/{found[1]}.{found[2]}.gz"
                    if not os.path.isfile(page):
                        fail(f"{name} names {document}, which the install lacks")
                    else:
                        print(f"ok  {name}: Documentation {document}")
        if name.endswith(".timer"):
            started = dict(unit_settings(unit)).get("Unit", name[: -len(".timer")] + ".service")
            if not os.path.isfile(os.path.join(os.path.dirname(unit), started)):
                fail(f"{name} starts {started}, which the install lacks")
    return units


def verify_units(root, prefix, units):
    if not shutil.which("systemd-analyze"):
        print("systemd-analyze is not on this machine: the units are not verified")
        return
    environment = dict(os.environ, MANPATH=f"{root}{prefix}/share/man")
    if root == "":
        command = ["systemd-analyze", "verify"] + units
        done = subprocess.run(command, env=environment, capture_output=True, text=True)
    else:
        # The units as an installed system has them: in a root of their own beside the
        # programs they run and the system's own units (the targets they name).
        with tempfile.TemporaryDirectory() as system:
            os.makedirs(os.path.join(system, "etc/systemd/system"))
            for unit in units:
                shutil.copy(unit, os.path.join(system, "etc/systemd/system"))
            shutil.copytree(root + "/usr/bin", os.path.join(system, "usr/bin"))
            for units_dir in ("/usr/lib/systemd/system", "/lib/systemd/system"):
                if os.path.isdir(units_dir):
                    shutil.copytree(units_dir, os.path.join(system, "usr/lib/systemd/system"),
                                    symlinks=True, dirs_exist_ok=True)
                    break
            command = ["systemd-analyze", "verify", f"--root={system}"] + [os.path.basename(u) for u in units]
            done = subprocess.run(command, env=environment, capture_output=True, text=True)
    if done.returncode != 0 or done.stderr.strip():
        fail("systemd-analyze verify fails on the units:\n" + done.stdout + done.stderr)
    else:
        print("ok  systemd-analyze verify: " + " ".join(os.path.basename(u) for u in units))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, prefix = sys.argv[1].rstrip("/"), sys.argv[2].rstrip("/")
    check_manual_pages(root, prefix)
    units = check_units(root, prefix)
    if units:
        verify_units(root, prefix, units)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
