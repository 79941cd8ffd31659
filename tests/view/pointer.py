#!/usr/bin/env python3
"""Prints the X server's current pointer image as WIDTHxHEIGHT and a digest
of its pixels (XFixesGetCursorImage), so that a test can tell the shapes a
program sets apart.

  pointer.py            the pointer as it is now (DISPLAY names the server)
  pointer.py SHAPE      the pointer of the X cursor font's glyph SHAPE (a
                        number of X11/cursorfont.h), shown over a window of
                        this script's own: what a program asking for that
                        shape shows
"""
import ctypes
import ctypes.util
import hashlib
import sys
import time


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def show_font_cursor(x11, dpy, shape):
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    x11.XCreateFontCursor.restype = ctypes.c_ulong
    x11.XCreateFontCursor.argtypes = [ctypes.c_void_p, ctypes.c_uint]
    x11.XDefineCursor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    root = x11.XDefaultRootWindow(dpy)
    win = x11.XCreateSimpleWindow(dpy, root, 0, 0, 64, 64, 0, 0, 0)
    x11.XDefineCursor(dpy, win, x11.XCreateFontCursor(dpy, shape))
    x11.XMapRaised(dpy, win)
    x11.XSync(dpy, 0)
    time.sleep(0.2)  # mapped before the pointer comes
    x11.XWarpPointer(dpy, 0, win, 0, 0, 0, 0, 32, 32)
    x11.XSync(dpy, 0)
    time.sleep(0.1)


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("pointer.py: cannot open the display")
    if len(sys.argv) > 1:
        show_font_cursor(x11, dpy, int(sys.argv[1]))
    img = xfixes.XFixesGetCursorImage(dpy)
    if not img:
        sys.exit("pointer.py: the server gives no pointer image")
    c = img.contents
    pixels = [c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height)]
    digest = hashlib.sha1(b"".join(p.to_bytes(4, "little") for p in pixels)).hexdigest()[:12]
    print(f"{c.width}x{c.height} {digest}")
    x11.XCloseDisplay(dpy)


main()
