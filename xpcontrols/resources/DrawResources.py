#!/usr/bin/env python3
"""Draws the control library's own images into BITMAP/ (24-bit BMP) and RCDATA/ (the compressed
alpha format: zlib of a 4-byte count, a 40-byte 32-bit header and bottom-up B, G, R, A rows).

Run from this folder after changing a drawing: python3 DrawResources.py. The outputs are kept in
the tree, so building needs no Python. Cell sizes and orders are the ones the controls cut by;
the pictures themselves are plain shapes in a blue-and-grey palette of our own.
"""
import struct
import zlib

MAGENTA = (255, 0, 255)  # transparent colour of glyph strips (their top-left pixel)


class Image:
    def __init__(self, w, h, fill=(0, 0, 0), alpha=255):
        self.w, self.h = w, h
        self.px = [[(fill, alpha) for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c, a=255):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = (c, a)

    def rect(self, x0, y0, x1, y1, c, a=255):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c, a)

    def frame(self, x0, y0, x1, y1, c, a=255):
        for x in range(x0, x1):
            self.set(x, y0, c, a)
            self.set(x, y1 - 1, c, a)
        for y in range(y0, y1):
            self.set(x0, y, c, a)
            self.set(x1 - 1, y, c, a)

    def gradient(self, x0, y0, x1, y1, c0, c1, vertical=True):
        n = (y1 - y0) if vertical else (x1 - x0)
        for i in range(n):
            t = i / max(1, n - 1)
            c = tuple(round(a + (b - a) * t) for a, b in zip(c0, c1))
            if vertical:
                self.rect(x0, y0 + i, x1, y0 + i + 1, c)
            else:
                self.rect(x0 + i, y0, x0 + i + 1, y1, c)

    def bmp(self):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for x in range(self.w):
                (r, g, b), _ = self.px[y][x]
                line += bytes((b, g, r))
            data += line + bytes(row - len(line))
        header = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return b'BM' + struct.pack('<IHHI', 14 + len(header) + len(data), 0, 0, 54) + header + bytes(data)

    def alpha(self):
        pixels = bytearray()
        for y in range(self.h - 1, -1, -1):
            for x in range(self.w):
                (r, g, b), a = self.px[y][x]
                pixels += bytes((b, g, r, a))
        header = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 32, 0, len(pixels), 0, 0, 0, 0)
        body = header + bytes(pixels)
        return zlib.compress(struct.pack('<I', len(body)) + body, 9)


# State palettes: normal, hot, pressed, disabled.
FACE = [((225, 234, 254), (190, 207, 247)), ((236, 243, 255), (205, 221, 252)),
        ((187, 204, 241), (165, 186, 232)), ((238, 237, 229), (238, 237, 229))]
EDGE = [(162, 180, 224), (142, 165, 220), (120, 145, 205), (201, 199, 186)]
GLYPH = [(77, 97, 133), (77, 97, 133), (50, 65, 100), (201, 199, 186)]


def button_cells(w, h, states=4, vertical=True):
    img = Image(w, h * states)
    for s in range(states):
        top = s * h
        img.gradient(1, top + 1, w - 1, top + h - 1, FACE[s][0], FACE[s][1], vertical)
        img.frame(0, top, w, top + h, EDGE[s])
    return img


def shaft_cells(vertical):
    img = Image(17, 17 * 4)
    colours = [(243, 241, 236), (238, 237, 229), (219, 225, 240), (247, 246, 243)]
    for s in range(4):
        top = s * 17
        img.rect(0, top, 17, top + 17, colours[s])
        if vertical:
            img.rect(0, top, 1, top + 17, (238, 237, 229))
            img.rect(16, top, 17, top + 17, (238, 237, 229))
        else:
            img.rect(0, top, 17, top + 1, (238, 237, 229))
            img.rect(0, top + 16, 17, top + 17, (238, 237, 229))
    return img


