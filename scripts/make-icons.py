#!/usr/bin/env python3
"""Draws Corvale5's icons into resources/icons/*.ico (16, 32 and 48 pixels).

Every icon is a rounded badge in the colour of its group with a white glyph
made of a few shapes, drawn in a unit square and anti-aliased by sampling
each pixel 4 x 4 times. The .ico files hold 32-bit BGRA images with an empty
AND mask. Plain Python 3, no imaging library.

Usage: python3 scripts/make-icons.py [output folder]
"""
import math
import os
import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 4

# Badge colours by group.
BLUE = (0x2b, 0x6c, 0xc4)     # settings files
TEAL = (0x15, 0x8a, 0x85)     # result lists
ORANGE = (0xd9, 0x73, 0x1a)   # network tools
PURPLE = (0x6b, 0x4f, 0xb8)   # other settings and information
SLATE = (0x4a, 0x55, 0x68)    # program and windows
WHITE = (0xff, 0xff, 0xff)


# ---- shapes: each is a function (x, y) -> bool in the unit square ----------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w / 2) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= (r + w / 2) ** 2


def arc(cx, cy, r, w, a0, a1):
    """Part of a ring between two angles in degrees (0 = right, counter-clockwise, y up)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not ((r - w / 2) ** 2 <= d2 <= (r + w / 2) ** 2):
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
    return inside


def line(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def polyline(points, w):
    parts = [line(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def ellipse_ring(cx, cy, rx, ry, w):
    return lambda x, y: abs(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 - 1) < w


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# ---- glyph pieces -----------------------------------------------------------

STROKE = 0.085


def arrow_down(cx, top, bottom, head=0.14):
    return union(line(cx, top, cx, bottom - head * 0.6, STROKE),
                 polygon([(cx - head, bottom - head), (cx + head, bottom - head), (cx, bottom + 0.02)]))


def arrow_up(cx, top, bottom, head=0.14):
    return union(line(cx, bottom, cx, top + head * 0.6, STROKE),
                 polygon([(cx - head, top + head), (cx + head, top + head), (cx, top - 0.02)]))


def arrow_right(y, left, right, head=0.13):
    return union(line(left, y, right - head * 0.6, y, STROKE),
                 polygon([(right - head, y - head), (right - head, y + head), (right + 0.02, y)]))


def arrow_left(y, left, right, head=0.13):
    return union(line(right, y, left + head * 0.6, y, STROKE),
                 polygon([(left + head, y - head), (left + head, y + head), (left - 0.02, y)]))


def list_lines(x0, x1, ys):
    return union(*[union(circle(x0, y, 0.04), line(x0 + 0.11, y, x1, y, 0.07)) for y in ys])


def frame(x0, y0, x1, y1, w=0.07):
    return minus(rect(x0, y0, x1, y1), rect(x0 + w, y0 + w, x1 - w, y1 - w))


def floppy(x0, y0, x1, y1):
    body = minus(rrect(x0, y0, x1, y1, 0.04), rect(x0 + 0.14, y0 + 0.32 * (y1 - y0) + 0.08, x1 - 0.14, y1 - 0.07))
    shutter = rect(x0 + 0.14, y0, x1 - 0.18, y0 + 0.2)
    return minus(body, minus(shutter, rect(x1 - 0.32, y0 + 0.03, x1 - 0.24, y0 + 0.16)))


GLYPHS = {
    # Settings files: load (tray with an arrow down) and save (disk).
    301: (BLUE, union(arrow_down(0.5, 0.2, 0.6), polyline([(0.24, 0.56), (0.24, 0.78), (0.76, 0.78), (0.76, 0.56)], STROKE))),
    302: (BLUE, floppy(0.24, 0.22, 0.76, 0.78)),
    # Result lists.
    311: (TEAL, union(ring(0.44, 0.43, 0.18, 0.09), line(0.57, 0.56, 0.76, 0.76, 0.11))),
    312: (TEAL, union(list_lines(0.22, 0.52, (0.3, 0.5, 0.7)), arrow_down(0.68, 0.24, 0.74, 0.12))),
    313: (TEAL, union(list_lines(0.22, 0.52, (0.3, 0.5, 0.7)), arrow_up(0.68, 0.26, 0.76, 0.12))),
    314: (TEAL, union(frame(0.2, 0.2, 0.58, 0.62), frame(0.42, 0.38, 0.8, 0.8), rect(0.47, 0.43, 0.53, 0.57))),
    315: (TEAL, union(frame(0.22, 0.24, 0.78, 0.62), rect(0.45, 0.62, 0.55, 0.72), rect(0.34, 0.72, 0.66, 0.78))),
    316: (TEAL, union(arc(0.5, 0.52, 0.22, 0.09, 60, 360), polygon([(0.56, 0.18), (0.56, 0.46), (0.76, 0.33)]))),
    317: (TEAL, union(ring(0.5, 0.5, 0.25, 0.07), line(0.25, 0.5, 0.75, 0.5, 0.06), ellipse_ring(0.5, 0.5, 0.11, 0.25, 0.3))),
    318: (TEAL, union(frame(0.2, 0.24, 0.8, 0.76), rect(0.2, 0.24, 0.8, 0.38))),
    319: (TEAL, union(arrow_right(0.36, 0.22, 0.78), arrow_left(0.64, 0.22, 0.78))),
    # Network tools.
    321: (ORANGE, union(frame(0.26, 0.2, 0.74, 0.8), rect(0.33, 0.27, 0.67, 0.4),
                        *[rect(0.33 + i * 0.13, 0.47 + j * 0.12, 0.41 + i * 0.13, 0.54 + j * 0.12)
                          for i in range(3) for j in range(3)])),
    322: (ORANGE, union(rect(0.2, 0.26, 0.44, 0.34), rect(0.2, 0.46, 0.44, 0.54), rect(0.2, 0.66, 0.44, 0.74),
                        arrow_right(0.5, 0.5, 0.8))),
    323: (ORANGE, union(circle(0.3, 0.7, 0.07), arc(0.3, 0.7, 0.22, 0.08, 0, 90), arc(0.3, 0.7, 0.42, 0.08, 0, 90))),
    324: (ORANGE, polyline([(0.18, 0.55), (0.32, 0.55), (0.4, 0.28), (0.52, 0.74), (0.6, 0.45), (0.68, 0.55), (0.82, 0.55)], STROKE)),
    325: (ORANGE, union(polyline([(0.24, 0.32), (0.44, 0.5), (0.24, 0.68)], 0.1), rect(0.5, 0.64, 0.78, 0.72))),
    326: (ORANGE, union(frame(0.18, 0.28, 0.82, 0.72), polyline([(0.2, 0.3), (0.5, 0.54), (0.8, 0.3)], 0.07))),
    # Other settings, log mode and information.
    331: (PURPLE, union(minus(circle(0.5, 0.5, 0.2), circle(0.5, 0.5, 0.08)),
                        *[line(0.5 + 0.18 * math.cos(a), 0.5 + 0.18 * math.sin(a),
                               0.5 + 0.29 * math.cos(a), 0.5 + 0.29 * math.sin(a), 0.11)
                          for a in [i * math.pi / 4 for i in range(8)]])),
    332: (PURPLE, union(circle(0.5, 0.28, 0.07), rect(0.44, 0.42, 0.56, 0.76))),
    333: (PURPLE, union(ring(0.5, 0.5, 0.26, 0.08), line(0.5, 0.5, 0.5, 0.32, 0.07), line(0.5, 0.5, 0.64, 0.58, 0.07))),
    # The capture window's toolbar.
    340: (ORANGE, polygon([(0.32, 0.22), (0.32, 0.78), (0.78, 0.5)])),
    350: (ORANGE, rect(0.28, 0.28, 0.72, 0.72)),
    341: (ORANGE, union(rect(0.2, 0.28, 0.8, 0.34), rect(0.2, 0.47, 0.8, 0.53), rect(0.2, 0.66, 0.8, 0.72),
                        circle(0.36, 0.31, 0.08), circle(0.64, 0.5, 0.08), circle(0.44, 0.69, 0.08))),
    342: (ORANGE, floppy(0.24, 0.22, 0.76, 0.78)),
    343: (ORANGE, union(arrow_down(0.5, 0.2, 0.6), polyline([(0.24, 0.56), (0.24, 0.78), (0.76, 0.78), (0.76, 0.56)], STROKE))),
    344: (ORANGE, union(frame(0.26, 0.24, 0.74, 0.8), rect(0.38, 0.18, 0.62, 0.3), list_lines(0.36, 0.64, (0.46, 0.6)))),
    345: (ORANGE, union(line(0.28, 0.28, 0.72, 0.72, 0.1), line(0.72, 0.28, 0.28, 0.72, 0.1))),
    346: (ORANGE, union(frame(0.2, 0.3, 0.46, 0.7), rect(0.62, 0.3, 0.7, 0.7))),
    347: (ORANGE, union(polyline([(0.24, 0.74), (0.5, 0.24), (0.76, 0.74)], 0.1), rect(0.36, 0.54, 0.64, 0.62))),
    348: (ORANGE, list_lines(0.18, 0.82, (0.3, 0.5, 0.7))),
    349: (ORANGE, list_lines(0.18, 0.5, (0.3, 0.5, 0.7))),
    # The program: three connected hosts.
    130: (SLATE, union(line(0.32, 0.34, 0.68, 0.34, 0.06), line(0.32, 0.34, 0.5, 0.7, 0.06), line(0.68, 0.34, 0.5, 0.7, 0.06),
                       circle(0.32, 0.34, 0.11), circle(0.68, 0.34, 0.11), circle(0.5, 0.7, 0.11))),
    # A result window: a table.
    310: (TEAL, union(frame(0.2, 0.24, 0.8, 0.76), rect(0.2, 0.24, 0.8, 0.38), rect(0.2, 0.53, 0.8, 0.58), rect(0.47, 0.24, 0.52, 0.76))),
    # The toolbar's overflow button: a double chevron.
    355: (SLATE, union(polyline([(0.28, 0.3), (0.46, 0.5), (0.28, 0.7)], 0.09), polyline([(0.52, 0.3), (0.7, 0.5), (0.52, 0.7)], 0.09))),
}

NAMES = {
    301: "load_settings", 302: "save_settings", 311: "search_settings", 312: "load_list", 313: "save_list",
    314: "compare", 315: "host_detail", 316: "mac_reacquire", 317: "mac_list_update", 318: "browser",
    319: "address_form", 321: "range_calc", 322: "bulk_convert", 323: "port_scan", 324: "packet_capture",
    325: "command", 326: "send_message", 331: "other_settings", 332: "about", 333: "log_mode",
    130: "corvale5", 310: "result_window", 355: "overflow",
    340: "capture_start", 341: "capture_settings", 342: "capture_save", 343: "capture_load", 344: "capture_clip",
    345: "capture_clear", 346: "capture_binary", 347: "capture_ascii", 348: "capture_32byte", 349: "capture_16byte",
    350: "capture_stop",
}


def render(colour, glyph, size):
    """Rows of (r, g, b, a) from the top."""
    badge = rrect(0.04, 0.04, 0.96, 0.96, 0.2)
    if size == 16:
        badge = rrect(0.0, 0.0, 1.0, 1.0, 0.18)
    rows = []
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        row = []
        for px in range(size):
            cover_badge = 0
            cover_glyph = 0
            for sy in range(SAMPLES):
                y = (py * SAMPLES + sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    if badge(x, y):
                        cover_badge += 1
                        if glyph(x, y):
                            cover_glyph += 1
            n = SAMPLES * SAMPLES
            a = cover_badge / n
            if cover_badge == 0:
                row.append((0, 0, 0, 0))
                continue
            g = cover_glyph / cover_badge
            # A slightly lighter top half gives the badge some depth.
            shade = 1.0 + 0.12 * (0.5 - (py + 0.5) / size)
            base = [min(255, c * shade) for c in colour]
            rgb = tuple(int(round(base[i] * (1 - g) + WHITE[i] * g)) for i in range(3))
            row.append(rgb + (int(round(a * 255)),))
        rows.append(row)
    return rows


def ico_image(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + bytes(pixels) + mask


def write_ico(path, images):
    count = len(images)
    out = bytearray(struct.pack("<HHH", 0, 1, count))
    offset = 6 + 16 * count
    blobs = []
    for size, blob in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    for icon_id, (colour, glyph) in sorted(GLYPHS.items()):
        images = [(size, ico_image(render(colour, glyph, size))) for size in SIZES]
        write_ico(os.path.join(folder, f"{NAMES[icon_id]}.ico"), images)
    print(f"{len(GLYPHS)} icons written to {folder}")


if __name__ == "__main__":
    main()
