#!/usr/bin/python3
"""Reads the running program as a screen reader does, through AT-SPI on the
session bus, and checks what it finds. Used by the end-to-end tests:

  atspi_reader.py on-screen WIDTH HEIGHT
      the program's window and every button of its bottom bar lie wholly on
      a screen of WIDTH x HEIGHT (in the program's device-independent
      pixels, which AT-SPI reports)
  atspi_reader.py walk LANGUAGE ROBOTS_JSON
      every control shown on the home screen, in its "more" menu, in the
      manual-connection and connection dialogs and on the robot page's
      title bar has a name in LANGUAGE ("en" or "zh"); the robot table
      exposes one row per robot with its name, address and status, under
      the column titles; the menu, the dialogs and a message bar are
      announced as they appear; then back on the home screen
  atspi_reader.py switch-language
      presses the language button as a screen reader's user would

Exits 0 when every check passes, 1 with a line saying what failed.
Runs with Debian's python3 (python3-pyatspi).
"""

import json
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TEXTS = {
    "en": {
        "toolbar": "Toolbar",
        "buttons": ["切换到中文", "Manual Connection", "Connection History", "Help", "About", "More"],
        "columns": ["Name", "Address", "Status"],
        "search": "Search by name or address",
        "table": "Robots",
        "status": {"connectable": "Connectable", "occupied": "Occupied", "unavailable": "Unavailable"},
        "menu": ["Third Party Disclaimer", "Log Viewer", "Robot Networks"],
        "manual": "Manual Connection",
        "manualField": "IP Address",
        "manualButtons": ["Cancel", "Connect"],
        "confirmation": "Connection Confirmation",
        "connecting": "Connecting to: ",
        "confirmButtons": ["Cancel", "Confirm"],
        "robotBar": "Robot page toolbar",
        "occupiedMessage": "This robot is occupied and temporarily unavailable for connection",
        "robotButtons": ["Back to List", "Back", "Refresh", "Log Viewer"],
    },
    "zh": {
        "toolbar": "工具栏",
        "buttons": ["Switch to English", "手动连接", "历史记录", "帮助", "关于", "更多"],
        "columns": ["名称", "地址", "状态"],
        "search": "按名称或地址搜索",
        "table": "机器人列表",
        "status": {"connectable": "可连接", "occupied": "被占用", "unavailable": "不可用"},
        "menu": ["第三方声明", "查看日志", "机器人网络"],
        "manual": "手动连接",
        "manualField": "IP 地址",
        "manualButtons": ["取消", "连接"],
        "confirmation": "确认连接",
        "connecting": "即将连接：",
        "confirmButtons": ["取消", "确认"],
        "robotBar": "机器人页面工具栏",
        "occupiedMessage": "该机器人已被占用，暂时无法连接",
        "robotButtons": ["退至列表", "上一页", "刷新页面", "查看日志"],
    },
}

# What a user operates: each of these, where it is shown, must have a name.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
    pyatspi.ROLE_TOOL_BAR, pyatspi.ROLE_DIALOG, pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT,
}


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


