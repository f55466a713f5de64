#!/usr/bin/python3
"""A cloud-share server for the tests, on loopback only.

    share_server.py TOKEN MAX_BYTES [PORT]

Prints "PORT <n>" once it listens (on PORT, or on a free port). It keeps blobs in memory and speaks the four endpoints of the
share API (upload, code lookup, blob, ping). POST /_control with a JSON object sets the fault for
the requests that follow ({"fault": name, ...}; {"fault": null} clears it); GET /_control/requests
lists every request seen so far (path and headers), so a test can tell what reached the server.

Faults: error_json (status 500 with an "error" string), error_plain (status 503 with a text
body), not_json (200 with a body that is not JSON), stall (answer nothing for "seconds"),
cut_mid_record (blob body stops in the middle of a record, Content-Length promising all of it),
length_at_record (blob served up to the end of data record "record" only, Content-Length saying
so), append (a copy of the last record appended, Content-Length counting it), wrong_key (code
lookups answer another key), chunked (blob without Content-Length), bad_magic (blob whose first
byte is changed), no_id (upload answers without an id), expired (upload answers an expiry in the
past, and no code), overclaim (blob served up to its first data record under a Content-Length of
"length", then closed), stall_in_body (the blob's first "bytes", then nothing for "seconds").
"""

import json
import os
import random
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TOKEN = sys.argv[1]
MAX_BYTES = int(sys.argv[2])
TTL = 24 * 3600

lock = threading.Lock()
blobs = {}  # id -> bytes
codes = {}  # code -> (id, key)
requests = []
fault = {}


def record_ends(blob):
    """Offsets just after each record (metadata first)."""
    ends, pos = [], 5
    while pos + 4 <= len(blob):
        length = int.from_bytes(blob[pos:pos + 4], "big")
        pos += 4 + length
        ends.append(pos)
    return ends


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json", length=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def seen(self):
        with lock:
            requests.append({"method": self.command, "path": self.path,
                             "headers": [[k, v] for k, v in self.headers.items()]})
            return dict(fault)

    def common_fault(self, f):
        name = f.get("fault")
        if name == "error_json":
            self.answer(500, {"error": f.get("message", "Máy chủ bận, thử lại sau")})
        elif name == "error_plain":
            self.answer(503, "Service Unavailable", "text/plain")
        elif name == "not_json":
            self.answer(200, "<html>hello</html>", "text/html")
        elif name == "stall":
            time.sleep(f.get("seconds", 30))
            self.close_connection = True
        else:
            return False
        return True

    def do_POST(self):
        if self.path == "/_control":
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                fault.clear()
                value = json.loads(body or b"{}")
                if value.get("fault"):
                    fault.update(value)
            self.answer(200, {"ok": True})
            return
        f = self.seen()
        if self.path != "/api/upload":
            self.answer(404, {"error": "Không có trang này"})
            return
        if "chunked" in self.headers.get("Transfer-Encoding", ""):
            self.answer(411, {"error": "Cần Content-Length"})
            return
        length = int(self.headers.get("Content-Length", "-1"))
        if length < 0:
            self.answer(411, {"error": "Cần Content-Length"})
            return
        blob = bytearray()
        while len(blob) < length:
            chunk = self.rfile.read(min(1 << 20, length - len(blob)))
            if not chunk:
                return  # the client gave up mid-body
            blob += chunk
        if self.common_fault(f):
            return
        if self.headers.get("X-Orvi-Token") != TOKEN:
            self.answer(401, {"error": "Sai mã truy cập"})
            return
        if length > MAX_BYTES:
            self.answer(413, {"error": "File quá lớn"})
            return
        blob_id = secrets.token_urlsafe(9)
        answer = {"id": blob_id, "expires": time.time() + TTL}
        key = self.headers.get("X-Orvi-Key")
        with lock:
            blobs[blob_id] = bytes(blob)
            if key is not None:
                code = "%06d" % random.randrange(1000000)
                while code in codes:
                    code = "%06d" % random.randrange(1000000)
                codes[code] = (blob_id, key)
                answer["code"] = code
        if f.get("fault") == "no_id":
            answer = {"ok": True}
        elif f.get("fault") == "expired":
            answer = {"id": blob_id, "expires": time.time() - 60}
        self.answer(200, answer)

    def do_GET(self):
        if self.path == "/_control/requests":
            with lock:
                self.answer(200, list(requests))
            return
        f = self.seen()
        if self.common_fault(f):
            return
        name = f.get("fault")
        if self.path == "/api/ping":
            self.answer(200, {"auth": self.headers.get("X-Orvi-Token") == TOKEN, "max_bytes": MAX_BYTES})
        elif self.path.startswith("/api/code/"):
            with lock:
                found = codes.get(self.path[len("/api/code/"):])
            if not found:
                self.answer(404, {"error": "Mã không đúng hoặc đã hết hạn"})
                return
            blob_id, key = found
            if name == "wrong_key":
                key = secrets.token_urlsafe(32)[:43]
            self.answer(200, {"id": blob_id, "key": key})
        elif self.path.startswith("/api/blob/"):
            with lock:
                blob = blobs.get(self.path[len("/api/blob/"):])
            if blob is None:
                self.answer(404, {"error": "Link đã hết hạn"})
                return
            self.send_blob(blob, f)
        else:
            self.answer(404, {"error": "Không có trang này"})

    def send_blob(self, blob, f):
        name = f.get("fault")
        kind = "application/octet-stream"
        ends = record_ends(blob)
        if name == "cut_mid_record":
            # The body stops inside the last record; the connection then closes.
            cut = ends[-1] - 7
            self.answer(200, blob[:cut], kind, length=len(blob))
        elif name == "length_at_record":
            end = ends[f.get("record", 1)]
            self.answer(200, blob[:end], kind)
        elif name == "append":
            last_start = ends[-2] if len(ends) > 1 else 5
            self.answer(200, blob + blob[last_start:], kind)
        elif name == "bad_magic":
            self.answer(200, b"X" + blob[1:], kind)
        elif name == "overclaim":
            # A valid start (magic, metadata and first data record) under a Content-Length of
            # "length" bytes; then the connection closes.
            self.answer(200, blob[:ends[1]], kind, length=f["length"])
            self.close_connection = True
        elif name == "stall_in_body":
            # The first "bytes" of the blob at once, then nothing for "seconds".
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(blob)))
            self.end_headers()
            self.wfile.write(blob[:f["bytes"]])
            self.wfile.flush()
            time.sleep(f["seconds"])
            self.close_connection = True
        elif name == "chunked":
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for at in range(0, len(blob), 65536):
                piece = blob[at:at + 65536]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
        else:
            self.answer(200, blob, kind)


def main():
    port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
