"""The window as a screen reader meets it: names, roles, values and tab order read over AT-SPI,
then a workbook added, a conversion started and its "Done." closed with key presses alone.
Run by accessibility_test.sh inside a private X server and session bus; exit 77 skips."""
import os
import subprocess
import sys
import time

HOME = os.environ["HOME"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def skip(why):
    print("SKIPPED:", why)
    sys.exit(77)


# The accessibility bus starts on demand through the session bus; without it there is nothing
# to test against.
probe = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"], capture_output=True, text=True, timeout=20)
if probe.returncode != 0:
    skip("no accessibility bus could start: " + probe.stderr.strip())

import pyatspi  # noqa: E402  (only once the bus is known to start)

program = subprocess.Popen([os.environ["PROGRAM"], "Tea.csv"])


def wait_for(what, find, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        if program.poll() is not None:
            break
        time.sleep(0.2)
    print("FAIL: timed out waiting for", what)
    stop(1)


def stop(status):
    if program.poll() is None:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    sys.exit(status)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "tonalith":
            return app
    return None


# Roles whose children are data (list rows, voices) rather than controls.
DATA_ROLES = {pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST,
              pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST_BOX}


def controls(node, out=None, depth=0):
    out = [] if out is None else out
    if node is None or depth > 30:
        return out
    out.append(node)
    if node.getRole() in DATA_ROLES:
        return out
    for i in range(node.childCount):
        controls(node.getChildAtIndex(i), out, depth + 1)
    return out


def window(title_start):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name.startswith(title_start) and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def focused(root):
    for node in controls(root):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and node is not root:
            return node
    return None


def rows_of(table):
    names = []
    stack = [table.getChildAtIndex(i) for i in range(table.childCount)]
    while stack:
        node = stack.pop(0)
        if node is None:
            continue
        if node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM) and node.name:
            names.append(node.name)
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    return names


def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
        time.sleep(0.15)


def focus_x_window(title_pattern):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern], capture_output=True,
                         text=True).stdout.split()
    if ids:
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=False)
        time.sleep(0.3)


main = wait_for("the window", lambda: window("Tonalith"))
time.sleep(1)
everything = controls(main)


if os.environ.get("DUMP_TREE"):
    for node in everything:
        print("TREE", node.getRoleName(), repr(node.name), repr(node.description))


def find(name, roles):
    for node in everything:
        if node.name == name and node.getRole() in roles:
            return node
    return None


