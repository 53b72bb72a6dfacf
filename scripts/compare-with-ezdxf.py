#!/usr/bin/python3
"""Exports real drawings through cadhost and the Vantril module and compares each OBJ file with an
independent reading of the same drawing by ezdxf (Debian's python3-ezdxf).

Usage: scripts/compare-with-ezdxf.py --bin BUILD/bin [--work DIR] DRAWING.dxf...

For each drawing cadhost explodes its block references (level by level) and MESH entities, then
exports everything. ezdxf reads the drawing on its own, expands the block references of model space
and turns 3DFACE, SOLID, TRACE, polyface and polygon meshes and MESH into faces. The two readings
must agree on the number of meshes, the number of triangles of non-zero area, the total area and
the bounding box of those triangles. Exits 0 when every drawing agrees, 1 when one does not, and
77 (skipped) when ezdxf is not installed.
"""

import argparse
import math
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf.render import MeshBuilder
except ImportError:
    print("compare-with-ezdxf: python3-ezdxf is not installed; skipped", file=sys.stderr)
    sys.exit(77)

EXPLODE_LEVELS = 8  # nested block references deeper than this are not expected in the corpus


def triangle_area(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return 0.5 * math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2)


class Tally:
    """Meshes, triangles of non-zero area, their area and their bounding box."""

    def __init__(self, scale):
        self.meshes = 0
        self.triangles = 0
        self.area = 0.0
        self.low = [math.inf] * 3
        self.high = [-math.inf] * 3
        # Below this a triangle counts as degenerate: both readings hold float32 vertices at best.
        self.tiny = (scale * 1e-6) ** 2

    def add_polygon(self, points):
        for i in range(1, len(points) - 1):
            area = triangle_area(points[0], points[i], points[i + 1])
            if area <= self.tiny:
                continue
            self.triangles += 1
            self.area += area
            for p in (points[0], points[i], points[i + 1]):
                for k in range(3):
                    self.low[k] = min(self.low[k], p[k])
                    self.high[k] = max(self.high[k], p[k])


def to_float32(p):
    import struct

    return tuple(struct.unpack("<3f", struct.pack("<3f", *p)))


def model_space_entities(doc):
    """Model space with block references expanded, as (entity) in drawing order."""
    pending = list(doc.modelspace())
    for _ in range(EXPLODE_LEVELS + 1):
        expanded = []
        for e in pending:
            if e.dxftype() == "INSERT":
                expanded.extend(e.virtual_entities())
            else:
                yield e
        pending = expanded
        if not pending:
            return


def faces_of(e):
    """The faces of a mesh entity as lists of 3D points, or None for other kinds."""
    kind = e.dxftype()
    if kind == "3DFACE":
        v = [tuple(e.dxf.get(f"vtx{i}", (0, 0, 0))) for i in range(4)]
        return [v[:3] if v[3] == v[2] else v]
    if kind in ("SOLID", "TRACE"):
        return [[tuple(p) for p in e.wcs_vertices()]]
    if kind == "POLYLINE" and (e.is_poly_face_mesh or e.is_polygon_mesh):
        mesh = MeshBuilder.from_polyface(e)
        return [[tuple(mesh.vertices[i]) for i in face] for face in mesh.faces]
    if kind == "MESH":
        mesh = MeshBuilder.from_mesh(e)
        return [[tuple(mesh.vertices[i]) for i in face] for face in mesh.faces]
    return None


def read_with_ezdxf(path):
    doc = ezdxf.readfile(path)
    meshes = [f for f in (faces_of(e) for e in model_space_entities(doc)) if f is not None]
    scale = max((abs(c) for faces in meshes for face in faces for p in face for c in p), default=1)
    tally = Tally(max(scale, 1e-30))
    for faces in meshes:
        before = tally.triangles
        for face in faces:
            tally.add_polygon([to_float32(p) for p in face])
        # The module exports a mesh when at least one of its faces survives its clean-up.
        if tally.triangles > before:
            tally.meshes += 1
    return tally


