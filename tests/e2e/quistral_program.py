#!/usr/bin/env python3
"""Quistral as a program: it opens centred with its icon, reaches its About box through the system
menu (Alt+Space or a right-click), and Escape ends it with status 0 and no window left."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from quistral_driver import EMPTY_SPOT_DLU, Lan, Quistral  # noqa: E402

def open_system_menu(q, how):
    if how == "alt+space":
        q.display.keys(q.window, "alt+space")
    else:
        q.click(EMPTY_SPOT_DLU, button=3)


# ways to open the About box, one after the other; then the way the dialog is ended
CASES = [
    (["alt+space"], "escape"),
    (["right-click", "alt+space"], "exit button"),
    ([], "alt+f4"),
    ([], "system menu close"),
]
EXIT_DLU = (201 + 25, 167 + 7)


def centred(inner, outer, tolerance=2):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return (abs((ix + iw / 2) - (ox + ow / 2)) <= tolerance and abs((iy + ih / 2) - (oy + oh / 2)) <= tolerance)


def body(args):
    def run(stack, failures):
        h.require_root(["ip", "xdotool", "xclip", "xwininfo", "xprop", "xdpyinfo", "import"])
        paths = h.build_paths(args.build_dir)
        h.require_file(paths["quistral"], "quistral")
        display = h.Display(stack)
        work = h.scratch_dir(stack, "prog")
        shots = h.screenshot_dir(stack, "prog")
        a11y = h.A11y(stack, display, work)
        lan = Lan(stack, "qp", [], ["127.0.0.1 localhost"])
        screen = (0, 0, display.width, display.height)

        for about_ways, end_way in CASES:
            label = f"About by {'/'.join(about_ways) or 'none'}, end by {end_way}"
            with h.contextlib.ExitStack() as case:
                try:
                    q = Quistral(case, display, lan, paths["quistral"], work, a11y)
                    main_geometry = display.geometry(q.window)
                    h.check(centred(main_geometry, screen),
                            f"main dialog at {main_geometry} is not centred on the {screen[2]}x{screen[3]} screen")
                    sizes = display.icon_sizes(q.window)
                    # The icon handle is the 32 x 32 image, set as the big and the small icon.
                    h.check((32, 32) in sizes, f"window icon images {sizes}: expected a 32x32 one")
                    if not about_ways:
                        q.screenshot(shots, "quistral-dialog.png")
                    for how in about_ways:
                        about_box(q, how, main_geometry, shots)
                    end(q, end_way)
                    status = q.program.wait_exit(10)
                    h.check_equal(status, 0, f"{label}: exit status")
                    left = q.program.visible_windows()
                    h.check_equal(left, [], f"{label}: windows of the program left after it ended")
                    h.log(f"ok: {label}: dialog {main_geometry}, icon {sizes}, exit {status}")
                except h.Failure as e:
                    failures.append(f"{label}: {e}")
    return run


def open_menu(q, how):
    open_system_menu(q, how)
    # Qt's bridge does not show popups; the menu is an override-redirect window.
    menu = h.wait_until(lambda: _popup(q), 5, f"the system menu after {how}")
    x, y, w, hgt = q.display.geometry(q.window)
    mx, my, _, _ = q.display.geometry(menu)
    h.check(x <= mx < x + w and y <= my < y + hgt, f"{how}: the menu at {mx},{my} is not over the dialog")
    return menu


def about_box(q, how, main_geometry, shots):
    """Opens the About box from the system menu, checks it, and closes it with Escape."""
    open_menu(q, how)
    q.screenshot(shots, f"quistral-system-menu-{how}.png", "root")
    # "About Quistral..." is the menu's last item.
    q.display.xdotool("key", "Up")
    time.sleep(0.1)
    q.display.xdotool("key", "Return")
    about = q.program.window("About Quistral", 5)
    about_geometry = q.display.geometry(about)
    h.check(centred(about_geometry, main_geometry),
            f"About box at {about_geometry} is not centred over the dialog at {main_geometry}")
    buttons = [n["name"] for n in h.find_nodes(q.dialog_node("About Quistral"), role="push button")]
    h.check_equal(buttons, ["OK"], f"{how}: buttons of the About box")
    q.screenshot(shots, "quistral-about.png", about)
    q.display.keys(about, "Escape")
    h.wait_until(lambda: about not in q.program.visible_windows(), 5, "the About box to close")
    h.check(q.program.proc.poll() is None, f"{how}: Escape on the About box ended the program")
    h.check(q.window in q.program.visible_windows(), f"{how}: the dialog went with the About box")


def end(q, way):
    if way == "escape":
        q.display.keys(q.window, "Escape")
    elif way == "exit button":
        q.click(EXIT_DLU)
    elif way == "alt+f4":
        q.display.keys(q.window, "alt+F4")
    elif way == "system menu close":
        open_menu(q, "alt+space")
        q.display.xdotool("key", "c")
    else:
        raise ValueError(way)


def _popup(q):
    popups = [w for w in q.program.visible_windows() if q.display.override_redirect(w)]
    return popups[0] if popups else None


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    h.main(body(parser.parse_args()))
