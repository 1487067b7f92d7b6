#!/usr/bin/python3
# Sends WM_DELETE_WINDOW to the shown top-level window titled exactly TITLE, as the close
# button of a window manager does. Exit status 0 when sent, 3 when no such window exists.
import sys

from Xlib import X, display, protocol


def find(window, title):
    try:
        name = window.get_wm_name()
        # Toolkits keep unmapped helper windows under the program's name too.
        shown = window.get_attributes().map_state == X.IsViewable
    except Exception:
        name, shown = None, False
    if name == title and shown:
        return window
    try:
        children = window.query_tree().children
    except Exception:
        return None
    for child in children:
        found = find(child, title)
        if found:
            return found
    return None


def main():
    title = sys.argv[1]
    screen = display.Display()
    window = find(screen.screen().root, title)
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
