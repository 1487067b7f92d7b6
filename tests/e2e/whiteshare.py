#!/usr/bin/python3
# Prints the share (0 to 1) of pure white pixels in a rectangle of the top-level window
# titled exactly TITLE: whiteshare.py TITLE X Y WIDTH HEIGHT [RRGGBB], in window pixels. A
# listing shows as a white list box; without one the listing area shows its shaded
# background. RRGGBB counts another colour instead (ff0000: the red status line).
# Exit status 3 when no such window exists.
import sys

from Xlib import X, display

from xwindows import find_shown


def main():
    title = sys.argv[1]
    x, y, width, height = (int(v) for v in sys.argv[2:6])
    colour = sys.argv[6] if len(sys.argv) > 6 else 'ffffff'
    red, green, blue = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    screen = display.Display()
    window = find_shown(screen.screen().root, title)
    if window is None:
        return 3
    image = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    if isinstance(data, str):
        data = data.encode('latin-1')
    step = len(data) // (width * height)
    white = 0
    for at in range(0, width * height * step, step):
        # The pixels of a 24-bit visual on this byte order: blue, green, red, pad.
        if data[at] == blue and data[at + 1] == green and data[at + 2] == red:
            white += 1
    print('%.3f' % (white / float(width * height)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
