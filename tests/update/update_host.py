# A loopback update host for the self-update tests: serves the files of one folder on 127.0.0.1,
# on the port given after the folder or else one of the system's choosing, printed as its first line.
#
#   /NAME                the file, with Content-Length
#   /nolength/NAME       the file without Content-Length (the body ends when the connection closes)
#   /stall/NAME          the headers and the first half of the file, then silence
#   /error/NAME          status 500
#   /chunked/NAME        the file in chunks (HTTP/1.1), without Content-Length
#   /chunkedlength/NAME  the file in chunks and also a Content-Length of half its size
#   /long/NAME           the file again and again up to 16 MiB, without Content-Length
# Every request path is appended to requests.log in the folder.

import http.server
import os
import sys
import time

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def chunked(self, body, length=None):
        # Written by hand: the server class speaks HTTP/1.0, which has no chunks.
        head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
        if length is not None:
            head += "Content-Length: %d\r\n" % length
        self.wfile.write((head + "Connection: close\r\n\r\n").encode())
        for at in range(0, len(body), 65536):
            piece = body[at : at + 65536]
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    def do_GET(self):
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        parts = self.path.strip("/").split("/")
        mode = parts[0] if len(parts) > 1 else "plain"
        name = parts[-1]
        if mode == "error":
            self.send_error(500, "broken on purpose")
            return
        path = os.path.join(ROOT, name)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        if mode == "chunked":
            self.chunked(body)
            return
        if mode == "chunkedlength":
            self.chunked(body, len(body) // 2)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode not in ("nolength", "long"):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "stall":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(600)
            return
        if mode == "long":
            try:
                for _ in range(16 * 1024 * 1024 // max(len(body), 1)):
                    self.wfile.write(body)
            except OSError:
                pass  # the client stopped reading
            return
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) > 2 else 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
