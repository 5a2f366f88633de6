#!/usr/bin/env python3
"""Fails when a text the window shows has no finished translation, or a translation loses
what the program relies on: its placeholders, its access key, its leading or trailing breaks;
and when a text with placeholders has no translator comment (//: in the source) saying what
they stand for.

    check_translations.py CMAKE GENERATE_SCRIPT PROJECT_CMAKE LUPDATE TS_FILE...

Runs lupdate over the window's sources (the project update_translations uses, which CMake's
GENERATE_SCRIPT turns into lupdate's project file) into copies of the .ts files, so that a text added, changed or removed since the files were last
brought up to date shows as unfinished or vanished."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Qt's place markers, %1 to %99, also in the localized form %L1. QString::arg() fills every
# marker of a number, so a translation may use one more than once, or in another order: what
# must match is which numbers appear.
PLACEHOLDER = re.compile(r"%L?(\d{1,2})")


def placeholders(text):
    return {int(n) for n in PLACEHOLDER.findall(text)}


def access_keys(text):
    return re.findall(r"&([^&\s])", text.replace("&&", ""))


def edges(text):
    """The leading and trailing breaks and spaces, which the program joins texts by."""
    return re.match(r"^\s*", text).group(0), re.search(r"\s*$", text).group(0)


def problems_in(path):
    found = []
    root = ET.parse(path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            text = translation.text or "" if translation is not None else ""
            where = f"{os.path.basename(path)}: [{name}] {source!r}"
            kind = translation.get("type") if translation is not None else "missing"
            if kind:
                found.append(f"{where}: {kind}")
                continue
            if PLACEHOLDER.search(source) and not message.findtext("extracomment"):
                found.append(f"{where}: no translator comment says what its placeholders stand for")
            if not text:
                found.append(f"{where}: empty translation")
                continue
            if placeholders(source) != placeholders(text):
                found.append(f"{where}: placeholders differ in {text!r}")
            if len(access_keys(source)) != len(access_keys(text)):
                found.append(f"{where}: access key lost or doubled in {text!r}")
            if edges(source) != edges(text):
                found.append(f"{where}: leading or trailing spacing differs in {text!r}")
    return found


def main():
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, generate_script, project_cmake, lupdate = sys.argv[1:5]
    ts_files = sys.argv[5:]
    with tempfile.TemporaryDirectory() as work:
        project_json = os.path.join(work, "sources.json")
        subprocess.run([cmake, f"-DIN_FILE={project_cmake}", f"-DOUT_FILE={project_json}", "-P", generate_script],
                       check=True, timeout=60)
        copies = []
        for ts in ts_files:
            copy = os.path.join(work, os.path.basename(ts))
            shutil.copyfile(ts, copy)
            copies.append(copy)
        with open(project_json, encoding="utf-8") as f:
            project = json.load(f)
        project["translations"] = copies
        temp_project = os.path.join(work, "project.json")
        with open(temp_project, "w", encoding="utf-8") as f:
            json.dump(project, f)
        run = subprocess.run([lupdate, "-project", temp_project, "-locations", "none"],
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print(run.stdout + run.stderr, file=sys.stderr)
            return 1
        found = [p for copy in copies for p in problems_in(copy)]
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} problem(s); run the update_translations target and translate", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
