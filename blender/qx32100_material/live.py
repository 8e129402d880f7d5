"""Drawing a material, at once (the Draw button) or shortly after a setting
changed (the settings' update callbacks): changes within DEBOUNCE seconds
make one drawing, and sizes above LIVE_LIMIT wait for the button."""

import time

import bpy

from . import draw, material, preferences

DEBOUNCE = 0.25  # seconds of quiet before a live drawing
LIVE_LIMIT = 1024  # largest size drawn on a change

_pending = {}  # material name -> time it may be drawn


def draw_material(mat):
    """Draws mat from its settings; answers (ok, message). Never raises."""
    settings = mat.qx32100
    found = preferences.current()
    if not found.ok:
        settings.last_error = "the qx32100 package was not found (see the panel)"
        return False, "the qx32100 package was not found: run `make python` and set the " \
            "add-on's Package path (or QX32100_PATH); " + found.error
    try:
        path = bpy.path.abspath(settings.filepath) if settings.filepath else ""
        message = material.build(mat, found, settings, path)
    except draw.DrawError as e:
        settings.last_error = str(e)
        return False, str(e)
    except Exception as e:  # whatever the package raises, Blender goes on
        settings.last_error = "%s: %s" % (type(e).__name__, e)
        return False, settings.last_error
    settings.last_error = ""
    settings.last_info = message
    settings.drawn = True
    settings.stale = False
    return True, message


def schedule(mat):
    """A setting of mat changed: draw it again soon, if it was drawn before
    and live drawing is on and cheap enough; else mark it stale."""
    settings = mat.qx32100
    if not settings.drawn:
        return
    if not settings.live or settings.size > LIVE_LIMIT:
        settings.stale = True
        return
    _pending[mat.name] = time.monotonic() + DEBOUNCE
    if not bpy.app.timers.is_registered(_tick):
        bpy.app.timers.register(_tick, first_interval=DEBOUNCE)


def _tick():
    now = time.monotonic()
    due = [name for name, at in _pending.items() if at <= now]
    for name in due:
        del _pending[name]
        mat = bpy.data.materials.get(name)
        if mat is not None:
            draw_material(mat)
    if due:
        _redraw_panels()
    if _pending:
        return max(0.02, min(_pending.values()) - now)
    return None


def flush():
    """Draws every pending material now (what the timer would do)."""
    for name in list(_pending):
        _pending[name] = 0.0
    _tick()


def pending():
    return sorted(_pending)


def _redraw_panels():
    wm = bpy.context.window_manager
    for window in getattr(wm, "windows", []):
        for area in window.screen.areas:
            if area.type == "PROPERTIES":
                area.tag_redraw()


def cancel():
    _pending.clear()
    if bpy.app.timers.is_registered(_tick):
        bpy.app.timers.unregister(_tick)
