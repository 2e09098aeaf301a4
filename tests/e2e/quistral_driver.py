"""A small LAN in namespaces and a driver that uses Quistral's dialog the way a person does."""

import os
import time

import harness as h

# The dialog's size in dialog units; control positions below are in the same units.
DIALOG_DLU = (258, 188)
BY_HOSTNAME_DLU = (19 + 10, 68 + 5)
BY_IP_DLU = (19 + 8, 91 + 5)
# Centres of the MAC, host and IP result edits.
RESULT_FIELDS_DLU = [(71 + 60, 127 + 7), (71 + 60, 144 + 7), (71 + 60, 161 + 7)]
# A spot of the client area outside every control (right of the note, above "Find Now!").
EMPTY_SPOT_DLU = (226, 30)

NOTE_INITIAL = ("Note: \n     -Remote machine must be ON while trying to find it's MAC         address!\n"
                "     -ARP must NOT be disabled.")
NOTE_SEARCHING = "Searching, Please wait..."
NOTE_FAILED = "Sorry!,No matches found.\nPlease check your input information and try again."
NOTE_FOUND = "Congratulations! I found something :)"
NOTE_NO_MAC = "No MAC address found.\nThe host has not talked to this machine lately, or it is behind a router."
NOTE_OWN_ADDRESS = ("No MAC address: 127.0.0.1 is this machine itself.\n"
                    "Nembrin lists the MAC addresses of this machine's adapters.")
REFUSAL_PREFIX = "Can't return local MAC address! Use 'Nembrin' from '"
REFUSAL_SUFFIX = "' instead."

# A dialog shows up as a dialog, or as a filler when its window is a plain QWidget.
TOP_LEVEL_ROLES = ("dialog", "filler", "frame", "window", "alert", "alert message")

CLIENT_MAC = "02:1a:0b:00:00:01"
PEER_MAC = "02:1a:0b:00:00:02"


class Lan:
    """The client namespace with one link to a peer namespace, a hosts file and neighbour rows."""

    def __init__(self, stack, tag, neighbours, hosts):
        self.client = h.Netns(stack, f"{tag}c")
        self.peers = h.Netns(stack, f"{tag}p")
        self.client.veth("lan0", CLIENT_MAC, self.peers, "lan0p", PEER_MAC)
        self.client.ip("addr", "add", "192.0.2.1/24", "dev", "lan0")
        for address, mac, state in neighbours:
            args = ["neigh", "add", address]
            if mac:
                args += ["lladdr", mac]
            self.client.ip(*args, "nud", state, "dev", "lan0")
        self.client.hosts(hosts)


class Quistral:
    """One running Quistral: its main window, its keys and clicks, and what it shows."""

    def __init__(self, stack, display, lan, path, workdir, a11y):
        self.stack, self.display, self.a11y = stack, display, a11y
        self.program = h.Program(stack, display, lan.client, path, workdir, extra_env=a11y.program_env)
        self.window = self.program.window("Quistral")
        x, y, w, hgt = display.geometry(self.window)
        self.size = (w, hgt)
        self.boxes_seen = []

    def at(self, dlu):
        """Pixel position, relative to the window, of a point given in dialog units."""
        return (round(dlu[0] * self.size[0] / DIALOG_DLU[0]), round(dlu[1] * self.size[1] / DIALOG_DLU[1]))

    def click(self, dlu, button=1):
        x, y = self.at(dlu)
        self.display.focus(self.window)
        self.display.click(self.window, x, y, button)
        time.sleep(0.1)

    def tree(self):
        return self.a11y.tree(self.program.pid)

    def dialog_node(self, caption="Quistral"):
        nodes = [n for n in h.walk(self.tree()) if n["role"] in TOP_LEVEL_ROLES and n["name"] == caption]
        h.check(nodes, f"no accessible window {caption!r}:\n{h.dump(self.tree())}")
        return nodes[0]

    def note(self):
        labels = h.find_nodes(self.dialog_node(), role="label")
        h.check(labels, "the dialog shows no static text")
        return labels[0]["name"]

    def edits(self):
        """Texts of the dialog's edit controls, in template order."""
        return [n["text"] for n in h.find_nodes(self.dialog_node(), role="text")]

    def message_box(self, timeout=10):
        """Waits for a box captioned "quistral"; returns (window, text shown in it)."""
        box = self.program.window("quistral", timeout)
        texts = []
        for n in h.walk(self.tree()):
            if n["role"] in TOP_LEVEL_ROLES and n["name"] == "quistral":
                texts = [c["name"] for c in h.find_nodes(n, role="label") if c["name"]]
        return box, texts

    def close_box(self, box):
        self.display.keys(box, "Return")
        h.wait_until(lambda: box not in self.program.visible_windows(), 5, "the message box to close")

    def find_by_name(self, name):
        self.click(BY_HOSTNAME_DLU)
        self.display.keys(self.window, "ctrl+a")
        self.display.type(self.window, name)
        self.display.keys(self.window, "Return")

    def find_by_ip(self, address):
        self.click(BY_IP_DLU)
        self.display.type(self.window, address)
        self.display.keys(self.window, "Return")

    def outcome(self, before, timeout=10):
        """Waits until the Find ends: ("box", window, texts) when a message box comes up, else
        ("results", (MAC, host, IP)) once the result fields differ from `before`."""
        def ended():
            if self.program.display.windows(self.program.pid, "quistral"):
                return ("box",)
            now = tuple(self.edits()[-3:])
            return ("results", now) if now != tuple(before) else None
        result = h.wait_until(ended, timeout, "the Find to end")
        if result[0] == "box":
            box, texts = self.message_box()
            return ("box", box, texts)
        return result

    def results(self):
        return tuple(self.edits()[-3:])

    def copy_results(self, by="tab"):
        """Copies the three result fields as a person does: (MAC, host, IP).

        by="tab" tabs from the input control to the MAC field and on; by="click" clicks each field.
        A field that copies nothing (empty) leaves the marker on the clipboard and reads as "".
        """
        marker = f"<nothing copied {time.monotonic()}>"
        if by == "tab":
            self.display.keys(self.window, "Tab", "Tab")
        values = []
        for i, field in enumerate(RESULT_FIELDS_DLU):
            self.display.set_clipboard(self.stack, marker)
            if by == "click":
                self.click(field)
            self.display.keys(self.window, "ctrl+a", "ctrl+c")
            try:
                copied = h.wait_until(lambda: self._changed_clipboard(marker), 1.0, "a copy")
            except h.Failure:
                copied = ""
            values.append(copied)
            if by == "tab" and i < 2:
                self.display.keys(self.window, "Tab")
        return tuple(values)

    def _changed_clipboard(self, marker):
        value = self.display.clipboard()
        return value if value is not None and value != marker else None

    def close(self, label):
        """Escape ends the dialog and the program, with status 0."""
        self.display.keys(self.window, "Escape")
        h.check_equal(self.program.wait_exit(10), 0, f"{label}: exit status after Escape")

    def screenshot(self, workdir, name, window=None):
        path = os.path.join(workdir, name)
        self.display.screenshot(path, window or self.window)
        return path
