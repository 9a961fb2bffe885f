#!/usr/bin/env python3
"""Runs every compile command of a build folder with -fsyntax-only.

Enough for the compiler's own analyses (clang's thread safety): no object
is written and nothing is linked, so no target's other steps (the page,
linking the executables the tests start) are needed.
Usage: syntax_check.py BUILD_DIR JOBS [TEXT...]: with TEXTs, only the
files whose path contains one of them. Generated sources (the embedded
data) are left out. Prints each failing file's diagnostics; exits 1 when
any file fails.
"""
import concurrent.futures
import json
import shlex
import subprocess
import sys


def syntax_only(command):
    words = shlex.split(command)
    if words[0].endswith("ccache"):
        words = words[1:]  # nothing to cache: no object is written
    out = words.index("-o")
    del words[out : out + 2]
    # Dependency files name the object that is not written.
    words = [w for w in words if w not in ("-MD",)]
    for flag in ("-MT", "-MF"):
        while flag in words:
            at = words.index(flag)
            del words[at : at + 2]
    return words + ["-fsyntax-only"]


def main():
    build_dir, jobs, only = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    with open(f"{build_dir}/compile_commands.json") as f:
        entries = [e for e in json.load(f) if "/embedded_" not in e["file"]]
    if only:
        entries = [e for e in entries if any(text in e["file"] for text in only)]

    def check(entry):
        run = subprocess.run(syntax_only(entry["command"]), cwd=entry["directory"],
                             capture_output=True, text=True)
        return entry["file"], run.returncode, run.stdout + run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, code, output in pool.map(check, entries):
            if code != 0 or output.strip():
                print(output, end="", flush=True)
            if code != 0:
                failed += 1
                print(f"FAILED: {file}", flush=True)
    print(f"{len(entries) - failed} of {len(entries)} files clean")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
