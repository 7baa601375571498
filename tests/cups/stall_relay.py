#!/usr/bin/env python3
"""A print server that accepts a job and then never answers for its document: a relay in front of
the private cupsd (see private_cups.sh).

    stall_relay.py LISTEN_SOCKET CUPSD_SOCKET

Every request goes through to cupsd and its answer comes back, except a Send-Document request:
of that the relay passes nothing on and answers nothing, and it swallows whatever the client sends
after it on that connection, which it holds open until the client closes it. So Create-Job makes
a job that stays in the queue, job-incoming with 0 bytes, until the client cancels it (on another
connection, which the relay serves again).

Each line "op 0xNNNN" of LISTEN_SOCKET.log names the operation of a request as it arrived, and
"held" follows the one held.
"""
import os
import socket
import sys
import threading

SEND_DOCUMENT = 0x0006


class Requests:
    """Splits what a client sends into HTTP requests and learns each one's IPP operation before
    any of it is passed on. feed() returns the bytes to pass on; after a Send-Document nothing."""

    def __init__(self, log):
        self.log = log
        self.pending = b""
        self.state = "head"
        self.head = b""
        self.length = 0       # Content-Length of a request that has one
        self.chunked = False
        self.left = 0         # bytes of the body (or of the chunk, with its CR LF) still to pass
        self.held = False

    def feed(self, data):
        if self.held:
            return b""
        self.pending += data
        out = b""
        while True:
            step = self.step()
            if step is None:
                return out
            out += step
            if self.held:
                return b""

    def step(self):
        """One piece to pass on, b"" when the state changed without one, None when more is needed."""
        if self.state == "head":
            end = self.pending.find(b"\r\n\r\n")
            if end < 0:
                return None
            self.head, self.pending = self.pending[: end + 4], self.pending[end + 4:]
            fields = {}
            for line in self.head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                fields[name.strip().lower()] = value.strip().lower()
            self.chunked = fields.get(b"transfer-encoding") == b"chunked"
            self.length = int(fields.get(b"content-length", b"0") or 0)
            if not self.chunked and self.length == 0:
                return self.head
            self.state = "operation"
            return b""
        if self.state == "operation":
            # The operation is in bytes 2-3 of the IPP message, the start of the body.
            body = self.pending
            if self.chunked:
                line_end = body.find(b"\r\n")
                if line_end < 0:
                    return None
                body = body[line_end + 2:]
            if len(body) < 4:
                return None
            operation = int.from_bytes(body[2:4], "big")
            self.log.write("op %#06x\n" % operation)
            if operation == SEND_DOCUMENT:
                self.log.write("held\n")
                self.held = True
                self.pending = b""
                return b""
            if self.chunked:
                self.state, self.left = "chunk-size", 0
            else:
                self.state, self.left = "fixed", self.length
            return self.head
        if self.state == "fixed":
            piece, self.pending = self.pending[: self.left], self.pending[self.left:]
            self.left -= len(piece)
            if self.left == 0:
                self.state = "head"
            return piece if piece or self.state == "head" else None
        if self.state == "chunk-size":
            line_end = self.pending.find(b"\r\n")
            if line_end < 0:
                return None
            size = int(self.pending[:line_end].split(b";")[0], 16)
            piece, self.pending = self.pending[: line_end + 2], self.pending[line_end + 2:]
            if size == 0:
                self.state, self.left = "trailer", 0
            else:
                self.state, self.left = "chunk", size + 2  # the data and its CR LF
            return piece
        if self.state == "chunk":
            piece, self.pending = self.pending[: self.left], self.pending[self.left:]
            self.left -= len(piece)
            if self.left == 0:
                self.state = "chunk-size"
            return piece if piece else None
        if self.state == "trailer":
            line_end = self.pending.find(b"\r\n")
            if line_end < 0:
                return None
            piece, self.pending = self.pending[: line_end + 2], self.pending[line_end + 2:]
            if line_end == 0:
                self.state = "head"
            return piece
        raise AssertionError(self.state)


def answers(upstream, client, requests):
    """cupsd's answers to the client, until either side closes (or the request is held)."""
    try:
        while True:
            data = upstream.recv(65536)
            if not data or requests.held:
                break
            client.sendall(data)
    except OSError:
        pass
    if not requests.held:
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def serve(client, cupsd, log):
    upstream = socket.socket(socket.AF_UNIX)
    try:
        upstream.connect(cupsd)
    except OSError:
        client.close()
        return
    requests = Requests(log)
    threading.Thread(target=answers, args=(upstream, client, requests), daemon=True).start()
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            out = requests.feed(data)
            if requests.held:
                upstream.close()  # cupsd hears no more of this connection; the job stays
            elif out:
                upstream.sendall(out)
    except OSError:
        pass
    upstream.close()
    client.close()


def main():
    listen, cupsd = sys.argv[1], sys.argv[2]
    try:
        os.unlink(listen)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX)
    server.bind(listen)
    server.listen(16)
    log = open(listen + ".log", "a", buffering=1)
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client, cupsd, log), daemon=True).start()


if __name__ == "__main__":
    main()
