#!/usr/bin/python3
# Sends WM_DELETE_WINDOW to the shown top-level window titled exactly TITLE (as a window
# manager's close button does) and waits up to LIMIT_MS for the program's answer: a window
# whose title holds QUESTION being mapped. Prints the milliseconds from the moment the
# server had the request to the moment it mapped the answer, and the answer's window id.
# Exit status 0 when the answer came, 3 when no window is titled TITLE, 4 when no answer
# came within LIMIT_MS.
import select
import sys
import time

from Xlib import X, display, protocol

from xwindows import find_shown


def name_of(window):
    try:
        return window.get_wm_name() or ''
    except Exception:
        return ''


def main():
    title, question, limit = sys.argv[1], sys.argv[2], int(sys.argv[3]) / 1000.0
    screen = display.Display()
    root = screen.screen().root
    window = find_shown(root, title)
    if not window:
        return 3
    # Watched before the request goes out, so that no answer can come unseen.
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    protocols = screen.intern_atom('WM_PROTOCOLS')
    delete = screen.intern_atom('WM_DELETE_WINDOW')
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    # A round trip: the server has handled the request once it answers.
    screen.sync()
    sent = time.monotonic()
    nameless = []  # mapped windows whose title was not yet set
    while time.monotonic() - sent < limit:
        while screen.pending_events():
            ev = screen.next_event()
            if ev.type == X.MapNotify:
                if question in name_of(ev.window):
                    print(int((time.monotonic() - sent) * 1000), ev.window.id)
                    return 0
                nameless.append(ev.window)
                ev.window.change_attributes(event_mask=X.PropertyChangeMask)
            elif ev.type == X.PropertyNotify and question in name_of(ev.window):
                print(int((time.monotonic() - sent) * 1000), ev.window.id)
                return 0
        for mapped in nameless:
            if question in name_of(mapped):
                print(int((time.monotonic() - sent) * 1000), mapped.id)
                return 0
        # Woken by the server's next event (a title set without an event is looked at again
        # after a short while).
        select.select([screen.fileno()], [], [], 0.05)
    return 4


if __name__ == '__main__':
    sys.exit(main())
