#!/usr/bin/env python3
"""A print server that misbehaves on the requests it is told to: a relay in front of the private
cupsd (see private_cups.sh).

    stall_relay.py LISTEN_SOCKET CUPSD_SOCKET [OPERATION=ANSWER ...]

Every request goes through to cupsd and its answer comes back, except the requests whose IPP
operation is named (as 0xNNNN): of such a request the relay passes nothing on, and it answers as
told, on a connection it then holds until the client closes it:

    hold     nothing at all: whatever the client sends is swallowed
    flood    once the request is in, an answer announced as 10^9 bytes long whose IPP attributes
             come without end, as fast as the client reads them
    dribble  once the request is in, the same answer 14 bytes at a time, one piece every 50 ms
    slow     the request goes through, and cupsd's answer to it comes back 3 s late (a server that
             takes its time over the document); slowN: N seconds late

Without OPERATION=ANSWER the relay holds Send-Document (0x0006): Create-Job makes a job that stays
in the queue, job-incoming with 0 bytes, until the client cancels it (on another connection, which
the relay serves again).

Each line "op 0xNNNN" of LISTEN_SOCKET.log names the operation of a request as it arrived, and
"held", "flood", "dribble" or "slow" follows the one answered so.
"""
import os
import re
import socket
import sys
import threading
import time

SEND_DOCUMENT = 0x0006
SLOW_SECONDS = 3

# The misbehaving answer: a successful IPP response whose operation attributes never end.
ANSWER_HEAD = (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
               b"Content-Length: 1000000000\r\n\r\n"
               b"\x02\x00\x00\x00\x00\x00\x00\x01\x01")
ATTRIBUTE = b"\x44\x00\x04abcd\x00\x04efgh"  # keyword abcd = efgh, 14 bytes


class Requests:
    """Splits what a client sends into HTTP requests and learns each one's IPP operation before
    any of it is passed on. feed() returns the bytes to pass on; nothing of a request the rules
    name, nor of anything after it."""

    def __init__(self, log, rules):
        self.log = log
        self.rules = rules
        self.pending = b""
        self.state = "head"
        self.head = b""
        self.length = 0       # Content-Length of a request that has one
        self.chunked = False
        self.left = 0         # bytes of the body (or of the chunk, with its CR LF) still to pass
        self.swallowing = ""  # the answer due to the request being read, "" while passing on
        self.answer = ""      # the answer due now that the request is in
        self.held = False     # nothing more is read
        self.slow = 0         # cupsd's next answer is held back this many seconds

    def feed(self, data):
        if self.held:
            return b""
        self.pending += data
        out = b""
        while True:
            step = self.step()
            if step is None:
                return out
            if not self.swallowing:
                out += step
            if self.held:
                return b""

    def request_done(self):
        self.state = "head"
        if self.swallowing:
            self.answer, self.held = self.swallowing, True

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
            answer = self.rules.get(operation, "")
            if answer == "hold":
                self.log.write("held\n")
                self.held = True
                self.pending = b""
                return b""
            if answer.startswith("slow"):
                self.log.write("slow\n")
                self.slow = int(answer[4:] or SLOW_SECONDS)
            elif answer:
                self.log.write(answer + "\n")
                self.swallowing = answer
            if self.chunked:
                self.state, self.left = "chunk-size", 0
            else:
                self.state, self.left = "fixed", self.length
            return self.head
        if self.state == "fixed":
            piece, self.pending = self.pending[: self.left], self.pending[self.left:]
            self.left -= len(piece)
            if self.left == 0:
                self.request_done()
                return piece
            return piece if piece else None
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
                self.request_done()
            return piece
        raise AssertionError(self.state)


def misbehave(client, answer):
    """The endless answer, until the client goes away."""
    try:
        if answer == "flood":
            client.sendall(ANSWER_HEAD)
            endless = ATTRIBUTE * 1000
            while True:
                client.sendall(endless)
        stream = ANSWER_HEAD + ATTRIBUTE * 8
        at = 0
        while True:
            if at + 14 > len(stream):
                stream, at = stream[at:] + ATTRIBUTE * 8, 0
            client.sendall(stream[at: at + 14])
            at += 14
            time.sleep(0.05)
    except OSError:
        pass


def answers(upstream, client, requests):
    """cupsd's answers to the client, until either side closes (or the request is held)."""
    try:
        while True:
            data = upstream.recv(65536)
            if not data or requests.held:
                break
            if requests.slow:
                time.sleep(requests.slow)
                requests.slow = 0
            client.sendall(data)
    except OSError:
        pass
    if not requests.held:
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def serve(client, cupsd, log, rules):
    upstream = socket.socket(socket.AF_UNIX)
    try:
        upstream.connect(cupsd)
    except OSError:
        client.close()
        return
    requests = Requests(log, rules)
    threading.Thread(target=answers, args=(upstream, client, requests), daemon=True).start()
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            out = requests.feed(data)
            if requests.held:
                upstream.close()  # cupsd hears no more of this connection; a job stays
                if requests.answer:
                    threading.Thread(target=misbehave, args=(client, requests.answer),
                                     daemon=True).start()
                    requests.answer = ""
            elif out:
                upstream.sendall(out)
    except OSError:
        pass
    upstream.close()
    client.close()


def main():
    listen, cupsd = sys.argv[1], sys.argv[2]
    rules = {}
    for rule in sys.argv[3:] or ["%#06x=hold" % SEND_DOCUMENT]:
        operation, _, answer = rule.partition("=")
        if answer not in ("hold", "flood", "dribble") and not re.fullmatch(r"slow[0-9]*", answer):
            sys.exit("stall_relay.py: unknown answer in " + rule)
        rules[int(operation, 16)] = answer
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
        threading.Thread(target=serve, args=(client, cupsd, log, rules), daemon=True).start()


if __name__ == "__main__":
    main()
