#!/usr/bin/env python3
"""Stands between one Wayland client and a compositor, passing every message
(and the file descriptors sent with them) unchanged both ways, and asks the
client's top-level window to close as the compositor would when its close
box is clicked: once the client's WAYLAND_DEBUG log shows the window titled
TITLE, an xdg_toplevel.close event goes to it between two of the
compositor's messages. A headless compositor has no input to click with.

Usage: wayland_close_proxy.py LISTEN_PATH COMPOSITOR_PATH CLIENT_LOG TITLE
Ends once the window was asked to close and every client has hung up.
"""
import array
import os
import re
import selectors
import socket
import struct
import sys
import time

listen_path, compositor_path, client_log, title = sys.argv[1:5]
MAX_FDS = 28  # libwayland's own limit per message
XDG_TOPLEVEL_CLOSE = 1  # event opcode
# How long after the title the window is given to be mapped first.
SETTLE = 1.0


def receive(sock):
    fds = array.array("i")
    data, ancillary, _, _ = sock.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * fds.itemsize))
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(payload[: len(payload) - len(payload) % fds.itemsize])
    return data, list(fds)


def send(sock, data, fds):
    ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
    sock.sendmsg([data], ancillary)
    for fd in fds:
        os.close(fd)


def toplevel_titled():
    """The object id of the client's top-level window titled TITLE, if any."""
    try:
        with open(client_log, errors="replace") as log:
            text = log.read()
    except FileNotFoundError:
        return None
    wanted = re.escape('.set_title("%s")' % title)
    found = re.search(r"-> xdg_toplevel@(\d+)" + wanted, text)
    return int(found.group(1)) if found else None


class Pair:
    """One client connection and its own connection to the compositor."""

    def __init__(self, client):
        self.client = client
        self.compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.compositor.connect(compositor_path)
        # The compositor's bytes are passed on message by message, so that
        # the close event lands between two of them.
        self.pending = b""
        self.pending_fds = []  # a stream carries descriptors only along with bytes

    def from_compositor(self, data, fds):
        self.pending += data
        self.pending_fds += fds
        whole = 0
        while len(self.pending) - whole >= 8:
            size = struct.unpack_from("=I", self.pending, whole + 4)[0] >> 16
            if size < 8 or len(self.pending) - whole < size:
                break
            whole += size
        if whole:
            send(self.client, self.pending[:whole], self.pending_fds)
            self.pending = self.pending[whole:]
            self.pending_fds = []

    def close(self):
        self.client.close()
        self.compositor.close()


server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(listen_path)
server.listen(4)
selector = selectors.DefaultSelector()
selector.register(server, selectors.EVENT_READ)
# The program may connect more than once (a probe first); the window is
# the latest connection's.
pairs = []
titled_at = None
toplevel = None
closed = False
while True:
    for key, _ in selector.select(timeout=0.1):
        if key.fileobj is server:
            pair = Pair(server.accept()[0])
            pairs.append(pair)
            selector.register(pair.client, selectors.EVENT_READ, (pair, True))
            selector.register(pair.compositor, selectors.EVENT_READ, (pair, False))
            continue
        pair, from_client = key.data
        data, fds = receive(key.fileobj)
        if not data and not fds:
            selector.unregister(pair.client)
            selector.unregister(pair.compositor)
            pair.close()
            pairs.remove(pair)
            if closed and not pairs:
                sys.exit(0)
        elif from_client:
            send(pair.compositor, data, fds)
        else:
            pair.from_compositor(data, fds)
    if closed or not pairs:
        continue
    if toplevel is None:
        toplevel = toplevel_titled()
        titled_at = time.monotonic() if toplevel is not None else None
    elif not pairs[-1].pending and time.monotonic() - titled_at >= SETTLE:
        send(pairs[-1].client, struct.pack("=II", toplevel, (8 << 16) | XDG_TOPLEVEL_CLOSE), [])
        closed = True
