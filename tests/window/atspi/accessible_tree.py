#!/usr/bin/python3
"""Reads the window as a screen reader does: over AT-SPI, on a private session bus, under Xvfb.

    accessible_tree.py TALLOWMERE DATABASE

Fails when a focusable control has no name, when a text pane lacks the text interface, when
Tab from the record table does not leave it, or when a status change (the count after
filtering, "Not found", a save) does not reach assistive technology as an event of an object
with the status-bar role. Exits 77 (skipped) only when the accessibility bus cannot start.
Every wait is bounded.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
INNER = "TALLOW_ATSPI_INNER"
WINDOW_WAIT = 90  # seconds for the window to reach the accessibility bus
OVERALL_WAIT = 170  # seconds for the whole check inside the private session


def log(*parts):
    print(*parts, flush=True)


def outer(argv):
    # A private session bus and display of our own; nothing of the desktop's is touched.
    runner = shutil.which("dbus-run-session")
    xvfb = shutil.which("Xvfb")
    if runner is None or xvfb is None:
        log("SKIP: dbus-run-session or Xvfb is not installed")
        return SKIP
    read_fd, write_fd = os.pipe()
    # -noreset: by default the server starts over whenever its last client leaves, and a
    # client that left just before the window connected made the window fail to connect.
    server = subprocess.Popen([xvfb, "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    try:
        deadline = time.monotonic() + 15
        display = b""
        os.set_blocking(read_fd, False)
        while time.monotonic() < deadline and not display.endswith(b"\n"):
            try:
                display += os.read(read_fd, 16)
            except BlockingIOError:
                time.sleep(0.05)
            if server.poll() is not None:
                break
        if not display.strip():
            log("FAIL: Xvfb did not start")
            return 1
        env = dict(os.environ, DISPLAY=":" + display.decode().strip(), **{INNER: "1"})
        home = tempfile.mkdtemp(prefix="tallow-atspi-")
        env.update(HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_RUNTIME_DIR=home, XDG_DATA_HOME=home + "/data")
        os.chmod(home, 0o700)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        try:
            return subprocess.run([runner, "--", sys.executable, __file__] + argv, env=env, timeout=OVERALL_WAIT).returncode
        except subprocess.TimeoutExpired:
            log("FAIL: the accessibility check took longer than %d s" % OVERALL_WAIT)
            return 1
        finally:
            shutil.rmtree(home, ignore_errors=True)
    finally:
        server.kill()
        server.wait()


def accessibility_bus_starts():
    try:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=10000", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, timeout=15)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return reply.returncode == 0 and b"unix:" in reply.stdout


def inner(tallowmere, database):
    if not accessibility_bus_starts():
        log("SKIP: the accessibility bus (at-spi-bus-launcher) cannot start on a private session bus")
        return SKIP
    import pyatspi
    from gi.repository import GLib

    work = tempfile.mkdtemp(prefix="tallow-atspi-db-")
    copy = os.path.join(work, "main.idx")
    shutil.copyfile(database, copy)
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               AOLDB_LIMNCONV="/nonexistent")
    # The program's own output is kept so that a failure says whether it stopped or complained.
    app_log = open(os.path.join(work, "tallowmere.log"), "w+b")
    app = subprocess.Popen([tallowmere, copy], env=env, stdout=app_log, stderr=subprocess.STDOUT)
    started = time.monotonic()
    context = GLib.MainContext.default()
    events = []

    def pump(seconds, until=lambda: False):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            if until():
                return True
            time.sleep(0.05)
        return until()

    def show_app_log():
        app_log.seek(0)
        text = app_log.read().decode("utf-8", "replace").strip()
        log("the program printed:", text if text else "nothing")

    def on_event(event):
        try:
            events.append((event.type, event.source.getRole(), event.source.name or ""))
        except Exception:  # the object may be gone already
            pass

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")

    def find_app():
        desktop = pyatspi.Registry.getDesktop(0)
        for attempt in range(2):
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.get_process_id() == app.pid:
                    return child
            # The desktop's list of applications is kept up to date by the registry's events;
            # one sent before this end listened would be missed for good: ask afresh.
            desktop.clearCache()
        return None

    def walk(node, depth=0):
        if node is None or depth > 40:
            return
        yield node
        for i in range(node.childCount):
            yield from walk(node.getChildAtIndex(i), depth + 1)

    def named(root, name, role=None):
        for node in walk(root):
            if node.name == name and (role is None or node.getRole() == role):
                return node
        return None

    failures = []
    try:
        root = None
        # A loaded machine (the whole suite runs at once) can take long to start the program and
        # its bridge; a program that stopped ends the wait at once.
        def window_read():
            found_app = find_app()
            if found_app is None:
                return False
            if named(found_app, "Records") is not None:
                return True
            found_app.clearCache()  # as above, for the window's objects
            return named(found_app, "Records") is not None

        found = pump(WINDOW_WAIT, lambda: app.poll() is not None or window_read())
        if app.poll() is not None:
            log("FAIL: the program stopped with status %d before its window was read" % app.returncode)
            show_app_log()
            return 1
        if not found:
            desktop = pyatspi.Registry.getDesktop(0)
            seen = []
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None:
                    seen.append("%s (pid %d)" % (child.name, child.get_process_id()))
            log("FAIL: the window did not appear on the accessibility bus within %d s; on the bus: %s"
                % (WINDOW_WAIT, ", ".join(seen) or "no application"))
            show_app_log()
            return 1
        log("the window was on the accessibility bus after %.1f s" % (time.monotonic() - started))
        root = find_app()
        pump(1)

        # 1. Every control that takes the focus says what it is for.
        data_roles = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
                      pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM}
        checked = 0
        for node in walk(root):
            states = node.getState()
            if not (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)):
                continue
            if node.getRole() in data_roles:
                continue
            checked += 1
            if not (node.name or "").strip():
                failures.append("focusable %s without a name (parent %r)" % (node.getRoleName(), node.parent.name))
        log("focusable controls checked:", checked)
        if checked < 5:
            failures.append("only %d focusable controls were found" % checked)

        # 2. The text panes expose their text.
        for pane in ("Atoms", "Text", "Hex"):
            node = named(root, pane, pyatspi.ROLE_TEXT) or named(root, pane)
            if node is None:
                failures.append("no pane named %s" % pane)
                continue
            try:
                text = node.queryText()
            except NotImplementedError:
                failures.append("the %s pane has no text interface" % pane)
                continue
            count = text.characterCount
            if pane == "Hex" and (count <= 0 or not text.getText(0, min(count, 8)).startswith("0000")):
                failures.append("the Hex pane's text reads %r" % text.getText(0, min(count, 40)))

        # 3. Tab from the table moves the focus out of it.
        table = named(root, "Records", pyatspi.ROLE_TABLE)
        if table is None:
            failures.append("no table named Records")
        else:
            # A click gives the window the keyboard (there is no window manager to do it), then
            # the table takes the focus as a screen reader would move it there.
            x, y, width, height = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, "b1c")
            pump(1)
            table.queryComponent().grabFocus()
            if not pump(5, lambda: table.getState().contains(pyatspi.STATE_FOCUSED)):
                failures.append("the record table could not take the focus")
            else:
                pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # Tab
                if not pump(5, lambda: not table.getState().contains(pyatspi.STATE_FOCUSED)):
                    failures.append("Tab did not move the focus out of the record table")

        # 4. Status changes reach assistive technology from status-bar objects.
        def announced(part):
            return any(role == pyatspi.ROLE_STATUS_BAR and part in name for _, role, name in events)

        box = named(root, "Filter", pyatspi.ROLE_TEXT) or named(root, "Filter")
        if box is None:
            failures.append("no filter box named Filter")
        else:
            box.queryEditableText().setTextContents("hello")
            if not pump(5, lambda: announced(" of ")):
                failures.append("the record count after filtering was not announced: %r" % events[-5:])
            box.queryEditableText().setTextContents("")
        find_box = named(root, "Find in pane")
        next_button = named(root, "Next match")
        if find_box is None or next_button is None:
            failures.append("the find bar's box or its Next match button has no name")
        else:
            find_box.queryEditableText().setTextContents("no such text anywhere 0451")
            next_button.queryAction().doAction(0)
            if not pump(5, lambda: announced("Not found")):
                failures.append("\"Not found\" was not announced: %r" % events[-5:])
        save = named(root, "Save", pyatspi.ROLE_MENU_ITEM)
        if save is None:
            failures.append("no Save menu item")
        else:
            save.queryAction().doAction(0)
            if not pump(10, lambda: announced("Saved")):
                failures.append("the result of the save was not announced: %r" % events[-5:])
    finally:
        app.terminate()
        try:
            app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
        app_log.close()
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        log("FAIL:", failure)
    if not failures:
        log("PASS: names, text panes, Tab out of the table and status announcements")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        log(__doc__)
        sys.exit(2)
    if os.environ.get(INNER):
        sys.exit(inner(sys.argv[1], sys.argv[2]))
    sys.exit(outer(sys.argv[1:]))
