# Finding the program's window for the end-to-end scripts beside this file.
from Xlib import X


def find_shown(window, title):
    """The first shown top-level window titled exactly `title` below `window`, or None.

    Toolkits keep unmapped helper windows under the program's name too, so only a window
    that is viewable counts."""
    try:
        name = window.get_wm_name()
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
        found = find_shown(child, title)
        if found:
            return found
    return None
