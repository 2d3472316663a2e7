#!/usr/bin/python3
"""Generates the three seven-segment digit faces of the fare cells.

    /usr/bin/python3 tools/digitfonts/make_digit_fonts.py [output folder]

writes M_DegitA.ttf, M_DegitB.ttf and M_DegitC.ttf (default: src/panel/assets/).
Needs Debian's python3-fonttools; the output is byte for byte the same on every run.

Every face has the same metrics: 1000 units per em, one advance of 530 for every glyph,
ascent 750, descent 250. The element draws each character at the left edge of its own
digit position and puts the baseline at ascent - 1 pixel, so at 24, 32, 36 and 19 pixels
(18, 24, 27 and 14 points at 96 dpi) the segments sit inside the 13 x 20, 17 x 26,
19 x 29 and 11 x 15 pixel positions.

Each digit is a subset of the contours of its "8", point for point, so a lit digit never
covers a pixel that the unlit "8" beneath it leaves blank. The contours never overlap.
The faces are drawn as the bold weight: the cells always ask for bold here.

  M_DegitA  slanted classic: hexagonal segments with pointed ends, leaning 8 degrees
  M_DegitB  upright: wide trapezoid segments that fill the outer corners, like an LCD
  M_DegitC  narrow rounded: slim segments with round ends, like a dot-lamp display
"""

import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1000
ADVANCE = 530
ASCENT = 750
DESCENT = 250
# Ink box of every digit, from below the baseline to near the ascent.
INK_BOTTOM = -80
INK_TOP = 660
# Fixed dates keep the output reproducible (2024-01-01, seconds since 1904-01-01).
TIMESTAMP = 3787200000

SEGMENTS_OF = {
    "zero": "abcdef",
    "one": "bc",
    "two": "abged",
    "three": "abgcd",
    "four": "fgbc",
    "five": "afgcd",
    "six": "afgedc",
    "seven": "abc",
    "eight": "abcdefg",
    "nine": "abcdfg",
    "minus": "g",
    "space": "",
}
CHARS_OF = {
    "zero": [0x30], "one": [0x31], "two": [0x32], "three": [0x33], "four": [0x34],
    "five": [0x35], "six": [0x36], "seven": [0x37], "eight": [0x38], "nine": [0x39],
    "minus": [0x2D, 0x2212], "space": [0x20, 0xA0],
}
GLYPH_ORDER = [".notdef"] + list(SEGMENTS_OF)


