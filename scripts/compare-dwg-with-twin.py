#!/usr/bin/env python3
"""Reads each DWG drawing against its DXF twin (the same drawing saved as DXF by the program that
wrote the DWG): the export of everything, and the export after exploding every block level and
every MESH, must give the same OBJ files line for line, vertex numbers within 1e-6 of
max(1, |value|) (the twin was rounded when it was saved). A DWG without a twin must open.

Usage: compare-dwg-with-twin.py --bin BUILD/bin DRAWING.dwg...
A twin is NAME.twin.dxf or NAME.twin.dxf.gz beside NAME.dwg. Exit status 0 when all agree, 1 when
one does not, 77 (skipped) when the DWG reader is not installed.
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

EXPLODE_LEVELS = 6
TOLERANCE = 1e-6


def export_script(obj, explode):
    lines = []
    if explode:
        for _ in range(EXPLODE_LEVELS):
            lines += ["EXPLODE", "type INSERT", ""]
        lines += ["EXPLODE", "type MESH", ""]
    lines += ["Vantril", "all", "", obj, "No", "OK", "QUIT"]
    return "\n".join(lines) + "\n"


def run_cadhost(bin_dir, drawing, script_text, work):
    script = os.path.join(work, "run.scr")
    with open(script, "w") as f:
        f.write(script_text)
    env = dict(os.environ, XDG_CONFIG_HOME=work, XDG_STATE_HOME=work)
    return subprocess.run(
        [os.path.join(bin_dir, "cadhost"), "--no-startup", "--keep-going", "--load",
         os.path.join(bin_dir, "Vantril_Bricscad_2.05_8.drx"), "--script", script, drawing],
        cwd=work, env=env, capture_output=True, text=True, errors="replace", timeout=240)


def close(a, b):
    return abs(a - b) <= TOLERANCE * max(1.0, abs(a), abs(b))


def compare_obj(dwg_obj, twin_obj):
    """The first difference as a text, or None."""
    with open(dwg_obj) as f:
        mine = f.read().splitlines()
    with open(twin_obj) as f:
        theirs = f.read().splitlines()
    if len(mine) != len(theirs):
        return f"{len(mine)} lines against the twin's {len(theirs)}"
    for number, (a, b) in enumerate(zip(mine, theirs), 1):
        if a == b:
            continue
        wa, wb = a.split(), b.split()
        if wa and wb and wa[0] == wb[0] == "v" and len(wa) == len(wb):
            if all(close(float(x), float(y)) for x, y in zip(wa[1:], wb[1:])):
                continue
        return f"line {number}: {a!r} against the twin's {b!r}"
    return None


def twin_of(dwg, work):
    stem = dwg[:-4]
    if os.path.exists(stem + ".twin.dxf"):
        return stem + ".twin.dxf"
    if os.path.exists(stem + ".twin.dxf.gz"):
        plain = os.path.join(work, os.path.basename(stem) + ".twin.dxf")
        with gzip.open(stem + ".twin.dxf.gz", "rb") as src, open(plain, "wb") as dst:
            shutil.copyfileobj(src, dst)
        return plain
    return None


def check(bin_dir, dwg, work):
    """Problems found with one drawing (empty when none)."""
    problems = []
    twin = twin_of(dwg, work)
    if twin is None:
        opened = run_cadhost(bin_dir, dwg, "QUIT\n", work)
        if opened.returncode != 0 or "error:" in opened.stdout:
            problems.append(f"does not open: {opened.stdout.strip()[-400:]}")
        return problems
    for explode in (False, True):
        what = "exploded export" if explode else "export"
        results = []
        for drawing in (dwg, twin):
            obj = os.path.join(work, ("twin" if drawing == twin else "dwg") + ".obj")
            if os.path.exists(obj):
                os.remove(obj)
            run = run_cadhost(bin_dir, drawing, export_script(obj, explode), work)
            results.append((run, obj))
        (mine, mine_obj), (theirs, theirs_obj) = results
        if "cannot open" in mine.stdout or "error: " in mine.stdout.split("\n", 1)[0]:
            problems.append(f"{what}: the DWG does not open: {mine.stdout.strip()[:400]}")
            continue
        have_mine, have_theirs = os.path.exists(mine_obj), os.path.exists(theirs_obj)
        if have_mine != have_theirs:
            problems.append(f"{what}: an OBJ from {'the DWG' if have_mine else 'the twin'} only")
        elif have_mine:
            difference = compare_obj(mine_obj, theirs_obj)
            if difference:
                problems.append(f"{what}: {difference}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("drawings", nargs="+")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.drawings = [os.path.abspath(d) for d in args.drawings]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="vantril_dwg_twin") as work:
        probe = run_cadhost(args.bin, args.drawings[0], "QUIT\n", work)
        if "is not installed" in probe.stdout:
            print(f"skipped: {probe.stdout.strip()}")
            return 77
        for dwg in args.drawings:
            problems = check(args.bin, dwg, work)
            print(f"{os.path.basename(dwg)}: {'ok' if not problems else '; '.join(problems)}")
            failed += bool(problems)
    print(f"{len(args.drawings) - failed} of {len(args.drawings)} drawings as their twins")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
