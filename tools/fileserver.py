#!/usr/bin/env python3
"""Loopback file server for the installer's tests and demo (standard library only).

Serves a folder on 127.0.0.1; prints the port on its first line (and writes it to --port-file).
Keeps a request log and applies per-path fault rules. Control endpoints under /__control/:
  POST /__control/reset               forget rules, log and listeners' extra state
  PUT  /__control/files/<path>        store the body as a served file
  POST /__control/rules/<path>        JSON rule for <path> (without query), see Rule below
  GET  /__certs/<name>                 a file of the --certs folder (the test CA's CRL)
  GET  /__control/log                 lines "time<TAB>user agent<TAB>path"
  GET  /__control/caching             lines "path<TAB>Cache-Control<TAB>Pragma" as requested
  POST /__control/listen              {"tls": "trusted"|"othername"|"selfsigned"} or {} ->
                                      port of one more listener with the same root and rules
Rule keys (all optional): status (answer with it), fail (apply the rule only to the first N
requests, then serve normally), truncate (send only N body bytes of a full Content-Length, then
close), reset (send N body bytes, then reset the connection), delay (seconds before answering),
rate (send the body at about N bytes per second),
empty (200 with an empty body), extra (declare N more bytes than the body has, then close),
nolength (no Content-Length; the body ends when the connection closes), redirect (Location for
a 301), body (serve this text instead of the file), stall (send the headers and N body bytes,
then nothing for a minute), trickle (one body byte every N seconds), chunked (a chunked body;
"cut" sends the first half and closes without the final chunk), endless (a chunked body that never ends).
"""
import argparse
import json
import os
import shutil
import socket
import ssl
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

