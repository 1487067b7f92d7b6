#!/usr/bin/python3
# Sends WM_DELETE_WINDOW to the shown top-level window titled exactly TITLE, as the close
# button of a window manager does. Exit status 0 when sent, 3 when no such window exists.
import sys

from Xlib import X, display, protocol

from xwindows import find_shown


def main():
    title = sys.argv[1]
    screen = display.Display()
    window = find_shown(screen.screen().root, title)
    if not window:
        return 3
    protocols = screen.intern_atom('WM_PROTOCOLS')
    delete = screen.intern_atom('WM_DELETE_WINDOW')
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    screen.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