class Announcements:
    """What the program tells a screen reader as it happens: objects that
    take the keyboard, that appear, windows that become active. (Menus are
    known to a reader only so: Qt lists no pop-up among the application's
    windows.)"""

    KINDS = ("object:state-changed:focused", "object:state-changed:showing", "window:activate")

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self.record, *self.KINDS)

    def record(self, event):
        if event.detail1 or event.type.startswith("window:"):
            self.seen.append(event.source)

    def forget(self):
        self.pump(0.3)
        self.seen.clear()

    def pump(self, seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait(self, what, role, name=None, seconds=20.0):
        """The first object of `role` (named `name`, if given) announced
        since the last forget()."""
        def announced():
            self.pump(0.1)
            for source in self.seen:
                try:
                    if (role is None or source.getRole() == role) and (name is None or source.name == name):
                        return source
                except Exception:
                    pass  # gone meanwhile
            return None
        return wait_for(what, announced, seconds)


def wait_for(what, probe, seconds=20.0):
    """Polls probe() until it returns something true; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    last_error = None
    while time.monotonic() < deadline:
        try:
            result = probe()
            if result:
                return result
        except Exception as error:  # the tree changes while it is read
            last_error = error
        time.sleep(0.2)
    fail(f"{what} (waited {seconds:.0f} s{'; last error: ' + str(last_error) if last_error else ''})")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Kestrova":
            return app
    return None


def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def descendants(node, shown_only=True):
    """Every object below `node` (depth first, in order), only those shown
    (and below shown ones) unless told otherwise."""
    for child in children(node):
        if shown_only and not showing(child):
            continue
        yield child
        yield from descendants(child, shown_only)


def find_all(root, role=None, name=None):
    return [n for n in descendants(root) if (role is None or n.getRole() == role) and (name is None or n.name == name)]


def find(root, role=None, name=None):
    found = find_all(root, role, name)
    return found[0] if found else None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    fail(f"{node.getRoleName()} '{node.name}' has no Press action")


def focus_window():
    """Gives the program's window the keyboard, as a click on it would
    (there is no window manager to do it)."""
    # Its title names the robot shown before the program's name.
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Kestrova$"],
                           capture_output=True, text=True, check=False).stdout.split()
    if not found:
        fail("the program's window is not on the display")
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True)


def give_keyboard(node, heard):
    """Puts the keyboard on `node`: asked through AT-SPI, or, where the
    object does not take it so (Qt's item views), with Tab as the user
    would."""
    heard.forget()
    focus_window()
    node.queryComponent().grabFocus()
    try:
        heard.wait("", node.getRole(), node.name, 1.5)
        return
    except Failure:
        pass
    for _ in range(20):
        heard.forget()
        key("Tab")
        try:
            heard.wait("", node.getRole(), node.name, 1.0)
            return
        except Failure:
            pass
    fail(f"{node.getRoleName()} '{node.name}' did not take the keyboard")


def focus_order(heard, count):
    """The names of the objects that take the keyboard, Tab after Tab."""
    order = []
    for _ in range(count):
        heard.forget()
        key("Tab")
        order.append(heard.wait("Tab moved the keyboard nowhere", None).name)
    return order


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "100", *keys], check=True)
    time.sleep(0.3)


def unnamed_controls(root):
    return [f"{n.getRoleName()} (in {n.parent.getRoleName() if n.parent else '?'} '{n.parent.name if n.parent else ''}')"
            for n in descendants(root) if n.getRole() in CONTROL_ROLES and not n.name.strip()]


def check_all_named(root, where):
    unnamed = unnamed_controls(root)
    if unnamed:
        fail(f"{where}: controls without a name: {', '.join(unnamed)}")
    print(f"PASS: {where}: every control shown has a name")


def names(nodes):
    return [n.name for n in nodes]


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


# --- the window on the screen ---------------------------------------------

def on_screen(width, height):
    app = wait_for("the program did not appear on the accessibility bus", application)
    frame = wait_for("the program's window did not show", lambda: find(app, pyatspi.ROLE_FRAME))
    bar = wait_for("the home screen's toolbar did not show", lambda: find(frame, pyatspi.ROLE_TOOL_BAR))
    buttons = wait_for("the toolbar's buttons did not show", lambda: find_all(bar, pyatspi.ROLE_PUSH_BUTTON))
    if len(buttons) != 6:
        fail(f"the toolbar shows {len(buttons)} buttons, not 6")
    for node in [frame, bar] + buttons:
        x, y, w, h = extents(node)
        if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > width or y + h > height:
            fail(f"{node.getRoleName()} '{node.name}' lies at {x},{y} {w}x{h}, "
                 f"not wholly on the {width}x{height} screen")
    x, y, w, h = extents(frame)
    print(f"PASS: the window ({x},{y} {w}x{h}) and its toolbar's six buttons lie on the {width}x{height} screen")


# --- the walk ---------------------------------------------------------------

def home_frame():
    app = wait_for("the program did not appear on the accessibility bus", application)
    return wait_for("the program's window did not show", lambda: find(app, pyatspi.ROLE_FRAME))


def table_rows(table):
    cells = table.queryTable()
    return [[cells.getAccessibleAt(r, c).name for c in range(cells.nColumns)] for r in range(cells.nRows)]


def check_home(texts, robots):
    frame = home_frame()
    bar = wait_for(f"no toolbar named '{texts['toolbar']}'",
                   lambda: find(frame, pyatspi.ROLE_TOOL_BAR, texts["toolbar"]))
    buttons = names(find_all(bar, pyatspi.ROLE_PUSH_BUTTON))
    if buttons != texts["buttons"]:
        fail(f"the toolbar's buttons are {buttons}, not {texts['buttons']}")
    print(f"PASS: the toolbar '{bar.name}' holds {', '.join(buttons)}, in that order")

    search = find(frame, pyatspi.ROLE_TEXT, texts["search"])
    if search is None:
        fail(f"no search field named '{texts['search']}'")
    headers = [n.name for n in find_all(frame, pyatspi.ROLE_PUSH_BUTTON) if n.name in texts["columns"]]
    if headers != texts["columns"]:
        fail(f"the column-title buttons are {headers}, not {texts['columns']}")

    table = wait_for(f"no robot table named '{texts['table']}'",
                     lambda: find(frame, pyatspi.ROLE_TREE, texts["table"]) or
                     find(frame, pyatspi.ROLE_TABLE, texts["table"]))
    expected = sorted([r["name"], r["address"], texts["status"][r["status"]]] for r in robots)
    wait_for(f"the table's rows are not {expected}", lambda: sorted(table_rows(table)) == expected)
    cells = table.queryTable()
    columns = [cells.getColumnHeader(c).name for c in range(cells.nColumns)]
    if columns != texts["columns"]:
        fail(f"the table's column headers are {columns}, not {texts['columns']}")
    print(f"PASS: the table '{table.name}' reads {len(expected)} rows under {', '.join(columns)}: "
          + "; ".join(", ".join(row) for row in sorted(table_rows(table))))
    check_all_named(frame, "the home screen")
    return frame, table


def check_focus_order(frame, texts, heard):
    # Tab goes as the screen is laid out: the search, the column titles,
    # the table, the toolbar from left to right, and round again.
    give_keyboard(find(frame, pyatspi.ROLE_TEXT, texts["search"]), heard)
    expected = texts["columns"] + [texts["table"]] + texts["buttons"] + [texts["search"]]
    order = focus_order(heard, len(expected))
    if order != expected:
        fail(f"Tab goes through {order}, not {expected}")
    print("PASS: Tab goes through " + ", ".join(order))


def check_more_menu(frame, texts, heard):
    # From the keyboard: the "more" button, Space; the menu is announced with
    # its first entry taking the keyboard.
    give_keyboard(find(frame, pyatspi.ROLE_PUSH_BUTTON, texts["buttons"][-1]), heard)
    heard.forget()
    key("space")
    menu = heard.wait(f"no menu named '{texts['buttons'][-1]}' was announced", pyatspi.ROLE_POPUP_MENU,
                      texts["buttons"][-1])
    first = heard.wait("no entry of the menu took the keyboard", pyatspi.ROLE_MENU_ITEM)
    entries = names(c for c in children(menu) if c.getRole() == pyatspi.ROLE_MENU_ITEM)
    if entries != texts["menu"] or first.name != texts["menu"][0]:
        fail(f"the 'more' menu holds {entries} with '{first.name}' marked, not {texts['menu']} with the first")
    check_all_named(menu, f"the 'more' menu ({', '.join(entries)})")
    key("Escape")
    wait_for("the 'more' menu did not close", lambda: not showing(menu))


def dialog_named(name):
    return lambda: find(application(), pyatspi.ROLE_DIALOG, name)


def check_manual_dialog(frame, texts, heard):
    heard.forget()
    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, texts["manual"]))
    dialog = heard.wait(f"no dialog named '{texts['manual']}' was announced", pyatspi.ROLE_DIALOG, texts["manual"])
    field = find(dialog, pyatspi.ROLE_TEXT, texts["manualField"])
    if field is None:
        fail(f"the dialog has no field named '{texts['manualField']}'")
    buttons = names(find_all(dialog, pyatspi.ROLE_PUSH_BUTTON))
    if buttons != texts["manualButtons"]:
        fail(f"the dialog's buttons are {buttons}, not {texts['manualButtons']}")
    check_all_named(dialog, f"the dialog '{dialog.name}'")
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, texts["manualButtons"][0]))
    wait_for("the dialog did not close", lambda: dialog_named(texts["manual"])() is None)


def choose_row(table, robot, heard):
    """From the keyboard, as a screen reader's user goes: the table, the
    robot's row, Enter."""
    give_keyboard(table, heard)
    key("Home")
    rows = table_rows(table)
    for _ in range(rows.index(next(r for r in rows if r[0] == robot["name"]))):
        key("Down")


def check_message_bar(table, texts, heard, robot):
    choose_row(table, robot, heard)
    heard.forget()
    key("Return")
    bar = heard.wait("no message was announced", pyatspi.ROLE_NOTIFICATION)
    if bar.name != texts["occupiedMessage"]:
        fail(f"the message announced is '{bar.name}', not '{texts['occupiedMessage']}'")
    print(f"PASS: the message bar was announced: {bar.name}")


def check_robot_page(frame, table, texts, heard, robot):
    choose_row(table, robot, heard)
    heard.forget()
    key("Return")
    dialog = heard.wait(f"no dialog named '{texts['confirmation']}' was announced", pyatspi.ROLE_DIALOG,
                        texts["confirmation"])
    if dialog.description != texts["connecting"] + robot["name"]:
        fail(f"the dialog says '{dialog.description}', not '{texts['connecting'] + robot['name']}'")
    buttons = names(find_all(dialog, pyatspi.ROLE_PUSH_BUTTON))
    if buttons != texts["confirmButtons"]:
        fail(f"the dialog's buttons are {buttons}, not {texts['confirmButtons']}")
    check_all_named(dialog, f"the dialog '{dialog.name}' ({dialog.description})")
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, texts["confirmButtons"][1]))

    bar = wait_for(f"the robot page's toolbar '{texts['robotBar']}' did not show",
                   lambda: find(application(), pyatspi.ROLE_TOOL_BAR, texts["robotBar"]), 40)
    buttons = names(find_all(bar, pyatspi.ROLE_PUSH_BUTTON))
    if buttons != texts["robotButtons"]:
        fail(f"the robot page's toolbar holds {buttons}, not {texts['robotButtons']}")
    check_all_named(bar, f"the robot page's toolbar '{bar.name}'")
    # From the keyboard: Tab goes along the bar, Shift+Tab back, Enter
    # presses Back to List.
    give_keyboard(find(bar, pyatspi.ROLE_PUSH_BUTTON, texts["robotButtons"][0]), heard)
    order = focus_order(heard, len(texts["robotButtons"]) - 1)
    if order != texts["robotButtons"][1:]:
        fail(f"Tab goes along the robot page's toolbar through {order}, not {texts['robotButtons'][1:]}")
    for _ in order:
        key("shift+Tab")
    heard.forget()
    key("Return")
    wait_for("the home screen did not come back",
             lambda: find(application(), pyatspi.ROLE_TOOL_BAR, texts["toolbar"]), 30)
    print("PASS: the robot page's toolbar reads " + ", ".join(buttons) + "; Tab went along it; Enter on "
          + texts["robotButtons"][0] + " returned home")


def walk(language, robots_file):
    texts = TEXTS[language]
    with open(robots_file, encoding="utf-8") as f:
        robots = json.load(f)
    heard = Announcements()
    frame, table = check_home(texts, robots)
    check_focus_order(frame, texts, heard)
    check_more_menu(frame, texts, heard)
    check_manual_dialog(frame, texts, heard)
    check_message_bar(table, texts, heard, next(r for r in robots if r["status"] == "occupied"))
    check_robot_page(frame, table, texts, heard, next(r for r in robots if r["status"] == "connectable"))


def switch_language():
    frame = home_frame()
    for language, texts in TEXTS.items():
        button = find(frame, pyatspi.ROLE_PUSH_BUTTON, texts["buttons"][0])
        if button is not None:
            press(button)
            print(f"PASS: pressed '{button.name}'")
            return
    fail("no language button found")


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "on-screen":
            on_screen(int(argv[2]), int(argv[3]))
        elif len(argv) == 4 and argv[1] == "walk":
            walk(argv[2], argv[3])
        elif len(argv) == 2 and argv[1] == "switch-language":
            switch_language()
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
