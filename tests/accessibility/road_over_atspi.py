#!/usr/bin/env python3
"""The program's main road, done as a screen reader user does it: every object
is found over the accessibility bus (AT-SPI) by its role and name, texts are
set and buttons pressed through their accessibility interfaces, keys go where
the keyboard focus is, and the messages of a refused sign-in, a sync run and
a failed save are taken from the alerts that announced them. No alert may
appear without words: a screen reader would say nothing of it.

Runs the real program against the reference backend, on an X server and a
session bus of its own (xvfb-run, dbus-run-session) with a Secret Service on
that bus (scripts/with-keyring). Fails with the name of the first object it
could not find.

Usage: road_over_atspi.py PROGRAM NODE BACKEND_MAIN
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from gi.repository import GLib

WAIT_S = 20.0
PASSWORD = "senha-da-estrada"
DEMO_USER = "Ana Souza"
DEMO_PROJECT = "Quorvane BFF"
DEMO_CONTRACT = "Query.projects"
DEMO_TARGET = "quorvane_bff (este servidor)"
# X key symbols of the keys the road presses.
KEYSYMS = {"Tab": 0xFF09, "Return": 0xFF0D, "Home": 0xFF50, "Down": 0xFF54}


class RoadBroken(Exception):
    pass


# The texts of the alerts that appeared, in the order they were announced.
heard = []
# Alerts that appeared with nothing to say: a screen reader meets them empty.
# Each as the names of its nearest named ancestors, to tell where it lives.
heard_empty = []


def whereabouts(node):
    names = []
    try:
        while node is not None and len(names) < 3:
            node = node.parent
            if node is not None and node.name:
                names.append(f"{node.getRoleName()} '{node.name}'")
    except GLib.GError:
        pass
    return " in ".join(names) or "(no named ancestor)"


def hear(event):
    try:
        source = event.source
        if event.detail1 and source.getRoleName() == "alert":
            if source.name:
                heard.append(source.name)
            else:
                heard_empty.append(whereabouts(source))
    except GLib.GError:
        pass  # gone before it could be asked


def pump(seconds):
    """Lets the bus deliver its events for that long."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.GError:
        return False


