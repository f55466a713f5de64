# A loopback update host for the self-update tests: serves the files of one folder on 127.0.0.1,
# on the port given after the folder or else one of the system's choosing, printed as its first line.
#
#   /NAME            the file, with Content-Length
#   /nolength/NAME   the file without Content-Length (the body ends when the connection closes)
#   /stall/NAME      the headers and the first half of the file, then silence
#   /error/NAME      status 500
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
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "stall":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(600)
            return
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) > 2 else 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
