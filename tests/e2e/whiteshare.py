#!/usr/bin/python3
# Prints the share (0 to 1) of pure white pixels in a rectangle of the top-level window
# titled exactly TITLE: whiteshare.py TITLE X Y WIDTH HEIGHT, in window pixels. A listing
# shows as a white list box; without one the listing area shows its shaded background.
# Exit status 3 when no such window exists.
import sys

from Xlib import X, display

from xwindows import find_shown


def main():
    title = sys.argv[1]
    x, y, width, height = (int(v) for v in sys.argv[2:6])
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
        if data[at] == 255 and data[at + 1] == 255 and data[at + 2] == 255:
            white += 1
    print('%.3f' % (white / float(width * height)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
