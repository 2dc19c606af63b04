#!/usr/bin/env python3
"""Runs clang-tidy over our own sources in a build's compile_commands.json.

Usage: tidy_check.py BUILD_DIR [JOBS] [--since REV]

A file that passed is remembered by a hash of its preprocessed text, the compile command and the
checks, so a second run looks only at what changed, headers included. Exits 1 on any finding.

With --since, only the sources changed since the commit REV (committed or not) are checked, and
for each changed header one source that includes it; a change to the checks themselves still
checks everything.
A cold run over the whole tree takes about ten minutes of two idle cores (each source brings in
the toolkit's headers), too long for every test run; the files a change touches take a minute or
two.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The folders that hold our code; generated sources live in the build folders and are left out.
OURS = ("app", "bench", "cli", "formats", "net", "platform", "skin", "tests", "tools")


def ours(path):
    rel = os.path.relpath(path, ROOT)
    return not rel.startswith("..") and rel.split(os.sep)[0] in OURS


def preprocess_command(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        out.append(arg)
    return out + ["-E", "-P", "-o", "-"]


def key_of(entry, salt):
    text = subprocess.run(preprocess_command(entry), cwd=entry["directory"], capture_output=True, check=False)
    if text.returncode != 0:
        return None
    digest = hashlib.sha256(salt)
    digest.update(entry.get("command", " ".join(entry.get("arguments", []))).encode())
    digest.update(text.stdout)
    return digest.hexdigest()


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# Changing this changes what every file is checked for.
CHECKS_FILE = ".clang-tidy"


def changed_since(rev):
    """Our files that differ from `rev`, relative to the tree, untracked ones included."""
    def git(*args):
        return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True,
                              check=True).stdout.splitlines()
    return set(git("diff", "--name-only", rev, "--")) | set(git("ls-files", "--others", "--exclude-standard"))


def quoted_includes(path, cache):
    """The tree files `path` includes with quotes, resolved as the build resolves ours."""
    if path not in cache:
        cache[path] = []
        try:
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        for name in INCLUDE.findall(text):
            for base in ("", os.path.dirname(path), "tests"):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(os.path.join(ROOT, candidate)):
                    cache[path].append(candidate)
                    break
    return cache[path]


def included(source, cache):
    """`source` and every tree file it includes, however deep."""
    seen, todo = set(), [source]
    while todo:
        path = todo.pop()
        if path not in seen:
            seen.add(path)
            todo.extend(quoted_includes(path, cache))
    return seen


def to_check(entries, changed):
    """The changed sources, and for each changed header one source that includes it: a finding in
    a header is reported through whichever source brings it in."""
    cache = {}
    relative = [os.path.relpath(os.path.join(e["directory"], e["file"]), ROOT) for e in entries]
    chosen = [i for i, path in enumerate(relative) if path in changed]
    covered = set()
    for i in chosen:
        covered |= included(relative[i], cache)
    for i, path in enumerate(relative):
        reach = included(path, cache)
        if i not in chosen and (reach & changed) - covered:
            chosen.append(i)
            covered |= reach
    return [entries[i] for i in sorted(chosen)]


def main():
    args = sys.argv[1:]
    since = None
    if "--since" in args:
        at = args.index("--since")
        if at + 1 >= len(args):
            print(__doc__, file=sys.stderr)
            return 2
        since = args[at + 1]
        del args[at:at + 2]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(args[0])
    jobs = int(args[1]) if len(args) > 1 else (os.cpu_count() or 2)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = [e for e in json.load(f) if ours(os.path.join(e["directory"], e["file"]))]
    if since is not None:
        changed = changed_since(since)
        if CHECKS_FILE not in changed:
            entries = to_check(entries, changed)
        print(f"clang-tidy: {len(entries)} files changed since {since} or bringing in a changed header")
    passed_dir = os.path.join(build, "tidy-passed")
    os.makedirs(passed_dir, exist_ok=True)

    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        salt = version + f.read()
    # Headers are reported where they are ours: in the tree, or reached through a build's layer folders.
    folders = "|".join(OURS)
    header_filter = "^" + re.escape(ROOT) + "/(build[^/]*/([^/]+/)*layers/[^/]+/)?(" + folders + ")/"

    def check(entry):
        source = os.path.join(entry["directory"], entry["file"])
        key = key_of(entry, salt)
        stamp = os.path.join(passed_dir, key) if key else None
        if stamp and os.path.exists(stamp):
            return source, True, ""
        run = subprocess.run(
            ["clang-tidy", "-p", build, "--quiet", "--header-filter=" + header_filter,
             "--extra-arg=-Wno-unknown-warning-option", source],
            capture_output=True, text=True, check=False)
        found = run.returncode != 0 or re.search(r": (warning|error): ", run.stdout)
        if not found and stamp:
            open(stamp, "w", encoding="utf-8").close()
        return source, not found, run.stdout + "".join(
            line + "\n" for line in run.stderr.splitlines() if not line.endswith(" generated."))

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, ok, output in pool.map(check, entries):
            if not ok:
                failed.append(os.path.relpath(source, ROOT))
                sys.stdout.write(output)
    if failed:
        print("clang-tidy findings in: " + " ".join(failed), file=sys.stderr)
        return 1
    print(f"clang-tidy: {len(entries)} files clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
