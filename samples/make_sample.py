#!/usr/bin/env python3
"""Writes samples/sample.dxf: a small R2018 ASCII drawing with the mesh entities the export
converts (3D faces, solids, two polyface meshes, two polygon meshes) beside common others (line,
circle, light-weight polyline, text, block reference) on a few layers.
Usage: samples/make_sample.py [output]   (default: samples/sample.dxf next to this script)"""
import math
import pathlib
import sys


class Dxf:
    def __init__(self):
        self.out = []
        self.next_handle = 0x50

    def pair(self, code, value):
        if isinstance(value, float):
            value = repr(value)
        self.out.append(f"{code:>3}\n{value}\n")

    def pairs(self, *items):
        for code, value in items:
            self.pair(code, value)

    def handle(self):
        h = self.next_handle
        self.next_handle += 1
        return f"{h:X}"

    def point(self, base, p):
        self.pairs((base, float(p[0])), (base + 10, float(p[1])), (base + 20, float(p[2])))

    def text(self):
        return "".join(self.out)


MODEL = "1F"          # block record of *Model_Space
PAPER = "1B"          # block record of *Paper_Space
MARKER = "2A"         # block record of Marker
LAYERS = [("0", 7), ("Faces", 1), ("Solids", 3), ("Meshes", 5), ("Grids", 4), ("Annotation", 2)]


def entity(d, kind, layer, subclass, owner=MODEL):
    d.pairs((0, kind), (5, d.handle()), (330, owner), (100, "AcDbEntity"), (8, layer))
    if subclass:
        d.pair(100, subclass)


def face(d, corners, layer="Faces", owner=MODEL):
    entity(d, "3DFACE", layer, "AcDbFace", owner)
    c = list(corners) + ([corners[2]] if len(corners) == 3 else [])
    for i, p in enumerate(c):
        d.point(10 + i, p)
    d.pair(70, 0)


def solid(d, corners, extrusion=None):
    entity(d, "SOLID", "Solids", "AcDbTrace")
    c = list(corners) + ([corners[2]] if len(corners) == 3 else [])
    for i, p in enumerate(c):
        d.point(10 + i, p)
    if extrusion:
        d.point(210, extrusion)


def polyface(d, vertices, faces):
    entity(d, "POLYLINE", "Meshes", "AcDbPolyFaceMesh")
    d.pairs((66, 1))
    d.point(10, (0, 0, 0))
    d.pairs((70, 64), (71, len(vertices)), (72, len(faces)))
    for v in vertices:
        entity(d, "VERTEX", "Meshes", "AcDbVertex")
        d.pair(100, "AcDbPolyFaceMeshVertex")
        d.point(10, v)
        d.pair(70, 192)
    for f in faces:
        entity(d, "VERTEX", "Meshes", "AcDbFaceRecord")
        d.point(10, (0, 0, 0))
        d.pair(70, 128)
        for i, ref in enumerate(f):
            d.pair(71 + i, ref)
    entity(d, "SEQEND", "Meshes", None)


def polygon_mesh(d, m, n, flags, point_at):
    entity(d, "POLYLINE", "Grids", "AcDbPolygonMesh")
    d.pairs((66, 1))
    d.point(10, (0, 0, 0))
    d.pairs((70, 16 | flags), (71, m), (72, n))
    for i in range(m):
        for j in range(n):
            entity(d, "VERTEX", "Grids", "AcDbVertex")
            d.pair(100, "AcDbPolygonMeshVertex")
            d.point(10, point_at(i, j))
            d.pair(70, 64)
    entity(d, "SEQEND", "Grids", None)


def table(d, name, handle, entries):
    d.pairs((0, "TABLE"), (2, name), (5, handle), (330, "0"), (100, "AcDbSymbolTable"), (70, len(entries)))
    for write in entries:
        write()
    d.pair(0, "ENDTAB")