def descendants(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None or (node is not root and not showing(node)):
            continue
        yield node
        stack.extend(reversed([child for child in node if child is not None]))


def find(root, role, name, what=None, wait=WAIT_S):
    """The first showing object of that role named `name` (or whose name
    `name` accepts, when it is callable)."""
    matches = name if callable(name) else (lambda text: text == name)
    deadline = time.monotonic() + wait
    while True:
        for node in descendants(root):
            if node.getRoleName() == role and matches(node.name or ""):
                return node
        if time.monotonic() > deadline:
            raise RoadBroken(f"no {role} named {what or repr(name)}")
        pump(0.1)


def starting(prefix):
    return lambda name: name.startswith(prefix)


def set_text(node, text):
    if not node.queryEditableText().setTextContents(text):
        raise RoadBroken(f"{node.getRoleName()} {node.name!r} refused its text")


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    raise RoadBroken(f"{node.getRoleName()} {node.name!r} has no press action")


def key(name):
    pyatspi.Registry.generateKeyboardEvent(KEYSYMS[name], None, pyatspi.KEY_SYM)
    pump(0.1)


def tab_to(app, target, what):
    """Moves the keyboard focus to `target` with Tab, from the first text input
    that takes it, as a keyboard user walks a screen."""
    for start in descendants(app):
        if start.getRoleName() == "text" and start.queryComponent().grabFocus():
            break
    for _ in range(30):
        if target.getState().contains(pyatspi.STATE_FOCUSED):
            return
        key("Tab")
    raise RoadBroken(f"Tab never reaches {what}")


def walk_to(items, accepts):
    """From the first row to the one `accepts` takes, as the arrow keys go."""
    names = [item.name for item in items]
    index = next((i for i, name in enumerate(names) if accepts(name)), None)
    if index is None:
        raise RoadBroken(f"no such entry among {names}")
    key("Home")
    for _ in range(index):
        key("Down")


def labelled_by(node):
    """The names of the objects that label `node`."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


def choose(combo, entry):
    """Chooses an entry of a drop-down as the keyboard does: opens it by its
    action, walks to the entry and takes it."""
    press(combo)
    walk_to(list(combo[0]), lambda name: name == entry)
    key("Return")
    deadline = time.monotonic() + WAIT_S
    while combo.name != entry:
        if time.monotonic() > deadline:
            raise RoadBroken(f"the drop-down never shows {entry!r}")
        pump(0.1)


def road(app, url, access_key, email, stop_backend):
    # The sign-in gate, with the backend's address under "Avançado".
    press(find(app, "push button", "Avançado"))
    set_text(find(app, "text", "URL do quorvane_bff"), url)
    set_text(find(app, "password text", "Quorvane Key"), access_key)
    set_text(find(app, "text", "E-mail"), email)
    set_text(find(app, "password text", "Senha"), PASSWORD)
    press(find(app, "push button", "Entrar"))

    # The workspace list, then its login dialog.
    press(find(app, "push button", starting(DEMO_USER + ", "), f"'{DEMO_USER}, …' (the tile)"))
    login = find(app, "dialog", lambda name: bool(name), "(the login dialog)")
    set_text(find(login, "text", "E-mail"), email)
    # A wrong password first: its refusal is heard, with its words.
    heard.clear()
    set_text(find(login, "password text", "Senha"), PASSWORD + "-errada")
    press(find(login, "push button", "Entrar"))
    wait_to_hear("the login dialog's refusal")
    print(f"road_over_atspi: the refused sign-in was announced: {heard[0]}")
    set_text(find(login, "password text", "Senha"), PASSWORD)
    press(find(login, "push button", "Entrar"))

    # The editor: a project, then a contract chosen with the keyboard.
    # A combo box says its chosen entry as its name; its label comes through
    # the labelled-by relation.
    selector = find(app, "combo box", lambda name: True, "(the project selector)")
    if labelled_by(selector) != ["Projeto"]:
        raise RoadBroken(f"the project selector is labelled {labelled_by(selector)}, not 'Projeto'")
    choose(selector, DEMO_PROJECT)
    contracts = find(app, "list", "Contratos")
    find(contracts, "list item", starting(DEMO_CONTRACT + ", "), f"'{DEMO_CONTRACT}, …'")
    tab_to(app, contracts, "the contract list")
    walk_to(list(contracts), starting(DEMO_CONTRACT + ", "))
    find(app, "label", DEMO_CONTRACT, "(the chosen contract's title)")

    # A new contract.
    press(find(app, "push button", "Novo Contrato"))
    form = find(app, "dialog", "Novo Contrato")
    set_text(find(form, "text", "Nome do contrato"), "Estrada acessível")
    set_text(find(form, "text", "Método + path (ex: GET /api/domains)"), "GET /api/estrada")
    press(find(form, "push button", "Salvar"))
    find(contracts, "list item", starting("Estrada acessível, "), "'Estrada acessível, …'")

    # A sync run, and the message that announces how it went.
    heard.clear()
    press(find(app, "push button", f"Sincronizar {DEMO_TARGET}"))
    wait_to_hear("the sync run's message")
    print(f"road_over_atspi: the sync run was announced: {heard[0]}")

    # The backend goes away: a save fails, and the page's banner says so.
    stop_backend()
    heard.clear()
    press(find(app, "push button", "Novo Contrato"))
    form = find(app, "dialog", "Novo Contrato")
    set_text(find(form, "text", "Nome do contrato"), "Sem servidor")
    press(find(form, "push button", "Salvar"))
    wait_to_hear("the failed save")
    print(f"road_over_atspi: the failed save was announced: {heard[0]}")

    pump(0.5)
    if heard_empty:
        raise RoadBroken("alert with words (alerts appeared empty: " + "; ".join(heard_empty) + ")")


def wait_to_hear(what, seconds=60):
    deadline = time.monotonic() + seconds
    while not heard:
        if time.monotonic() > deadline:
            raise RoadBroken(f"alert (nothing announced {what})")
        pump(0.1)


def start_backend(node, backend_main):
    backend = subprocess.Popen(
        [node, backend_main, "--port", "0", "--exit-on-stdin-eof", "--demo-password", PASSWORD],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    told = {}
    for line in backend.stdout:
        label, _, value = line.strip().partition(": ")
        told.setdefault(label, value)
        if line.startswith("Listening on "):
            break
    # What it prints later (it may name the access key) is read and dropped.
    threading.Thread(target=backend.stdout.read, daemon=True).start()
    return backend, told["Backend URL"], told["Access key"], told["Demo e-mail"]


def application(desktop, pid):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                return app
        pump(0.1)
    raise RoadBroken("application (the program never showed on the accessibility bus)")


def main():
    program, node, backend_main = sys.argv[1:4]
    backend, url, access_key, email = start_backend(node, backend_main)
    home = tempfile.mkdtemp(prefix="ixo-road-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    desktop = pyatspi.Registry.getDesktop(0)  # starts the accessibility bus
    pyatspi.Registry.registerEventListener(hear, "object:state-changed:showing")
    running = subprocess.Popen([program], env=env)
    try:
        app = application(desktop, running.pid)
        # No window manager runs here to give the window the keyboard: a
        # second start brings the running program forward and activates it.
        subprocess.run([program], env=env, timeout=30, check=True)
        def stop_backend():
            backend.stdin.close()
            backend.wait(10)

        road(app, url, access_key, email, stop_backend)
        return 0
    except RoadBroken as broken:
        print(f"road_over_atspi: not found: {broken}", file=sys.stderr)
        return 1
    finally:
        running.terminate()
        running.wait(10)
        if not backend.stdin.closed:
            backend.stdin.close()
        backend.wait(10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
