#!/usr/bin/env python3
"""The packed viewer in a real X terminal emulator, under Xvfb.

For one terminal (xterm, rxvt-unicode or st), at 80x25 and 100x30, with its
stock settings and with one other way of sending ALT, and at 132x43 with
its stock settings, a reader's session is
typed with xdotool: line and page scrolls, the wheel, TAB, ENTER,
BACKSPACE, find, the list, the next and previous match, go-to, a click on a
link, and ALT-X. After every step the terminal window is read back with
xwd and checked:
  - every pixel outside the 80x25 cells keeps the terminal's background;
  - on a plain topic the text area is blue and the status row cyan, cell by
    cell (the colour most of a cell's pixels show), and every cell that
    shows a letter, a digit or a blank has the background the in-memory
    console holds after the same steps (memory_session);
  - each ALT command changes the screen as its window or its move should,
    and ESC takes a window away again.
For xterm, stock at 80x25, under tmux and under GNU screen (which pass its
8-bit ALT on as UTF-8), the ALT commands are typed too, and after each
step the text the multiplexer shows is held to the in-memory console's.
For xterm, also a stock 80x24 xterm running a stock tmux, whose status
line leaves the viewer a pane of 80x23: the pane's rows show the page's
rows 2-24, checked beside the in-memory console, through line and page
moves, TAB, ENTER, BACKSPACE, find, a click on a link and ALT-X.
A failing case keeps its screenshots (PNG) in the output folder.

    x_terminal_test.py TERMINAL VIEWER MEMORY_SESSION OUTPUT_FOLDER

Exits 77 (skipped) when Xvfb cannot start or the terminal is not installed.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIPPED = 77
FONT = "DejaVu Sans Mono"
# Each size with every meta mode, and the largest with the stock one.
SIZES = [(80, 25), (100, 30)]
LARGEST = (132, 43)
SCREEN_COLUMNS, SCREEN_ROWS = 80, 25
TEXT_ROWS = range(3, 23)  # screen rows 3-22
TEXT_COLUMNS = range(4, 76)  # screen columns 4-75
STATUS_ROW = 25
START_TOPIC = "SCROLLING"


def terminal_command(terminal, name, columns, rows, mode, viewer):
    """The command line that starts `terminal` running `viewer`."""
    geometry = "%dx%d" % (columns, rows)
    if terminal == "xterm":
        extra = ["-xrm", "*metaSendsEscape: true"] if mode == "metaSendsEscape" else []
        if mode == "stock tmux":
            viewer = tmux_command(name) + ["new-session"] + viewer
        return ["xterm", "-name", name, "-geometry", geometry, "-fa", FONT, "-fs", "10"] + extra + [
            "-e"
        ] + viewer
    if terminal == "urxvt":
        extra = ["-meta8"] if mode == "meta8" else []
        return ["urxvt", "-name", name, "-geometry", geometry, "+sb", "-fn",
                "xft:%s:pixelsize=13" % FONT] + extra + ["-e"] + viewer
    if terminal == "st":
        # st has one way of sending ALT; its other case is an xterm TERM,
        # under which the viewer sends xterm's meta mode, which st ignores.
        prefix = ["env", "TERM=xterm-256color"] if mode == "TERM=xterm-256color" else []
        return ["st", "-n", name, "-g", geometry, "-f", "%s:pixelsize=13" % FONT, "-e"] + prefix + viewer
    raise ValueError(terminal)


MODES = {
    "xterm": ["stock", "metaSendsEscape"],
    "urxvt": ["stock", "meta8"],
    "st": ["stock", "TERM=xterm-256color"],
}


class Failure(Exception):
    pass


# --- screenshots ---


class Shot:
    """One xwd picture of a window: pixels as (r, g, b)."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = header[0], header[4], header[5]
        byte_order, bits_per_pixel, self.line_bytes, colours = header[7], header[11], header[12], header[19]
        if bits_per_pixel != 32:
            raise Failure("xwd gave %d bits per pixel" % bits_per_pixel)
        start = header_size + colours * 12
        self.pixels = data[start:start + self.line_bytes * self.height]
        # Least significant byte first: blue, green, red, pad.
        self.order = (2, 1, 0) if byte_order == 0 else (1, 2, 3)

    def pixel(self, x, y):
        at = y * self.line_bytes + x * 4
        r, g, b = self.order
        return (self.pixels[at + r], self.pixels[at + g], self.pixels[at + b])

    def raw(self, x, y, count):
        at = y * self.line_bytes + x * 4
        return self.pixels[at:at + count * 4]

    def write_png(self, path):
        lines = []
        for y in range(self.height):
            lines.append(b"\0" + bytes(c for x in range(self.width) for c in self.pixel(x, y)))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" +
                      chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(b"".join(lines))) + chunk(b"IEND", b""))


