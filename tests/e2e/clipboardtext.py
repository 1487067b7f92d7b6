# Prints the text the window system's clipboard holds (as UTF-8); exit 1 when it holds none.
import sys

from Xlib import X, display

shown = display.Display()
window = shown.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
into = shown.intern_atom('ZARVEL_CLIPBOARD_TEXT')
window.convert_selection(shown.intern_atom('CLIPBOARD'), shown.intern_atom('UTF8_STRING'), into, X.CurrentTime)
shown.flush()
while True:
    event = shown.next_event()
    if event.type != X.SelectionNotify:
        continue
    if event.property == X.NONE:
        sys.exit(1)
    text = window.get_full_property(into, X.AnyPropertyType)
    if text is None:
        sys.exit(1)
    value = text.value
    sys.stdout.buffer.write(value if isinstance(value, bytes) else bytes(value))
    sys.exit(0)