def signed_area(points):
    return sum(x0 * y1 - x1 * y0
               for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def ccw(points):
    return points if signed_area(points) > 0 else list(reversed(points))


def inset(points, d):
    """Moves every edge of a convex polygon inward by d: half the gap between segments."""
    points = ccw(points)
    lines = []
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length, (x1 - x0) / length  # left of the edge: inside
        lines.append(((x0 + nx * d, y0 + ny * d), (x1 - x0, y1 - y0)))
    out = []
    for i in range(len(lines)):
        (px, py), (dx, dy) = lines[i - 1]
        (qx, qy), (ex, ey) = lines[i]
        det = dx * ey - dy * ex
        t = ((qx - px) * ey - (qy - py) * ex) / det
        out.append((px + t * dx, py + t * dy))
    return out


class Box:
    def __init__(self, x0, width, thickness):
        self.x0, self.x1 = x0, x0 + width
        self.y0, self.y1 = INK_BOTTOM, INK_TOP
        self.t = thickness
        self.ym = (self.y0 + self.y1) / 2


def hexagon(p, q, t):
    """A segment from joint p to joint q with pointed ends, t thick."""
    (x0, y0), (x1, y1) = p, q
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    nx, ny = -uy, ux
    h = t / 2
    return [(x0, y0),
            (x0 + ux * h + nx * h, y0 + uy * h + ny * h),
            (x1 - ux * h + nx * h, y1 - uy * h + ny * h),
            (x1, y1),
            (x1 - ux * h - nx * h, y1 - uy * h - ny * h),
            (x0 + ux * h - nx * h, y0 + uy * h - ny * h)]


def classic_segments(b, gap):
    h = b.t / 2
    xl, xr = b.x0 + h, b.x1 - h
    yb, yt = b.y0 + h, b.y1 - h
    joints = {
        "a": ((xl, yt), (xr, yt)), "g": ((xl, b.ym), (xr, b.ym)), "d": ((xl, yb), (xr, yb)),
        "f": ((xl, b.ym), (xl, yt)), "b": ((xr, b.ym), (xr, yt)),
        "e": ((xl, yb), (xl, b.ym)), "c": ((xr, yb), (xr, b.ym)),
    }
    return {s: [("poly", inset(hexagon(p, q, b.t), gap / 2))] for s, (p, q) in joints.items()}


def trapezoid_segments(b, gap):
    t, h = b.t, b.t / 2
    x0, x1, y0, y1, ym = b.x0, b.x1, b.y0, b.y1, b.ym
    f = [(x0, y1), (x0 + t, y1 - t), (x0 + t, ym + h), (x0 + h, ym), (x0, ym)]
    e = [(x, 2 * ym - y) for x, y in f]
    a = [(x0, y1), (x1, y1), (x1 - t, y1 - t), (x0 + t, y1 - t)]
    d = [(x, 2 * ym - y) for x, y in a]
    g = hexagon((x0 + h, ym), (x1 - h, ym), t)

    def mirror(poly):
        return [(x0 + x1 - x, y) for x, y in poly]

    polys = {"a": a, "b": mirror(f), "c": mirror(e), "d": d, "e": e, "f": f, "g": g}
    return {s: [("poly", inset(p, gap / 2))] for s, p in polys.items()}


def rounded_segments(b, gap):
    h = b.t / 2
    xl, xr = b.x0 + h, b.x1 - h
    yb, yt = b.y0 + h, b.y1 - h
    # Round ends of two segments meeting at a right angle stay `gap` apart.
    e = (b.t + gap) / math.sqrt(2)
    lines = {
        "a": ((xl + e, yt), (xr - e, yt)), "g": ((xl + e, b.ym), (xr - e, b.ym)),
        "d": ((xl + e, yb), (xr - e, yb)),
        "f": ((xl, b.ym + e), (xl, yt - e)), "b": ((xr, b.ym + e), (xr, yt - e)),
        "e": ((xl, yb + e), (xl, b.ym - e)), "c": ((xr, yb + e), (xr, b.ym - e)),
    }
    return {s: [("stadium", p, q, h)] for s, (p, q) in lines.items()}


def arc(cx, cy, r, a0, a1):
    """Off-curve points of a counter-clockwise arc in 45-degree quadratic pieces, and its end."""
    pieces = max(1, math.ceil(abs(a1 - a0) / (math.pi / 4) - 1e-9))
    step = (a1 - a0) / pieces
    radius = r / math.cos(step / 2)
    offs = [(cx + radius * math.cos(a0 + step * (i + 0.5)),
             cy + radius * math.sin(a0 + step * (i + 0.5))) for i in range(pieces)]
    return offs, (cx + r * math.cos(a1), cy + r * math.sin(a1))


def stadium(p, q, r):
    """Contour of a bar from cap centre p to cap centre q with round ends, as
    (point, on-curve) pairs in counter-clockwise order."""
    (x0, y0), (x1, y1) = p, q
    ang = math.atan2(y1 - y0, x1 - x0)
    right = ang - math.pi / 2
    pts = [((x0 + r * math.cos(right), y0 + r * math.sin(right)), True),
           ((x1 + r * math.cos(right), y1 + r * math.sin(right)), True)]
    offs, end = arc(x1, y1, r, right, right + math.pi)
    pts += [(o, False) for o in offs] + [(end, True)]
    pts.append(((x0 + r * math.cos(right + math.pi), y0 + r * math.sin(right + math.pi)), True))
    offs, _ = arc(x0, y0, r, right + math.pi, right + 2 * math.pi)
    pts += [(o, False) for o in offs]
    return pts


def contours(shape, slant):
    """Rounded, sheared contours of one segment, clockwise as TrueType wants them."""
    if shape[0] == "poly":
        pts = [(p, True) for p in ccw(shape[1])]
    else:
        pts = stadium(*shape[1:])
    k = math.tan(math.radians(slant))
    pts = [((round(x + y * k), round(y)), on) for (x, y), on in pts]
    pts.reverse()  # counter-clockwise to clockwise
    return pts


def draw(pen, contour):
    first = next(i for i, (_, on) in enumerate(contour) if on)
    contour = contour[first:] + contour[:first]
    pen.moveTo(contour[0][0])
    pending = []
    for p, on in contour[1:]:
        if on:
            if pending:
                pen.qCurveTo(*pending, p)
                pending = []
            else:
                pen.lineTo(p)
        else:
            pending.append(p)
    if pending:
        pen.qCurveTo(*pending, contour[0][0])
    pen.closePath()


FACES = {
    "M_DegitA": dict(segments=classic_segments, x0=44, width=360, thickness=96, gap=22,
                     slant=8),
    "M_DegitB": dict(segments=trapezoid_segments, x0=55, width=420, thickness=112, gap=24,
                     slant=0),
    "M_DegitC": dict(segments=rounded_segments, x0=100, width=330, thickness=86, gap=20,
                     slant=0),
}


def build(family, style, path):
    segs = style["segments"](Box(style["x0"], style["width"], style["thickness"]), style["gap"])
    glyphs = {}
    for name in GLYPH_ORDER:
        pen = TTGlyphPen(None)
        for s in SEGMENTS_OF.get(name, ""):
            for shape in segs[s]:
                draw(pen, contours(shape, style["slant"]))
        glyphs[name] = pen.glyph()

    fb = FontBuilder(UPM, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(GLYPH_ORDER)
    fb.setupCharacterMap({c: name for name, chars in CHARS_OF.items() for c in chars})
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({n: (ADVANCE, getattr(glyf[n], "xMin", 0)) for n in GLYPH_ORDER})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({
        "familyName": family,
        "styleName": "Bold",
        "uniqueFontIdentifier": f"perumo:{family}-Bold:1.000",
        "fullName": f"{family} Bold",
        "psName": f"{family}-Bold",
        "version": "Version 1.000",
        "copyright": "Seven-segment digits of the perumo fare display",
    })
    fb.setupOS2(usWeightClass=700, fsSelection=0x20, achVendID="PRMO",
                sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, sCapHeight=INK_TOP,
                sxHeight=INK_TOP, usDefaultChar=0, usBreakChar=0x20,
                panose={"bFamilyType": 2, "bSerifStyle": 11, "bWeight": 8,
                        "bProportion": 9, "bContrast": 0, "bStrokeVariation": 0,
                        "bArmStyle": 0, "bLetterForm": 0, "bMidline": 0, "bXHeight": 0})
    fb.setupPost(isFixedPitch=1, keepGlyphNames=True)
    head = fb.font["head"]
    head.macStyle = 1  # bold
    head.created = head.modified = TIMESTAMP
    fb.save(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src", "panel",
                                                             "assets")
    os.makedirs(out, exist_ok=True)
    for family, style in FACES.items():
        build(family, style, os.path.join(out, family + ".ttf"))


if __name__ == "__main__":
    main()