# The eight backgrounds of the viewer's palette, by attribute bits 4-6.
BACKGROUNDS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


def colour_class(rgb):
    """Which of the palette's backgrounds a terminal's colour is."""
    r, g, b = [c >= 100 for c in rgb]
    if max(rgb) < 60:
        return "black"
    if r and g and b:
        return "white"
    if min(rgb) >= 60:
        return "other"
    return {(False, False, True): "blue", (False, True, True): "cyan", (True, False, True): "magenta",
            (False, True, False): "green", (True, False, False): "red",
            (True, True, False): "brown"}.get((r, g, b), "other")


def memory_screen(memory_session, viewer, topic, steps):
    """The in-memory console's screen after `steps`: {(row, column):
    (attribute, character)} and the visible cursor's cell, or None."""
    lines = subprocess.run([memory_session, viewer, topic] + steps, check=True, capture_output=True,
                           text=True, timeout=30).stdout.split("\n")
    cells = {}
    for row in range(1, SCREEN_ROWS + 1):
        line = lines[row - 1]
        for column in range(1, SCREEN_COLUMNS + 1):
            cell = line[(column - 1) * 4:column * 4]
            cells[(row, column)] = (int(cell[:2], 16), int(cell[2:], 16))
    cursor_row, cursor_column = (int(n) for n in lines[SCREEN_ROWS].split())
    return cells, (cursor_row, cursor_column) if cursor_row else None


class Grid:
    """Where the cells lie in a terminal window of `columns` x `rows`."""

    def __init__(self, width, height, columns, rows):
        for border in range(0, 8):
            inner_width, inner_height = width - 2 * border, height - 2 * border
            if inner_width % columns == 0 and inner_height % rows == 0:
                self.border = border
                self.cell_width = inner_width // columns
                self.cell_height = inner_height // rows
                break
        else:
            raise Failure("a window of %dx%d pixels has no grid of %dx%d cells" %
                          (width, height, columns, rows))
        self.columns, self.rows = columns, rows
        self.screen_right = self.border + SCREEN_COLUMNS * self.cell_width
        self.screen_bottom = self.border + SCREEN_ROWS * self.cell_height

    def cell_colour(self, shot, row, column):
        """The colour most of the cell's pixels show (row, column 1-based)."""
        counts = {}
        x0 = self.border + (column - 1) * self.cell_width
        y0 = self.border + (row - 1) * self.cell_height
        for y in range(y0, y0 + self.cell_height, 2):
            for x in range(x0, x0 + self.cell_width, 2):
                rgb = shot.pixel(x, y)
                counts[rgb] = counts.get(rgb, 0) + 1
        return max(counts, key=counts.get)

    def outside(self, margin=0):
        """The pixel runs (x, y, count) outside the 80x25 cells and `margin`
        cells beyond them."""
        right = self.screen_right + margin * self.cell_width
        bottom = self.screen_bottom + margin * self.cell_height
        end_x = self.border + self.columns * self.cell_width
        for y in range(self.border, self.border + self.rows * self.cell_height):
            if y >= bottom:
                yield self.border, y, end_x - self.border
            elif end_x > right:
                yield right, y, end_x - right

    def outside_changed(self, shot, reference, margin=0):
        """Where `shot` first differs from `reference` outside the 80x25
        cells (and `margin` cells beyond), or None. `reference` is a shot
        or the bytes of one pixel."""
        for x0, y, count in self.outside(margin):
            expected = reference * count if isinstance(reference, bytes) else reference.raw(x0, y, count)
            if shot.raw(x0, y, count) == expected:
                continue
            for x in range(x0, x0 + count):
                if shot.raw(x, y, 1) != expected[(x - x0) * 4:(x - x0) * 4 + 4]:
                    column = (x - self.border) // self.cell_width + 1
                    row = (y - self.border) // self.cell_height + 1
                    return "row %d, column %d (pixel %d,%d) shows %s" % (row, column, x, y,
                                                                           shot.pixel(x, y))
        return None


