#!/usr/bin/env python3
"""Draws the USB trident (119 x 53) and writes it as the run-length table of
src/screen/128x64x1/usb_logo.h: 6 header bytes (width, height, run count, each
big-endian 16-bit) and one byte per run (bit 7 ink, bits 0-6 length)."""
import sys

W, H, RUNS = 119, 53, 179
img = [[0] * W for _ in range(H)]


def dot(x, y):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = 1


def disc(cx, cy, r):
    for y in range(H):
        for x in range(W):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = 1


def box(x0, y0, x1, y1):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            dot(x, y)


def thick_line(x0, y0, x1, y1, half):
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        y = y0 + (y1 - y0) * i / steps
        box(round(x), round(y - half), round(x), round(y + half))


mid = 26
disc(9, mid, 9)                      # the base
box(9, mid - 2, 100, mid + 2)        # the shaft
for i in range(19):                  # the arrow head
    box(100 + i, mid - (18 - i) // 2, 100 + i, mid + (18 - i) // 2)
thick_line(30, mid, 46, 9, 2)        # upper branch, ends in a disc
box(46, 7, 64, 11)
disc(69, 9, 6)
thick_line(44, mid, 60, 43, 2)       # lower branch, ends in a square
box(60, 41, 76, 45)
box(74, 37, 85, 48)

runs = []
flat = [p for row in img for p in row]
i = 0
while i < len(flat):
    j = i
    while j < len(flat) and flat[j] == flat[i] and j - i < 127:
        j += 1
    runs.append([flat[i], j - i])
    i = j
if len(runs) > RUNS:
    sys.exit("logo needs %d runs, more than %d" % (len(runs), RUNS))
# Pad to the stored run count by splitting the longest runs.
while len(runs) < RUNS:
    k = max(range(len(runs)), key=lambda n: runs[n][1])
    c, n = runs[k]
    runs[k:k + 1] = [[c, n // 2], [c, n - n // 2]]
assert sum(n for _, n in runs) == W * H

data = [W >> 8, W & 255, H >> 8, H & 255, RUNS >> 8, RUNS & 255]
data += [(0x80 if c else 0) | n for c, n in runs]
out = ["#pragma once", "// The USB trident shown in USB mode; written by tools/usb_logo.py.",
       "#include <stdint.h>", "", "static const uint8_t usb_logo[] = {"]
for k in range(0, len(data), 12):
    out.append("    " + ", ".join("0x%02x" % b for b in data[k:k + 12]) + ",")
out.append("};")
if len(sys.argv) > 1 and sys.argv[1] == "--show":
    for row in img:
        print("".join("#" if p else "." for p in row))
else:
    print("\n".join(out))
