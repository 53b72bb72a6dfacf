#!/usr/bin/python3
"""Writes duplicate_handles.dxf: three 3D faces written by ezdxf (Debian's python3-ezdxf), then the
second given the first's handle and the group 5 of the third taken out, as drawings written by
other programs have them (ezdxf's own test drawing of duplicate handles is not in the package).
Usage: tests/corpus/make_duplicate_handles.py [out.dxf]"""
import sys

import ezdxf

out = sys.argv[1] if len(sys.argv) > 1 else "duplicate_handles.dxf"
doc = ezdxf.new("R2000")
msp = doc.modelspace()
faces = [msp.add_3dface([(x, 0, 0), (x + 1, 0, 0), (x + 1, 1, 0), (x, 1, 0)],
                        dxfattribs={"layer": "Faces"}) for x in (0, 2, 4)]
first, second, third = (face.dxf.handle for face in faces)
doc.saveas(out)
with open(out, encoding="cp1252") as f:
    text = f.read().split("\n")
pairs = [(text[i], text[i + 1]) for i in range(0, len(text) - 1, 2)]
kept = []
in_face = None
for code, value in pairs:
    if code.strip() == "0":
        in_face = value.strip() == "3DFACE"
    if in_face and code.strip() == "5" and value.strip() == second:
        value = first
    elif in_face and code.strip() == "5" and value.strip() == third:
        continue
    kept.append((code, value))
with open(out, "w", encoding="cp1252", newline="\n") as f:
    for code, value in kept:
        f.write(code + "\n" + value + "\n")
print(f"{out}: faces #{first}, #{first} again (was #{second}), and one without a handle (was #{third})")