# --- the session ---


class Session:
    def __init__(self, display, terminal, columns, rows, mode, viewer, memory_session, out):
        self.env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.name = "zediru_%s_%dx%d_%s" % (terminal, columns, rows, mode.replace("=", "_"))
        self.columns, self.rows = columns, rows
        self.out = out
        self.viewer, self.memory_session = viewer, memory_session
        self.shots = []
        # The viewer shows the mouse pointer as an inverted cell.
        self.pointer = None
        command = terminal_command(terminal, self.name, columns, rows, mode, [viewer, START_TOPIC])
        # A terminal that cannot start says why on its error output, kept
        # with the screenshots of a failing case.
        self.kept = False
        self.errors = open(os.path.join(out, self.name + ".stderr"), "w+")
        self.process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=self.errors, start_new_session=True)
        self.window = self.find_window()
        # The picture holds the window's X border too, so the grid is found
        # in a picture of it.
        picture = self.shot("window")
        self.grid = Grid(picture.width, picture.height, columns, rows)
        # No window manager gives the focus: it is set, and typed keys go
        # through XTEST, as xterm ignores keys sent as events.
        self.xdotool("windowfocus", self.window)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + list(arguments), env=self.env, check=True,
                              capture_output=True, text=True, timeout=20).stdout

    def find_window(self):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", self.name],
                                   env=self.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            if self.process.poll() is not None:
                self.errors.seek(0)
                raise Failure("the terminal ended at once: %s" % self.errors.read().strip()[-300:])
            time.sleep(0.1)
        raise Failure("no window appeared")

    def shot(self, step):
        data = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, check=True,
                              capture_output=True, timeout=20).stdout
        shot = Shot(data)
        self.shots.append((step, shot))
        return shot

    def settled_shot(self, step, differs_from=None, timeout=8.0):
        """A screenshot once the screen stops changing (and differs from
        `differs_from`, when given)."""
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            time.sleep(0.15)
            shot = self.shot(step)
            steady = previous is not None and shot.pixels == previous.pixels
            changed = differs_from is None or shot.pixels != differs_from.pixels
            if (steady and changed) or time.monotonic() > deadline:
                return shot
            previous = shot

    def keep_shots(self):
        self.kept = True
        kept = [self.errors.name]
        for number, (step, shot) in enumerate(self.shots):
            path = os.path.join(self.out, "%s_%02d_%s.png" % (self.name, number, step.replace(" ", "_")))
            shot.write_png(path)
            kept.append(path)
        return kept

    def close(self):
        self.errors.close()
        if not self.kept:
            os.remove(self.errors.name)
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


# Multiplexers inside a stock xterm. The xterm sends ALT-F as an f with the
# 8th bit, which the multiplexer passes on as the UTF-8 of U+00E6 (æ), and
# their TERM has no meta mode for the viewer to ask about: the viewer must
# take such letters as ALT keys. Each has no status line, so its window is
# the xterm's 80x25; its socket is in a folder of its own, and what it
# shows is read back from it as text.
MULTIPLEXERS = {
    "tmux": {
        "config": ("tmux.conf", "set -g status off\n"),
        "run": ["tmux", "-S", "{scratch}/socket", "-f", "{config}", "new-session"],
        "capture": ["tmux", "-S", "{scratch}/socket", "capture-pane", "-p"],
        "end": ["tmux", "-S", "{scratch}/socket", "kill-server"],
    },
    "screen": {
        # SYSSCREENRC: the system's screenrc shows a start-up message.
        "config": ("screenrc", "startup_message off\n"),
        "run": ["env", "SCREENDIR={scratch}/sockets", "SYSSCREENRC=/dev/null", "screen", "-c",
                "{config}", "-S", "zediru"],
        # The server writes the file after the command has returned.
        "capture": ["env", "SCREENDIR={scratch}/sockets", "screen", "-S", "zediru", "-X", "hardcopy",
                    "{file}"],
        "end": ["env", "SCREENDIR={scratch}/sockets", "screen", "-S", "zediru", "-X", "quit"],
    },
}

