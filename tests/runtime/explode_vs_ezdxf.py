#!/usr/bin/python3
"""A second opinion on EXPLODE: ezdxf writes a drawing of nested, turned, scaled, mirrored and
tilted block references (INSERT and MINSERT) of 3D faces, solids, polyface and polygon meshes, plus
a MESH; ezdxf's reference matrices give the expected world corners; cadhost explodes every level,
the module exports everything, and each OBJ mesh must match one expected face.
Usage: explode_vs_ezdxf.py CADHOST MODULE   (exit 0 pass, 1 mismatch, 77 ezdxf missing)"""
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf.render import MeshBuilder
except ImportError:
    print("ezdxf is not installed (Debian: python3-ezdxf); skipped")
    sys.exit(77)


def build(path):
    doc = ezdxf.new("R2018")
    leaf = doc.blocks.new("Leaf", base_point=(1, 2, 3))
    leaf.add_3dface([(1, 2, 3), (3, 2, 3), (3, 5, 4), (1, 5, 3)])
    leaf.add_3dface([(0, 0, 0), (2, 1, 0), (1, 3, 2), (1, 3, 2)])
    leaf.add_solid([(0, 0), (2, 0), (0, 1), (2, 1)], dxfattribs={"extrusion": (0.3, -0.5, 0.8)})
    leaf.add_solid([(5, 5), (6, 5), (5, 7)])
    pf = leaf.add_polyface()
    pf.append_faces([[(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)], [(1, 0, 0), (2, 0, 0), (2, 1, 0)]])
    grid = leaf.add_polymesh(size=(3, 2))
    for m in range(3):
        for n in range(2):
            grid.set_mesh_vertex((m, n), (m, n, m * n * 0.5))
    branch = doc.blocks.new("Branch", base_point=(-2, 0, 1))
    branch.add_blockref("Leaf", (4, 1, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": -1,
                                                       "zscale": 0.5})
    branch.add_blockref("Leaf", (0, 0, 2), dxfattribs={"extrusion": (0, 1, 0), "rotation": -45})
    branch.add_blockref("Leaf", (1, 1, 1), dxfattribs={
        "column_count": 3, "row_count": 2, "column_spacing": 5, "row_spacing": 7, "rotation": 60,
        "xscale": 1.5})
    msp = doc.modelspace()
    msp.add_blockref("Branch", (10, 20, 30), dxfattribs={"rotation": 15, "xscale": -1})
    msp.add_blockref("Branch", (0, 0, 0), dxfattribs={"extrusion": (1, 1, 1), "xscale": 2,
                                                      "yscale": 3, "zscale": 4})
    msp.add_blockref("Leaf", (5, 5, 5), dxfattribs={"extrusion": (0, 0, -1), "rotation": 200})
    mesh = msp.add_mesh()
    with mesh.edit_data() as data:
        data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0.5, 1.5, 0.5)]
        data.faces = [(0, 1, 2), (0, 1, 2, 3), (0, 1, 2, 4, 3)]
    doc.saveas(path)
    return doc


def expected_meshes(doc):
    """The corner lists the export gives for every face, placed with ezdxf's own reference
    matrices composed level by level (ezdxf's explode re-expresses a nested reference as an INSERT,
    which cannot hold a stretched, turned child exactly)."""
    out = []

    def add(points, m):
        out.append([tuple(m.transform(p)) for p in points])

    def walk(entity, m):
        kind = entity.dxftype()
        if kind == "INSERT":
            copies = entity.multi_insert() if entity.mcount > 1 else [entity]
            for copy in copies:  # one plain INSERT per row and column
                placed = copy.matrix44() @ m
                for child in doc.blocks[copy.dxf.name]:
                    walk(child, placed)
        elif kind == "POLYLINE":
            for face in entity.virtual_entities():
                walk(face, m)
        elif kind == "3DFACE":
            c = list(entity.wcs_vertices())
            add(c[:3] if len(c) == 3 or c[2] == c[3] else c, m)
        elif kind == "SOLID":
            c = list(entity.wcs_vertices())  # in outline order: c0 c1 c3 c2
            add(c[:3] if len(c) == 3 or c[2] == c[3] else c, m)
        elif kind == "MESH":
            vertices = list(entity.vertices)
            for face in entity.faces:
                if len(face) <= 4:
                    add([vertices[i] for i in face], m)
                for k in range(1, len(face) - 1) if len(face) > 4 else []:
                    add([vertices[face[0]], vertices[face[k]], vertices[face[k + 1]]], m)

    for entity in doc.modelspace():
        walk(entity, ezdxf.math.Matrix44())
    return out


def read_obj(path):
    meshes, vertices = [], []
    for line in open(path):
        part = line.split()
        if not part:
            continue
        if part[0] == "o":
            meshes.append([])
        elif part[0] == "v":
            vertices.append(tuple(float(x) for x in part[1:4]))
        elif part[0] == "f":
            meshes[-1].append([vertices[int(i) - 1] for i in part[1:]])
    return [faces[0] for faces in meshes if len(faces) == 1]


def same(a, b):
    return len(a) == len(b) and all(
        abs(x - y) <= 1e-4 * max(1.0, abs(x)) for p, q in zip(a, b) for x, y in zip(p, q))


def main():
    cadhost, module = (os.path.abspath(p) for p in sys.argv[1:3])
    with tempfile.TemporaryDirectory(prefix="vantril_explode_ezdxf_") as work:
        return compare(cadhost, module, work)


def compare(cadhost, module, work):
    drawing = os.path.join(work, "tree.dxf")
    doc = build(drawing)
    want = expected_meshes(doc)
    script = os.path.join(work, "explode.scr")
    with open(script, "w") as f:
        f.write("EXPLODE\ntype INSERT\n\n" * 3 + "EXPLODE\ntype POLYLINE MESH\n\n"
                "Vantril\nall\n\ntree.obj\nNo\nOK\nQUIT\n")
    run = subprocess.run([cadhost, "--load", module, "--script", script, drawing], cwd=work,
                         capture_output=True, text=True,
                         env=dict(os.environ, VANTRIL_REGISTRY=os.path.join(work, "reg.ini")))
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    got = read_obj(os.path.join(work, "tree.obj"))
    missing = list(want)
    unmatched = []
    for mesh in got:
        match = next((i for i, w in enumerate(missing) if same(mesh, w)), None)
        if match is None:
            unmatched.append(mesh)
        else:
            missing.pop(match)
    if unmatched or missing:
        print(f"{len(got)} meshes exported, {len(want)} expected")
        for m in unmatched[:5]:
            print("exported, not expected:", m)
        for m in missing[:5]:
            print("expected, not exported:", m)
        return 1
    print(f"{len(got)} meshes agree with ezdxf's reference matrices")
    return 0


if __name__ == "__main__":
    sys.exit(main())