def triangle(img, ox, oy, side, direction, colour):
    rows = side // 2 - 1
    cx, cy = ox + side // 2, oy + side // 2
    for i in range(rows):
        half = i if direction in ('up', 'left') else rows - 1 - i
        for d in range(-half, half + 1):
            if direction in ('up', 'down'):
                img.set(cx + d, cy - rows // 2 + i, colour)
            else:
                img.set(cx - rows // 2 + i, cy + d, colour)


def arrow_glyphs():
    img = Image(9 * 16, 9, MAGENTA)
    for d, direction in enumerate(('up', 'down', 'left', 'right')):
        for s in range(4):
            triangle(img, (d * 4 + s) * 9, 0, 9, direction, GLYPH[s])
    return img


def gripper(vertical):
    img = Image(8 * 4, 8, MAGENTA)
    for s in range(4):
        for i in range(0, 8, 2):
            for j in range(1, 7):
                x, y = (j, i) if vertical else (i, j)
                img.set(s * 8 + x, y, (238, 244, 254) if s < 3 else (230, 230, 222))
                img.set(s * 8 + x + (0 if vertical else 1), y + (1 if vertical else 0), GLYPH[s])
    return img


def thumb(vertical):
    w, h = (15, 22) if vertical else (22, 15)
    return button_cells(w, h, vertical=not vertical)


def glyph(w, h, draw):
    img = Image(w, h, MAGENTA)
    draw(img)
    return img


def dots(img, scale):
    for i in range(3):
        img.rect((1 + i * 3) * scale, 5 * scale, (3 + i * 3) * scale, 7 * scale, (0, 0, 0))


def folder(img, scale):
    img.rect(1 * scale, 3 * scale, 5 * scale, 4 * scale, (200, 160, 40))
    img.rect(1 * scale, 4 * scale, 11 * scale, 10 * scale, (240, 200, 80))
    img.frame(1 * scale, 4 * scale, 11 * scale, 10 * scale, (160, 120, 20))


def page(img, scale):
    img.rect(2 * scale, 1 * scale, 10 * scale, 11 * scale, (255, 255, 255))
    img.frame(2 * scale, 1 * scale, 10 * scale, 11 * scale, (90, 90, 90))
    for y in (4, 6, 8):
        img.rect(4 * scale, y * scale, 8 * scale, (y + 1) * scale - (scale - 1), (60, 60, 160))


def combo_glyph(colour):
    img = Image(7, 4, MAGENTA)
    for i in range(4):
        img.rect(i, i, 7 - i, i + 1, colour)
    return img


def bitbtn(mark):
    # Two 18 x 18 cells: normal and disabled.
    img = Image(36, 18, (0, 128, 128))
    for cell, colour in ((0, None), (1, (128, 128, 128))):
        mark(img, cell * 18, colour)
    return img


def mark_ok(img, ox, c):
    for i, rise in enumerate((3, 4, 5, 6, 5, 4, 3, 2, 1, 0)):
        img.rect(ox + 4 + i, 5 + rise, ox + 5 + i, 8 + rise, c or (0, 128, 0))


def mark_cross(img, ox, c):
    for i in range(10):
        img.rect(ox + 4 + i, 4 + i, ox + 6 + i, 5 + i, c or (192, 0, 0))
        img.rect(ox + 13 - i, 4 + i, ox + 15 - i, 5 + i, c or (192, 0, 0))


def mark_letter(colour):
    def draw(img, ox, c):
        img.rect(ox + 5, 3, ox + 13, 15, c or colour)
        img.rect(ox + 7, 5, ox + 11, 13, (0, 128, 128))
    return draw


def check_cells(side=13):
    # Rows: check state (unchecked, checked, grayed) x 4 + element state.
    img = Image(side, side * 12, (0, 0, 0), 0)
    for check in range(3):
        for s in range(4):
            top = (check * 4 + s) * side
            img.rect(1, top + 1, side - 1, top + side - 1, (255, 255, 255) if s != 3 else (244, 244, 240))
            img.frame(0, top, side, top + side, (28, 81, 128) if s != 3 else (202, 200, 187))
            if check == 1:
                for i, rise in enumerate((2, 3, 4, 3, 2, 1, 0)):
                    img.rect(3 + i, top + 3 + rise, 4 + i, top + 6 + rise, GLYPH[s] if s != 3 else (202, 200, 187))
            elif check == 2:
                img.rect(3, top + 3, side - 3, top + side - 3, (115, 200, 115) if s != 3 else (202, 200, 187))
    return img


def radio_cells(side=13):
    img = check_cells(side)
    for row in range(12):
        top = row * side
        for x, y in ((0, 0), (1, 0), (0, 1), (side - 1, 0), (side - 2, 0), (side - 1, 1), (0, side - 1), (1, side - 1),
                     (0, side - 2), (side - 1, side - 1), (side - 2, side - 1), (side - 1, side - 2)):
            img.set(x, top + y, (0, 0, 0), 0)
    return img


def push_cells():
    # Normal, hot, pressed, disabled, default: 16 x 16 cells in a column.
    img = Image(16, 16 * 5, (0, 0, 0), 0)
    for s in range(5):
        top = s * 16
        state = min(s, 3) if s < 4 else 0
        img.gradient(1, top + 1, 15, top + 15, (255, 255, 255), FACE[state][1])
        img.frame(0, top, 16, top + 16, (0, 60, 116) if s != 3 else (202, 200, 187))
        if s == 4:
            img.frame(1, top + 1, 15, top + 15, (105, 130, 238))
    return img


def scroll_pattern():
    img = Image(8, 8)
    for y in range(8):
        for x in range(8):
            img.set(x, y, (255, 255, 255) if (x + y) % 2 == 0 else (192, 192, 192))
    return img


def main():
    bitmaps = {
        'SCROLLARROWGLYPHS': arrow_glyphs(),
        'SCROLLARROWS': button_cells(17, 17),
        'SCROLLSHAFTHORIZONTAL': shaft_cells(False),
        'SCROLLSHAFTVERTICAL': shaft_cells(True),
        'SCROLLTHUMBGRIPPERHORIZONTAL': gripper(False),
        'SCROLLTHUMBGRIPPERVERTICAL': gripper(True),
        'SCROLLTHUMBHORIZONTAL': thumb(False),
        'SCROLLTHUMBVERTICAL': thumb(True),
        'XPCOMBOBUTTON': button_cells(17, 21),
        'XPCOMBO': combo_glyph((77, 97, 133)),
        'STDCOMBO': combo_glyph((0, 0, 0)),
        'XPELLIPSIS': glyph(12, 12, lambda i: dots(i, 1)),
        'XPELLIPSIS_X2': glyph(24, 24, lambda i: dots(i, 2)),
        'XPDIR': glyph(12, 12, lambda i: folder(i, 1)),
        'XPDIR_X2': glyph(24, 24, lambda i: folder(i, 2)),
        'XPFILENAME': glyph(12, 12, lambda i: page(i, 1)),
        'XPFILENAME_X2': glyph(24, 24, lambda i: page(i, 2)),
        'BBOK': bitbtn(mark_ok),
        'BBCANCEL': bitbtn(mark_cross),
        'BBHELP': bitbtn(mark_letter((0, 0, 160))),
        'BBYES': bitbtn(mark_ok),
        'BBNO': bitbtn(mark_cross),
        'BBCLOSE': bitbtn(mark_letter((0, 96, 0))),
        'BBABORT': bitbtn(mark_cross),
        'BBRETRY': bitbtn(mark_letter((160, 96, 0))),
        'BBIGNORE': bitbtn(mark_letter((96, 96, 96))),
        'BBALL': bitbtn(mark_ok),
    }
    alphas = {
        'STDSCROLLPATTERN': scroll_pattern(),
        'XPPUSHBUTTON': push_cells(),
        'XPCHECKBOX': check_cells(),
        'XPRADIOBUTTON': radio_cells(),
    }
    for name, img in bitmaps.items():
        with open(f'BITMAP/{name}.bmp', 'wb') as out:
            out.write(img.bmp())
    for name, img in alphas.items():
        with open(f'RCDATA/{name}.img', 'wb') as out:
            out.write(img.alpha())


if __name__ == '__main__':
    main()
