#!/usr/bin/env python3
"""A minimal debug-server client: one connection per request line.

    debug_client.py PORT LINE...

For each LINE it connects to 127.0.0.1:PORT, sends the line and a line feed,
reads until the server closes the connection and prints one JSON array per
request: the reply lines parsed as JSON (empty lines skipped). Exits 1 when a
reply line is not JSON.
"""
import json
import socket
import sys


def request(port, line, timeout=40.0):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(line.encode("utf-8") + b"\n")
        chunks = []
        while True:
            data = s.recv(65536)
            if not data:
                break
            chunks.append(data)
    text = b"".join(chunks).decode("utf-8")
    return [json.loads(l) for l in text.split("\n") if l.strip()]


def main():
    port = int(sys.argv[1])
    status = 0
    for line in sys.argv[2:]:
        try:
            print(json.dumps(request(port, line)), flush=True)
        except (ValueError, OSError) as e:
            print(json.dumps({"client_error": str(e)}), flush=True)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