def main():
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("sample.dxf")
    d = Dxf()
    d.pairs((0, "SECTION"), (2, "HEADER"),
            (9, "$ACADVER"), (1, "AC1032"), (9, "$ACADMAINTVER"), (70, 105),
            (9, "$DWGCODEPAGE"), (3, "ANSI_1252"), (9, "$INSBASE"))
    d.point(10, (0, 0, 0))
    d.pair(9, "$EXTMIN")
    d.point(10, (-10, -10, -1))
    d.pair(9, "$EXTMAX")
    d.point(10, (40, 30, 12))
    d.pairs((9, "$INSUNITS"), (70, 4), (9, "$HANDSEED"), (5, "FFF"), (0, "ENDSEC"))
    d.pairs((0, "SECTION"), (2, "CLASSES"), (0, "ENDSEC"))

    d.pairs((0, "SECTION"), (2, "TABLES"))
    table(d, "VPORT", "8", [lambda: d.pairs((0, "VPORT"), (5, "29"), (330, "8"), (100, "AcDbSymbolTableRecord"),
                                            (100, "AcDbViewportTableRecord"), (2, "*Active"), (70, 0))])
    ltypes = []
    for name, h in (("ByBlock", "14"), ("ByLayer", "15"), ("Continuous", "16")):
        ltypes.append(lambda name=name, h=h: d.pairs(
            (0, "LTYPE"), (5, h), (330, "5"), (100, "AcDbSymbolTableRecord"), (100, "AcDbLinetypeTableRecord"),
            (2, name), (70, 0), (3, "Solid line" if name == "Continuous" else ""), (72, 65), (73, 0), (40, 0.0)))
    table(d, "LTYPE", "5", ltypes)
    layers = []
    for i, (name, colour) in enumerate(LAYERS):
        layers.append(lambda name=name, colour=colour, i=i: d.pairs(
            (0, "LAYER"), (5, f"{0x40 + i:X}"), (330, "2"), (100, "AcDbSymbolTableRecord"),
            (100, "AcDbLayerTableRecord"), (2, name), (70, 0), (62, colour), (6, "Continuous"), (370, -3)))
    table(d, "LAYER", "2", layers)
    table(d, "STYLE", "3", [lambda: d.pairs((0, "STYLE"), (5, "11"), (330, "3"), (100, "AcDbSymbolTableRecord"),
                                            (100, "AcDbTextStyleTableRecord"), (2, "Standard"), (70, 0), (40, 0.0),
                                            (41, 1.0), (50, 0.0), (71, 0), (42, 2.5), (3, "txt"), (4, ""))])
    table(d, "VIEW", "6", [])
    table(d, "UCS", "7", [])
    table(d, "APPID", "9", [lambda: d.pairs((0, "APPID"), (5, "12"), (330, "9"), (100, "AcDbSymbolTableRecord"),
                                            (100, "AcDbRegAppTableRecord"), (2, "ACAD"), (70, 0))])
    table(d, "DIMSTYLE", "A", [lambda: d.pairs((0, "DIMSTYLE"), (105, "27"), (330, "A"),
                                               (100, "AcDbSymbolTableRecord"), (100, "AcDbDimStyleTableRecord"),
                                               (2, "Standard"), (70, 0))])
    records = []
    for name, h in (("*Model_Space", MODEL), ("*Paper_Space", PAPER), ("Marker", MARKER)):
        records.append(lambda name=name, h=h: d.pairs(
            (0, "BLOCK_RECORD"), (5, h), (330, "1"), (100, "AcDbSymbolTableRecord"),
            (100, "AcDbBlockTableRecord"), (2, name), (70, 0), (280, 1), (281, 0)))
    table(d, "BLOCK_RECORD", "1", records)
    d.pair(0, "ENDSEC")

    d.pairs((0, "SECTION"), (2, "BLOCKS"))
    for name, record, begin, end in (("*Model_Space", MODEL, "1C", "1D"), ("*Paper_Space", PAPER, "1E", "20"),
                                     ("Marker", MARKER, "2B", "2C")):
        d.pairs((0, "BLOCK"), (5, begin), (330, record), (100, "AcDbEntity"), (8, "0"), (100, "AcDbBlockBegin"),
                (2, name), (70, 0))
        d.point(10, (0, 0, 0))
        d.pairs((3, name), (1, ""))
        if name == "Marker":
            face(d, [(0, 0, 0), (1, 0, 0), (0, 1, 0)], "0", MARKER)
            entity(d, "LINE", "0", "AcDbLine", MARKER)
            d.point(10, (0, 0, 0))
            d.point(11, (0, 0, 1))
        d.pairs((0, "ENDBLK"), (5, end), (330, record), (100, "AcDbEntity"), (8, "0"), (100, "AcDbBlockEnd"))
    d.pair(0, "ENDSEC")

    d.pairs((0, "SECTION"), (2, "ENTITIES"))
    face(d, [(0, 0, 0), (4, 0, 0), (4, 3, 1), (0, 3, 1)])
    face(d, [(5, 0, 0), (8, 0, 0), (6.5, 2.5, 2)])
    solid(d, [(10, 0, 0), (13, 0, 0), (10, 2, 0), (13, 2, 0)])
    solid(d, [(10, 4, 0), (13, 4, 0), (10, 6, 0), (13, 6, 0)], extrusion=(0, 0, -1))
    solid(d, [(15, 0, 0), (18, 0, 0), (16.5, 2, 0)])
    cube = [(x, y, z) for z in (0, 2) for y in (10, 12) for x in (0, 2)]
    polyface(d, cube, [(1, 2, 4, 3), (5, 7, 8, 6), (1, 5, 6, 2), (3, 4, 8, 7), (1, 3, 7, 5), (2, 6, 8, 4)])
    pyramid = [(5, 10, 0), (8, 10, 0), (8, 13, 0), (5, 13, 0), (6.5, 11.5, 3)]
    polyface(d, pyramid, [(1, 2, 5), (2, 3, 5), (3, 4, 5), (4, 1, 5), (1, 4, 3, -2)])
    polygon_mesh(d, 3, 4, 0, lambda i, j: (20 + j * 2.0, 10 + i * 2.0, math.sin(i + j) * 0.5))
    radius = 2.0
    polygon_mesh(d, 3, 8, 32, lambda i, j: (30 + radius * math.cos(2 * math.pi * j / 8),
                                             12 + radius * math.sin(2 * math.pi * j / 8), i * 3.0))
    entity(d, "LINE", "Annotation", "AcDbLine")
    d.point(10, (0, -5, 0))
    d.point(11, (40, -5, 0))
    entity(d, "CIRCLE", "Annotation", "AcDbCircle")
    d.point(10, (20, 25, 0))
    d.pair(40, 3.0)
    entity(d, "LWPOLYLINE", "Annotation", "AcDbPolyline")
    d.pairs((90, 4), (70, 1), (43, 0.0))
    for x, y in ((0, 20), (6, 20), (6, 26), (0, 26)):
        d.pairs((10, float(x)), (20, float(y)))
    entity(d, "TEXT", "Annotation", "AcDbText")
    d.point(10, (0, 28, 0))
    d.pairs((40, 1.5), (1, "Vantril sample"), (100, "AcDbText"))
    entity(d, "INSERT", "0", "AcDbBlockReference")
    d.pair(2, "Marker")
    d.point(10, (35, 25, 0))
    d.pairs((41, 2.0), (42, 2.0), (43, 2.0), (50, 45.0))
    d.pair(0, "ENDSEC")

    d.pairs((0, "SECTION"), (2, "OBJECTS"),
            (0, "DICTIONARY"), (5, "C"), (330, "0"), (100, "AcDbDictionary"), (281, 1), (3, "ACAD_GROUP"), (350, "D"),
            (0, "DICTIONARY"), (5, "D"), (330, "C"), (100, "AcDbDictionary"), (281, 1),
            (0, "ENDSEC"), (0, "EOF"))
    target.write_text(d.text(), encoding="ascii", newline="\n")


if __name__ == "__main__":
    main()