def read_obj(path, scale):
    tally = Tally(scale)
    vertices = []
    with open(path, encoding="utf-8") as obj:
        for line in obj:
            words = line.split()
            if not words:
                continue
            if words[0] == "o":
                tally.meshes += 1
            elif words[0] == "v":
                vertices.append(tuple(float(w) for w in words[1:4]))
            elif words[0] == "f":
                tally.add_polygon([vertices[int(w.split("/")[0]) - 1] for w in words[1:]])
    return tally


def export_with_cadhost(bindir, drawing, workdir, number):
    # Numbered: drawings of one name from two folders must not meet at one output file.
    obj = os.path.join(workdir, f"{number}-{os.path.basename(drawing)}.obj")
    if os.path.exists(obj):
        os.remove(obj)
    script = os.path.join(workdir, "export.scr")
    with open(script, "w", encoding="utf-8") as s:
        s.write("EXPLODE\ntype INSERT\n\n" * EXPLODE_LEVELS)
        s.write("EXPLODE\ntype MESH\n\n")
        s.write(f"Vantril\nall\n\n{obj}\nNo\nOK\nQUIT\n")
    env = dict(os.environ, VANTRIL_REGISTRY=os.path.join(workdir, "registry.ini"))
    run = subprocess.run(
        [os.path.join(bindir, "cadhost"), "--load",
         os.path.join(bindir, "Vantril_Bricscad_2.05_8.drx"), "--script", script, drawing],
        env=env, cwd=workdir, capture_output=True, text=True, timeout=600)
    if "Successfully exported" not in run.stdout:
        return None, run.stdout + run.stderr
    return obj, ""


def close(a, b, tolerance):
    return abs(a - b) <= tolerance * max(abs(a), abs(b), 1e-300)


def compare(bindir, drawing, workdir, number):
    expected = read_with_ezdxf(drawing)
    obj, failure = export_with_cadhost(bindir, drawing, workdir, number)
    if obj is None:
        if expected.meshes == 0 and "No meshes selected" in failure:
            return True, "no meshes, as ezdxf reads it too"
        return False, "cadhost did not export: " + failure.strip().splitlines()[-1]
    scale = max([abs(c) for c in expected.low + expected.high if math.isfinite(c)] + [1e-30])
    got = read_obj(obj, scale)
    problems = []
    if got.meshes != expected.meshes:
        problems.append(f"{got.meshes} meshes, ezdxf {expected.meshes}")
    if got.triangles != expected.triangles:
        problems.append(f"{got.triangles} triangles, ezdxf {expected.triangles}")
    if not close(got.area, expected.area, 1e-5):
        problems.append(f"area {got.area:.9g}, ezdxf {expected.area:.9g}")
    for k in range(3):
        for mine, theirs in ((got.low[k], expected.low[k]), (got.high[k], expected.high[k])):
            if abs(mine - theirs) > 1e-6 * scale:
                problems.append(f"bounding box {got.low}..{got.high}, ezdxf "
                                f"{expected.low}..{expected.high}")
                break
        else:
            continue
        break
    summary = f"{got.meshes} meshes, {got.triangles} triangles, area {got.area:.6g}"
    return not problems, "; ".join(problems) if problems else summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder with cadhost and the module")
    parser.add_argument("--work", help="folder for the exported files (default: a temporary one)")
    parser.add_argument("drawings", nargs="+")
    args = parser.parse_args()
    failed = 0
    with tempfile.TemporaryDirectory(prefix="vantril_corpus_") as scratch:
        workdir = args.work or scratch
        os.makedirs(workdir, exist_ok=True)
        for number, drawing in enumerate(args.drawings, 1):
            ok, text = compare(os.path.abspath(args.bin), os.path.abspath(drawing), workdir, number)
            print(f"{'ok  ' if ok else 'FAIL'} {drawing}: {text}")
            failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
