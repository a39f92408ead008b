#!/usr/bin/env python3
"""Writes quad_binary.stl: two triangles of the square (-1,-1,0.5)..(1,1,0.5) in binary STL."""
import pathlib
import struct

triangles = [
    ((0, 0, 1), (-1, -1, 0.5), (1, -1, 0.5), (1, 1, 0.5)),
    ((0, 0, 1), (-1, -1, 0.5), (1, 1, 0.5), (-1, 1, 0.5)),
]
data = bytearray(b"binary quad".ljust(80, b"\0"))
data += struct.pack("<I", len(triangles))
for tri in triangles:
    for vec in tri:
        data += struct.pack("<3f", *vec)
    data += struct.pack("<H", 0)
pathlib.Path(__file__).with_name("quad_binary.stl").write_bytes(data)
