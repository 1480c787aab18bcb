#!/usr/bin/env python3
"""Draws the picture bitmaps of the ARVENA make into lib/BMP/:

  SOCKET.BMP  where the diagnostic socket sits (driver's footwell, under the
              dashboard, left of the steering column)
  PINOUT.BMP  the 16-pin socket seen from the front, used pins coloured

Both are 240 x 165 pixels (the picture area of the picture page), 8 bits
per pixel with a small palette, written byte by byte.  The files are kept
in the repository; run this script again after changing a drawing:

  python3 sim/vehicles/ARVENA/draw_bitmaps.py

The flash point of SOCKET.BMP (PICTURE.txt, ID 00000011) marks the socket
at SOCKET_X, SOCKET_Y below.
"""
import math
import os
import struct

WIDTH, HEIGHT = 240, 165
SOCKET_X, SOCKET_Y = 56, 118

PALETTE = [
    (255, 255, 255),  # 0 white
    (0, 0, 0),        # 1 black
    (200, 200, 200),  # 2 light grey (dashboard)
    (120, 120, 120),  # 3 dark grey (trim, column)
    (70, 70, 70),     # 4 almost black (socket body)
    (220, 40, 40),    # 5 red (battery +)
    (40, 110, 220),   # 6 blue (CAN)
    (40, 160, 60),    # 7 green (K line)
    (150, 90, 40),    # 8 brown (ground)
    (245, 200, 30),   # 9 yellow (highlight)
    (235, 235, 240),  # 10 background
]


class Canvas:
    def __init__(self, background):
        self.pixels = [[background] * WIDTH for _ in range(HEIGHT)]

    def put(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.pixels[y][x] = colour

    def box(self, left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right + 1):
            self.put(x, top, colour)
            self.put(x, bottom, colour)
        for y in range(top, bottom + 1):
            self.put(left, y, colour)
            self.put(right, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dy in range(-(width // 2), width - width // 2):
                for dx in range(-(width // 2), width - width // 2):
                    self.put(int(round(x)) + dx, int(round(y)) + dy, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(cy - radius, cy + radius + 1):
            for x in range(cx - radius, cx + radius + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.put(x, y, colour)

    def ring(self, cx, cy, radius, colour, width=2):
        for y in range(cy - radius - width, cy + radius + width + 1):
            for x in range(cx - radius - width, cx + radius + width + 1):
                d = math.hypot(x - cx, y - cy)
                if radius - width / 2 <= d <= radius + width / 2:
                    self.put(x, y, colour)

    def trapezoid(self, top_left, top_right, bottom_left, bottom_right, top, bottom, colour):
        for y in range(top, bottom + 1):
            f = (y - top) / max(bottom - top, 1)
            left = top_left + (bottom_left - top_left) * f
            right = top_right + (bottom_right - top_right) * f
            for x in range(int(round(left)), int(round(right)) + 1):
                self.put(x, y, colour)

    def save(self, path):
        row_size = (WIDTH + 3) & ~3
        image_size = row_size * HEIGHT
        offset = 14 + 40 + 4 * len(PALETTE)
        data = bytearray()
        data += b"BM" + struct.pack("<IHHI", offset + image_size, 0, 0, offset)
        data += struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, image_size, 2835, 2835, len(PALETTE),
                            len(PALETTE))
        for r, g, b in PALETTE:
            data += bytes((b, g, r, 0))
        for y in range(HEIGHT - 1, -1, -1):  # bottom row first
            row = bytes(self.pixels[y]) + bytes(row_size - WIDTH)
            data += row
        with open(path, "wb") as out:
            out.write(data)


def draw_socket():
    c = Canvas(10)
    # Dashboard: the upper panel and its lower edge over the footwell.
    c.box(0, 0, 239, 70, 2)
    c.line(0, 70, 239, 70, 3, 3)
    c.trapezoid(0, 239, 0, 239, 70, 90, 2)
    c.line(0, 90, 239, 90, 3, 2)
    # Steering wheel and column.
    c.ring(120, 40, 34, 1, 5)
    c.disc(120, 40, 9, 3)
    c.line(86, 40, 111, 40, 1, 4)
    c.line(129, 40, 154, 40, 1, 4)
    c.line(120, 49, 120, 74, 1, 4)
    c.box(108, 74, 132, 112, 3)
    c.frame(108, 74, 132, 112, 1)
    # Pedals.
    for x in (150, 184):
        c.line(x, 90, x, 138, 3, 3)
        c.box(x - 10, 138, x + 10, 150, 4)
    c.line(200, 90, 212, 140, 3, 3)
    c.box(204, 140, 222, 148, 4)
    # The socket's cover opened below the dashboard, the socket in it.
    c.box(SOCKET_X - 26, 92, SOCKET_X + 26, 102, 3)
    c.trapezoid(SOCKET_X - 20, SOCKET_X + 20, SOCKET_X - 15, SOCKET_X + 15, SOCKET_Y - 9, SOCKET_Y + 9, 4)
    for i in range(8):
        c.put(SOCKET_X - 14 + 4 * i, SOCKET_Y - 3, 9)
        if i < 7:
            c.put(SOCKET_X - 12 + 4 * i, SOCKET_Y + 3, 9)
    # An arrow from the steering column to the socket.
    c.line(104, 120, SOCKET_X + 24, SOCKET_Y, 5, 3)
    c.line(SOCKET_X + 24, SOCKET_Y, SOCKET_X + 32, SOCKET_Y - 6, 5, 3)
    c.line(SOCKET_X + 24, SOCKET_Y, SOCKET_X + 32, SOCKET_Y + 6, 5, 3)
    # Floor.
    c.line(0, 156, 239, 156, 3, 2)
    return c


def draw_pinout():
    c = Canvas(10)
    # The socket's face: a trapezoid with two rows of eight pins, pin 1 at
    # the top left, pin 9 at the bottom left.
    c.trapezoid(20, 219, 38, 201, 30, 130, 4)
    colours = {4: 8, 5: 8, 6: 6, 7: 7, 14: 6, 16: 5}
    for pin in range(1, 17):
        row = 0 if pin <= 8 else 1
        index = pin - 1 - 8 * row
        x = 44 + index * 22 if row == 0 else 52 + index * 20
        y = 60 if row == 0 else 100
        colour = colours.get(pin, 2)
        c.disc(x, y, 7, colour)
        c.ring(x, y, 7, 0, 1)
    # Legend: colour bars, left to right battery +, ground, CAN, K line.
    for i, colour in enumerate((5, 8, 6, 7)):
        c.box(30 + i * 50, 145, 60 + i * 50, 155, colour)
        c.frame(30 + i * 50, 145, 60 + i * 50, 155, 1)
    return c


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib", "BMP")
    os.makedirs(out, exist_ok=True)
    draw_socket().save(os.path.join(out, "SOCKET.BMP"))
    draw_pinout().save(os.path.join(out, "PINOUT.BMP"))


if __name__ == "__main__":
    main()