# Names and roles: captions, and for the sliders, the list, the text box and the voice list the
# caption of their frame or label.
expected = [
    ("Excel File(s)", DATA_ROLES),
    ("Add Excel Files", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Add All Excel Files In Folder", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Clear List", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Load Sample/Example Files", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Volume Control", {pyatspi.ROLE_SLIDER}),
    ("Test Speed", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Speed of Speech", {pyatspi.ROLE_SLIDER}),
    ("Read sheet names and column headings", {pyatspi.ROLE_CHECK_BOX}),
    ("Add Voices", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Refresh List", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Save results to this folder:", {pyatspi.ROLE_RADIO_BUTTON}),
    ("Save results to this folder", {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}),
    ("Choose output folder", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Save results in folder of original file", {pyatspi.ROLE_RADIO_BUTTON}),
    ("Start Converting To MP3", {pyatspi.ROLE_PUSH_BUTTON}),
    ("Conversion progress", {pyatspi.ROLE_PROGRESS_BAR}),
    ("What to expect during a conversion", {pyatspi.ROLE_PUSH_BUTTON}),
]
by_name = {}
for name, roles in expected:
    by_name[name] = find(name, roles)
    check(by_name[name] is not None, "a control named %r with the role %r" % (name, roles))

# A voice list is named by the voice it shows, as every list of choices is on this desktop; a
# screen reader says the label it is "labelled by": the frame's caption.
voices = [n for n in everything if n.getRole() == pyatspi.ROLE_COMBO_BOX]
check(len(voices) == 1, "one voice list")
if voices:
    labels = [target.name for relation in voices[0].getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    check("Voice Used" in labels, "the voice list is labelled by 'Voice Used' (%r)" % labels)
    check(voices[0].name != "", "the voice list names its voice")

# Every control a user works has a name; the buttons whose caption says little have a description.
for node in everything:
    if node.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_COMBO_BOX,
                          pyatspi.ROLE_TEXT, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PROGRESS_BAR):
        check(node.name != "", "a %s without a name" % node.getRoleName())
    # A glyph alone ("...", "?") names nothing.
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        check(any(c.isalnum() for c in node.name), "a button named by a glyph alone (%r)" % node.name)
for name in ("Choose output folder", "What to expect during a conversion"):
    if by_name[name] is not None:
        check(by_name[name].description != "", "%r has a description" % name)

# Values: the sliders at their first-start settings, the progress bar empty, the folder text.
if by_name["Volume Control"] is not None:
    check(by_name["Volume Control"].queryValue().currentValue == 100, "volume 100")
if by_name["Speed of Speech"] is not None:
    check(by_name["Speed of Speech"].queryValue().currentValue == -3, "speech rate -3")
if by_name["Conversion progress"] is not None:
    check(by_name["Conversion progress"].queryValue().currentValue == 0, "progress 0")
if by_name["Save results to this folder"] is not None:
    text = by_name["Save results to this folder"].queryText()
    check(text.getText(0, -1) == HOME + "/Desktop/", "the folder text is the desktop folder")

# The workbook named on the command line is listed, as a full path.
table = by_name["Excel File(s)"]
check(table is not None and HOME + "/Tea.csv" in rows_of(table), "the command line's workbook is listed")

# Tab order: top to bottom, once round. The two save options are one stop, as a group of option
# buttons is: the arrow keys choose between them.
order = ["Excel File(s)", "Add Excel Files", "Add All Excel Files In Folder", "Clear List",
         "Load Sample/Example Files", "Volume Control", "Test Speed", "Speed of Speech",
         "Read sheet names and column headings", "Voice Used", "Add Voices", "Refresh List",
         "Save results to this folder:", "Save results to this folder", "Choose output folder",
         "Start Converting To MP3", "What to expect during a conversion"]
focus_x_window("^Tonalith$")
seen = []
for _ in range(len(order) + 2):
    node = focused(main)
    name = node.name if node is not None else None
    # A list with rows reports its focused row; the list is the row's table.
    if node is not None and node.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM):
        name = "Excel File(s)"
    if node is not None and node.getRole() == pyatspi.ROLE_COMBO_BOX:
        name = "Voice Used"
    seen.append(name)
    keys("Tab")
start = seen.index("Excel File(s)") if "Excel File(s)" in seen else 0
round_trip = seen[start:] + seen[:start]
check(round_trip[:len(order)] == order, "tab order %r" % round_trip)


def tab_to(name, limit=25):
    for _ in range(limit):
        node = focused(main)
        if node is not None and node.name == name:
            return True
        keys("Tab")
    check(False, "reaching %r with Tab" % name)
    stop(1)


# Add a workbook through the file dialog: it starts in the home folder, so the name alone does.
tab_to("Add Excel Files")
keys("space")
wait_for("the file dialog", lambda: window("Add File(s)"))
focus_x_window("^Add File")
subprocess.run(["xdotool", "type", "--delay", "50", "Contacts.csv"], check=True)
keys("Return")
wait_for("the file dialog to close", lambda: window("Add File(s)") is None or None)
time.sleep(0.5)
check(HOME + "/Contacts.csv" in rows_of(table), "the file dialog's workbook is listed (from the home folder)")

# Start the conversion and close "Done." with the keyboard.
focus_x_window("^Tonalith$")
tab_to("Start Converting To MP3")
keys("space")


def done_box():
    app = application()
    for i in range(app.childCount if app else 0):
        w = app.getChildAtIndex(i)
        if w is None or w is main or not w.getState().contains(pyatspi.STATE_SHOWING):
            continue
        names = [n.name for n in controls(w)]
        if any(n.startswith("Done.") for n in names):
            return w, names
    return None


# While the run goes on the bar keeps its name; its description (the caption) changes at most
# once a second, so that a screen reader is not flooded.
bar = by_name["Conversion progress"]
bar_names, described = set(), []


def done_box_watching_bar():
    if bar is not None:
        bar_names.add(bar.name)
        if not described or described[-1][1] != bar.description:
            described.append((time.time(), bar.description))
    return done_box()


box, names = wait_for('"Done."', done_box_watching_bar, seconds=180)
check(bar_names <= {"Conversion progress"}, "the progress bar keeps its name (%r)" % bar_names)
gaps = [later[0] - earlier[0] for earlier, later in zip(described[1:], described[2:])]
check(all(gap >= 0.9 for gap in gaps), "the progress bar's description changes at most once a second (%r)" % gaps)
check("Open Folder" in names, 'the box after a run offers "Open Folder"')
check("OK" in names, "the box after a run keeps its OK button")

# The run is over only once "Done." is closed: until then what it refuses is unavailable (adding
# stays live, and Start is its Stop), and a screen reader hears why.
BUSY = "Not available while a conversion is running. It is available again when the conversion ends."
REFUSED = ("Clear List", "Test Speed", "Speed of Speech", "Choose output folder")
start = by_name["Start Converting To MP3"]
if start is not None:
    check(start.name == "Stop Converting", "Start reads 'Stop Converting' during a run (%r)" % start.name)
    check(start.getState().contains(pyatspi.STATE_SENSITIVE), "Stop Converting is available during a run")
for name in REFUSED:
    node = by_name[name]
    if node is not None:
        check(not node.getState().contains(pyatspi.STATE_SENSITIVE), "%r is unavailable during a run" % name)
        check(node.description == BUSY, "%r says why during a run (%r)" % (name, node.description))

focus_x_window("^Tonalith$")
keys("Return")
wait_for("the box to close", lambda: done_box() is None or None, seconds=10)
time.sleep(0.5)
for name in REFUSED:
    node = by_name[name]
    if node is not None:
        check(node.getState().contains(pyatspi.STATE_SENSITIVE), "%r is available after the run" % name)
        check(node.description != BUSY, "%r says what it does again after the run" % name)
for mp3 in ("Tea.mp3", "Contacts.mp3"):
    path = os.path.join(HOME, "Desktop", mp3)
    check(os.path.getsize(path) > 0 if os.path.exists(path) else False, mp3 + " was made")

print("%d problem(s)" % len(failures))
stop(1 if failures else 0)