lock = threading.Lock()
state = {"rules": {}, "counts": {}, "log": [], "caching": []}
options = None
servers = []


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, status, data=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    # ---- control -------------------------------------------------------------------------
    def control(self, method):
        path = unquote(urlsplit(self.path).path)[len("/__control/"):]
        data = self.body()
        if path == "reset":
            with lock:
                state["rules"].clear()
                state["counts"].clear()
                state["log"].clear()
                state["caching"].clear()
            for name in os.listdir(options.root):
                full = os.path.join(options.root, name)
                if os.path.isdir(full):
                    shutil.rmtree(full)
                else:
                    os.remove(full)
            return self.answer(200)
        if path.startswith("files/") and method == "PUT":
            target = os.path.join(options.root, path[len("files/"):])
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
            return self.answer(200)
        if path.startswith("rules/") and method == "POST":
            with lock:
                state["rules"]["/" + path[len("rules/"):]] = json.loads(data or b"{}")
                state["counts"].pop("/" + path[len("rules/"):], None)
            return self.answer(200)
        if path == "caching":
            with lock:
                text = "".join("%s\t%s\t%s\n" % e for e in state["caching"])
            return self.answer(200, text.encode())
        if path == "log":
            with lock:
                text = "".join("%.3f\t%s\t%s\n" % e for e in state["log"])
            return self.answer(200, text.encode())
        if path == "listen" and method == "POST":
            port = start_listener(json.loads(data or b"{}").get("tls"))
            return self.answer(200, str(port).encode())
        return self.answer(404)

    def do_PUT(self):
        if self.path.startswith("/__control/"):
            return self.control("PUT")
        self.answer(405)

    def do_POST(self):
        if self.path.startswith("/__control/"):
            return self.control("POST")
        self.answer(405)

    # ---- files ---------------------------------------------------------------------------
    def do_GET(self):
        if self.path.startswith("/__control/"):
            return self.control("GET")
        path = unquote(urlsplit(self.path).path)
        if path.startswith("/__certs/") and options.certs:
            name = os.path.basename(path)
            with open(os.path.join(options.certs, name), "rb") as f:
                return self.answer(200, f.read())
        with lock:
            state["log"].append((time.time(), self.headers.get("User-Agent", ""), self.path))
            state["caching"].append((self.path, self.headers.get("Cache-Control", ""),
                                     self.headers.get("Pragma", "")))
            rule = state["rules"].get(path)
            if rule is not None:
                count = state["counts"].get(path, 0) + 1
                state["counts"][path] = count
                if "fail" in rule and count > rule["fail"]:
                    rule = None
        if rule and "delay" in rule:
            time.sleep(rule["delay"])
        data = None
        if rule and "body" in rule:
            data = rule["body"].encode()
        else:
            full = os.path.normpath(os.path.join(options.root, path.lstrip("/")))
            if full.startswith(os.path.abspath(options.root)) and os.path.isfile(full):
                with open(full, "rb") as f:
                    data = f.read()
        if rule and "redirect" in rule:
            return self.answer(301, b"", [("Location", rule["redirect"])])
        if rule and "status" in rule:
            return self.answer(rule["status"], b"error %d" % rule["status"])
        if data is None:
            return self.answer(404, b"not found")
        if rule and rule.get("empty"):
            return self.answer(200, b"")
        if rule and "truncate" in rule:
            return self.cut(data, len(data), rule["truncate"], reset=False)
        if rule and "reset" in rule:
            return self.cut(data, len(data), rule["reset"], reset=True)
        if rule and "extra" in rule:
            return self.cut(data, len(data) + rule["extra"], len(data), reset=False)
        if rule and "rate" in rule:
            return self.trickle(data, rule["rate"])
        if rule and "stall" in rule:
            return self.stall(data, rule["stall"])
        if rule and "trickle" in rule:
            return self.trickle_bytes(data, rule["trickle"])
        if rule and rule.get("endless"):
            return self.chunked(None, cut=False)
        if rule and "chunked" in rule:
            return self.chunked(data, cut=rule["chunked"] == "cut")
        if rule and rule.get("nolength"):
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True
            return
        self.answer(200, data)

    def trickle(self, data, rate):
        """The whole body at about rate bytes per second, in 4 KiB pieces: a slow network."""
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        for start in range(0, len(data), 4096):
            self.wfile.write(data[start:start + 4096])
            self.wfile.flush()
            time.sleep(4096 / rate)

    def stall(self, data, sent):
        """Headers and the first bytes of a full Content-Length, then silence: a hung server."""
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:sent])
        self.wfile.flush()
        time.sleep(60)
        self.close_connection = True

    def trickle_bytes(self, data, seconds):
        """One byte every few seconds: beats any per-read timeout."""
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(seconds)
        except OSError:
            pass
        self.close_connection = True

    def chunked(self, data, cut):
        """A chunked body in 1000-byte chunks; data None: chunks of zeros without end."""
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            if data is None:
                piece = b"\0" * 65536
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            if cut:
                data = data[:len(data) // 2]
            for start in range(0, len(data), 1000):
                part = data[start:start + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            if not cut:
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            pass
        self.close_connection = cut or data is None

    def cut(self, data, declared, sent, reset):
        self.send_response(200)
        self.send_header("Content-Length", str(declared))
        self.end_headers()
        self.wfile.write(data[:sent])
        self.wfile.flush()
        if reset:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
        self.close_connection = True


def start_listener(tls=None, port=0):
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(options.certs, tls + ".pem"),
                                os.path.join(options.certs, tls + ".key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    servers.append(server)
    return server.server_address[1]


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--certs", default="")
    parser.add_argument("--rules", help="JSON file: {path: rule}")
    parser.add_argument("--tls", help="serve the main listener with this certificate name")
    options = parser.parse_args()
    options.root = os.path.abspath(options.root)
    if options.rules:
        with open(options.rules) as f:
            state["rules"].update(json.load(f))
    port = start_listener(options.tls, options.port)
    print(port, flush=True)
    if options.port_file:
        with open(options.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.replace(options.port_file + ".tmp", options.port_file)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