# The ALT commands under a multiplexer, none closed by ESC: GNU screen
# holds a lone ESC back until the next key while the mouse is tracked.
# (name, xdotool arguments, memory_session steps)
ALT_STEPS = [
    ("ALT-G opens go-to", ["key", "alt+g"], ["alt-g"]),
    ("a name typed", ["type", "CONTENTS"], ["text:CONTENTS"]),
    ("ENTER goes", ["key", "Return"], ["enter"]),
    ("ALT-F opens find", ["key", "alt+f"], ["alt-f"]),
    ("a word typed", ["type", "line"], ["text:line"]),
    ("ENTER lists the matches", ["key", "Return"], ["enter"] + ["idle"] * 64),
    ("ENTER opens the first", ["key", "Return"], ["enter"]),
    ("ALT-N: the next match", ["key", "alt+n"], ["alt-n"]),
    ("ALT-R: the match before", ["key", "alt+r"], ["alt-r"]),
    ("ALT-L: the list again", ["key", "alt+l"], ["alt-l"]),
    ("ENTER opens it", ["key", "Return"], ["enter"]),
]


class MultiplexedSession(Session):
    """A stock 80x25 xterm running `multiplexer`, which runs the viewer."""

    def __init__(self, display, multiplexer, viewer, memory_session, out):
        self.scratch = tempfile.mkdtemp(prefix="zediru_%s_" % multiplexer)
        recipe = MULTIPLEXERS[multiplexer]
        name, text = recipe["config"]
        config = os.path.join(self.scratch, name)
        with open(config, "w") as file:
            file.write(text)
        os.mkdir(os.path.join(self.scratch, "sockets"), 0o700)

        def filled(words, file=None):
            return [word.format(scratch=self.scratch, config=config, file=file) for word in words]

        self.capture = lambda file: filled(recipe["capture"], file)
        self.captures = 0
        self.end = filled(recipe["end"])
        # The terminal runs a script that runs the multiplexer with the viewer.
        script = os.path.join(self.scratch, "run")
        with open(script, "w") as file:
            file.write("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(
                "'%s'" % word for word in filled(recipe["run"]) + [viewer]))
        os.chmod(script, 0o700)
        try:
            super().__init__(display, "xterm", 80, 25, multiplexer, script, memory_session, out)
        except BaseException:
            self.end_multiplexer()
            raise
        self.viewer = viewer

    def screen_text(self):
        """The rows the multiplexer shows, as text; none when it has not
        written them within a second."""
        self.captures += 1
        path = os.path.join(self.scratch, "capture%d" % self.captures)
        command = self.capture(path)
        shown = subprocess.run(command, capture_output=True, timeout=20).stdout
        if path in command:
            deadline = time.monotonic() + 1
            while not os.path.exists(path) and time.monotonic() < deadline:
                time.sleep(0.05)
            if not os.path.exists(path):
                return []
            with open(path, "rb") as file:
                shown = file.read()
        return shown.decode("utf-8", "replace").split("\n")

    def end_multiplexer(self):
        # The multiplexer's server outlives a terminal that is killed.
        subprocess.run(self.end, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def close(self):
        try:
            super().close()
        finally:
            self.end_multiplexer()


def text_disagreement(rows, cells):
    """Where the rows a multiplexer shows differ from the in-memory
    console's letters and digits, or None."""
    for (row, column), (_, character) in sorted(cells.items()):
        if not chr(character).isascii() or not chr(character).isalnum():
            continue
        line = rows[row - 1] if row <= len(rows) else ""
        shown = line[column - 1] if column <= len(line) else " "
        if shown != chr(character):
            return "row %d, column %d shows %r, not %r: %r" % (row, column, shown, chr(character),
                                                                 line.rstrip())
    return None


def run_alt_session(session):
    """The ALT commands typed at a multiplexer: after each step the text it
    shows is that of the in-memory console after the same steps."""
    memory_steps = []
    before = None
    for name, action, memory in ALT_STEPS:
        session.xdotool(*(action[:1] + ["--delay", "30"] + action[1:]))
        memory_steps.extend(memory)
        cells, _ = memory_screen(session.memory_session, session.viewer, START_TOPIC, memory_steps)
        if cells == before:
            raise Failure("%s: the step changes nothing on the in-memory console" % name)
        before = cells
        deadline = time.monotonic() + 8
        while True:
            wrong = text_disagreement(session.screen_text(), cells)
            if wrong is None:
                break
            if time.monotonic() > deadline:
                session.shot(name)
                raise Failure("%s: beside the in-memory console, %s" % (name, wrong))
            time.sleep(0.15)
    session.xdotool("key", "alt+x")
    try:
        session.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("ALT-X: the viewer did not end")


def new_session(display, terminal, columns, rows, mode, viewer, memory_session, out):
    if mode in MULTIPLEXERS:
        return MultiplexedSession(display, mode, viewer, memory_session, out)
    return Session(display, terminal, columns, rows, mode, viewer, memory_session, out)


def run_case(session):
    if isinstance(session, MultiplexedSession):
        run_alt_session(session)
    else:
        run_session(session)


def background_faults(grid, shot, cells, cursor, pointer, rows_above=0, shown_rows=None):
    """Where a cell that shows a letter, a digit or a blank has not the
    background the in-memory console's `cells` give it. The terminal shows
    the page's rows from row 1 + `rows_above`, `shown_rows` of them (all
    when None); `cursor` is a page cell and `pointer` a terminal cell, both
    left out, since they show inverted."""
    wrong = []
    for (row, column), (attribute, character) in cells.items():
        shown_row = row - rows_above
        if shown_row < 1 or (shown_rows is not None and shown_row > shown_rows):
            continue
        if not 0x20 <= character < 0x7F or (row, column) == cursor or (shown_row, column) == pointer:
            continue
        expected = BACKGROUNDS[(attribute >> 4) & 7]
        shown = colour_class(grid.cell_colour(shot, shown_row, column))
        if shown != expected:
            wrong.append("row %d, column %d (%r) is %s, not %s" %
                         (shown_row, column, chr(character), shown, expected))
    return wrong


def find_link(session, shot, rows=TEXT_ROWS):
    """The row and column of a cell drawn in a link's yellow, on the
    terminal's `rows`."""
    grid = session.grid
    for row in rows:
        for column in TEXT_COLUMNS:
            x0 = grid.border + (column - 1) * grid.cell_width
            y0 = grid.border + (row - 1) * grid.cell_height
            for y in range(y0, y0 + grid.cell_height):
                for x in range(x0, x0 + grid.cell_width):
                    r, g, b = shot.pixel(x, y)
                    if r >= 180 and g >= 180 and b < 100:
                        return row, column
    raise Failure("no link in yellow on the screen")


def click(session, row, column, button="1"):
    grid = session.grid
    x = grid.border + (column - 1) * grid.cell_width + grid.cell_width // 2
    y = grid.border + (row - 1) * grid.cell_height + grid.cell_height // 2
    session.xdotool("mousemove", "--window", session.window, str(x), str(y))
    session.xdotool("click", button)
    session.pointer = (row, column)


def run_session(session):
    grid = session.grid
    first = session.settled_shot("start")
    # What the terminal shows where the viewer never draws: the inner
    # bottom-right pixel, or on an 80x25 terminal nothing at all.
    larger = session.columns > SCREEN_COLUMNS or session.rows > SCREEN_ROWS
    background = first.raw(grid.border + session.columns * grid.cell_width - 1,
                           grid.border + session.rows * grid.cell_height - 1, 1)

    # A glyph of column 80 or row 25 may reach a pixel into the next cell,
    # so the first screen's outside is held to the background only past
    # those; from then on nothing outside may change at all.
    if larger:
        changed = grid.outside_changed(first, background, margin=1)
        if changed:
            raise Failure("start: outside the 80x25 screen, %s" % changed)

    def check_outside(shot, step):
        if not larger:
            return
        changed = grid.outside_changed(shot, first)
        if changed:
            raise Failure("%s: outside the 80x25 screen, %s" % (step, changed))

    def check_plain(shot, step):
        """A plain topic: text area blue, status row cyan."""
        wrong = []
        for row in TEXT_ROWS:
            for column in TEXT_COLUMNS:
                look = colour_class(grid.cell_colour(shot, row, column))
                # The selected link stands on magenta.
                if look not in ("blue", "magenta") and (row, column) != session.pointer:
                    wrong.append("text row %d, column %d is %s" % (row, column, look))
        for column in range(1, SCREEN_COLUMNS + 1):
            look = colour_class(grid.cell_colour(shot, STATUS_ROW, column))
            if look != "cyan":
                wrong.append("status row, column %d is %s" % (column, look))
        if wrong:
            raise Failure("%s: %s%s" % (step, "; ".join(wrong[:5]), " ..." if len(wrong) > 5 else ""))

    memory_steps = []

    def check_memory(shot, step):
        """Each cell that shows a letter, a digit or a blank has the
        background the in-memory console holds for the same steps."""
        cells, cursor = memory_screen(session.memory_session, session.viewer, START_TOPIC,
                                      memory_steps)
        wrong = background_faults(grid, shot, cells, cursor, session.pointer)
        if wrong:
            raise Failure("%s: beside the in-memory console: %s%s" %
                          (step, "; ".join(wrong[:4]), " ..." if len(wrong) > 4 else ""))

    def cells_changed(before, after):
        changed = 0
        for row in TEXT_ROWS:
            for column in range(4, 76, 3):
                if grid.cell_colour(before, row, column) != grid.cell_colour(after, row, column):
                    changed += 1
        return changed

    def step(name, action, memory, plain=True, changes=True, window=False):
        before = session.shots[-1][1]
        action()
        memory_steps.extend(memory)
        shot = session.settled_shot(name, differs_from=before if changes else None)
        check_outside(shot, name)
        if changes and shot.pixels == before.pixels:
            raise Failure("%s: the screen did not change" % name)
        if window and cells_changed(before, shot) < 30:
            raise Failure("%s: no window opened over the text area" % name)
        if plain:
            check_plain(shot, name)
        check_memory(shot, name)
        return shot

    def keys(*names):
        return lambda: session.xdotool("key", "--delay", "30", *names)

    def typed(text):
        return lambda: session.xdotool("type", "--delay", "30", text)

    check_plain(first, "start")
    check_memory(first, "start")
    step("three line downs", keys("Down", "Down", "Down"), ["down"] * 3)
    step("page down", keys("Next"), ["pgdn"])
    step("page up", keys("Prior"), ["pgup"])
    # A wheel notch is three line moves.
    step("wheel down", lambda: click(session, 12, 40, "5"), ["down"] * 3)
    step("wheel up", lambda: click(session, 12, 40, "4"), ["up"] * 3)
    step("ALT-G", keys("alt+g"), ["alt-g"], plain=False, window=True)
    step("a name typed", typed("CONTENTS"), ["text:CONTENTS"], plain=False)
    step("ENTER goes", keys("Return"), ["enter"])
    step("TAB", keys("Tab"), ["tab"])
    step("ENTER follows the link", keys("Return"), ["enter"])
    shot = step("BACKSPACE", keys("BackSpace"), ["backspace"])
    row, column = find_link(session, shot, [row - 1 for row in TEXT_ROWS])
    step("a click on a link", lambda: click(session, row, column), ["click:%d,%d" % (row, column)])
    step("BACKSPACE after the click", keys("BackSpace"), ["backspace"])
    step("ALT-F", keys("alt+f"), ["alt-f"], plain=False, window=True)
    step("a word typed", typed("line"), ["text:line"], plain=False)
    # The search reads a key between buffers: idle keys stand for the
    # time a reader takes before the next one.
    step("ENTER: the matches listed", keys("Return"), ["enter"] + ["idle"] * 64, plain=False)
    step("ESC closes the list", keys("Escape"), ["esc"], plain=False)
    step("ALT-N: the next match", keys("alt+n"), ["alt-n"], plain=False)
    step("ALT-R: the match before", keys("alt+r"), ["alt-r"], plain=False)
    step("ALT-L: the list again", keys("alt+l"), ["alt-l"], plain=False, window=True)
    step("ESC closes it", keys("Escape"), ["esc"], plain=False)
    session.xdotool("key", "alt+x")
    try:
        session.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("ALT-X: the viewer did not end")


# --- a stock xterm of 80x24 running a stock tmux ---
#
# tmux's status line takes the xterm's last row, so the viewer runs in a
# pane of 80x23: the terminal's rows 1-23 show the page's rows 2-24, and
# the status row is left out.
TMUX_SIZE = (80, 24)
TMUX_PANE_ROWS = 23


def tmux_command(name):
    """tmux with no configuration and a server of its own, named `name`,
    its socket under TMUX_TMPDIR (set by run_tmux_case)."""
    return ["tmux", "-L", name, "-f", "/dev/null"]


def run_tmux_session(session):
    grid = session.grid
    memory_steps = []

    def check(shot, step, cells, cursor, plain):
        """The pane's rows show the page's from row 2 (backgrounds of the
        letters, digits and blanks as the in-memory console holds them);
        the last row is tmux's status line, in its green."""
        wrong = background_faults(grid, shot, cells, cursor, session.pointer, rows_above=1,
                                  shown_rows=TMUX_PANE_ROWS)
        if plain:
            for row in TEXT_ROWS:
                look = colour_class(grid.cell_colour(shot, row - 1, 40))
                if look not in ("blue", "magenta"):
                    wrong.append("text row %d is %s" % (row - 1, look))
        status = colour_class(grid.cell_colour(shot, TMUX_SIZE[1], 60))
        if status != "green":
            wrong.append("tmux's status row is %s" % status)
        if wrong:
            raise Failure("%s: %s%s" % (step, "; ".join(wrong[:4]), " ..." if len(wrong) > 4 else ""))

    def pane(shot):
        """The pixels of the pane's rows: tmux's clock changes the last."""
        return shot.pixels[:(grid.border + TMUX_PANE_ROWS * grid.cell_height) * shot.line_bytes]

    def step(name, action, memory, plain=True, changes=True, timeout=8.0):
        """Takes the step, then waits for the pane to settle on what the
        in-memory console holds: tmux holds a lone ESC back for half a
        second, and shows its cursor after the frame."""
        before = session.shots[-1][1] if changes else None
        action()
        memory_steps.extend(memory)
        cells, cursor = memory_screen(session.memory_session, session.viewer, START_TOPIC,
                                      memory_steps)
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            time.sleep(0.15)
            shot = session.shot(name)
            steady = previous is not None and pane(shot) == pane(previous)
            previous = shot
            if not steady:
                continue
            try:
                if before is not None and pane(shot) == pane(before):
                    raise Failure("%s: the screen did not change" % name)
                check(shot, name, cells, cursor, plain)
                return shot
            except Failure:
                if time.monotonic() > deadline:
                    raise

    def keys(*names):
        return lambda: session.xdotool("key", "--delay", "30", *names)

    def tmux(*arguments):
        subprocess.run(tmux_command(session.name) + list(arguments), env=session.env, check=True,
                       capture_output=True, timeout=20)

    step("start", lambda: None, [], changes=False)
    step("three line downs", keys("Down", "Down", "Down"), ["down"] * 3)
    step("page down", keys("Next"), ["pgdn"])
    shot = step("TAB", keys("Tab"), ["tab"])
    # With tmux's mouse on, clicks reach the viewer, a row lower on its page.
    tmux("set-option", "-g", "mouse", "on")
    row, column = find_link(session, shot, [row - 1 for row in TEXT_ROWS])
    step("a click on a link", lambda: click(session, row, column),
         ["click:%d,%d" % (row + 1, column)])
    step("BACKSPACE", keys("BackSpace"), ["backspace"])
    step("TAB and ENTER follow a link", keys("Tab", "Return"), ["tab", "enter"])
    step("slash opens find", keys("slash"), ["text:/"], plain=False)
    step("ESC closes it", keys("Escape"), ["esc"])
    session.xdotool("key", "alt+x")
    try:
        session.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("ALT-X: the viewer did not end")


def run_tmux_case(display, viewer, memory_session, out):
    """The xterm and tmux case; 1 when it failed, else 0."""
    case = "xterm at %dx%d running tmux" % TMUX_SIZE
    # tmux's socket stays in the output folder, and a tmux the suite was
    # started from is not this one.
    os.environ["TMUX_TMPDIR"] = os.path.abspath(out)
    os.environ.pop("TMUX", None)
    session = None
    try:
        session = Session(display, "xterm", TMUX_SIZE[0], TMUX_SIZE[1], "stock tmux", viewer,
                          memory_session, out)
        run_tmux_session(session)
        print("ok: %s" % case)
        return 0
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAILED: %s: %s" % (case, failure))
        if session is not None:
            for path in session.keep_shots():
                print("  kept %s" % path)
        return 1
    finally:
        if session is not None:
            subprocess.run(tmux_command(session.name) + ["kill-server"], env=session.env,
                           capture_output=True, timeout=20)
            session.close()
            # tmux leaves its socket behind.
            folder = os.path.join(os.environ["TMUX_TMPDIR"], "tmux-%d" % os.getuid())
            for path, remove in ((os.path.join(folder, session.name), os.remove), (folder, os.rmdir)):
                try:
                    remove(path)
                except OSError:
                    pass


def start_xvfb():
    """Starts Xvfb on a display of its choosing; (process, ":N") or None."""
    if shutil.which("Xvfb") is None:
        return None
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        import select
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        process.kill()
        process.wait()
        return None
    return process, ":" + number.strip().decode()


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-3].strip(), file=sys.stderr)
        return 2
    terminal, viewer, memory_session, out = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4]
    missing = [tool for tool in (terminal, "xdotool", "xwd") if shutil.which(tool) is None]
    if missing:
        print("skipped: %s not installed (./run test installs them)" % ", ".join(missing))
        return SKIPPED
    xvfb = start_xvfb()
    if xvfb is None:
        print("skipped: Xvfb could not start")
        return SKIPPED
    os.makedirs(out, exist_ok=True)
    failures = 0
    try:
        cases = [(size, mode) for size in SIZES for mode in MODES[terminal]]
        cases.append((LARGEST, "stock"))
        if terminal == "xterm":
            for multiplexer in MULTIPLEXERS:
                if shutil.which(multiplexer) is None:
                    print("skipped: %s under %s: not installed" % (terminal, multiplexer))
                else:
                    cases.append(((80, 25), multiplexer))
        for (columns, rows), mode in cases:
            case = "%s at %dx%d, %s" % (terminal, columns, rows, mode)
            # A terminal that cannot reach the display says nothing of the
            # viewer: on a machine shared with other X sessions the server
            # may have gone, so such a case gets one more try on a new one.
            for attempt in (1, 2):
                if xvfb[0].poll() is not None:
                    xvfb = start_xvfb()
                    if xvfb is None:
                        print("skipped: Xvfb could not start again")
                        return SKIPPED
                session = None
                try:
                    session = new_session(xvfb[1], terminal, columns, rows, mode, viewer, memory_session,
                                          out)
                    run_case(session)
                    print("ok: %s" % case)
                    break
                except (Failure, subprocess.SubprocessError) as failure:
                    if attempt == 1 and "can't open display" in str(failure).lower():
                        print("retried: %s: %s" % (case, failure))
                        xvfb[0].terminate()
                        xvfb[0].wait()
                        continue
                    failures += 1
                    print("FAILED: %s: %s" % (case, failure))
                    if session is not None:
                        for path in session.keep_shots():
                            print("  kept %s" % path)
                    break
                finally:
                    if session is not None:
                        session.close()
        if terminal == "xterm" and shutil.which("tmux") is None:
            print("skipped: xterm running tmux: tmux not installed (./run test installs it)")
        elif terminal == "xterm":
            failures += run_tmux_case(xvfb[1], viewer, memory_session, out)
    finally:
        xvfb[0].terminate()
        xvfb[0].wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
