"""qxtex serve under hostile clients, on loopback: seven at once (four pages
drawing 2048 x 2048 previews of 15 layers, two picture bombs, one recipe of
20 000 layers) while a valid client edits a small preview; then a hundred
slow sockets. Prints the valid client's latencies and the server's peak
memory against its budget.

    bench/serve_hostile.py QXTEX [SECONDS]
"""

import json
import os
import socket
import struct
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "tools", "serve"))
from editor_server import EditorServer  # noqa: E402

BUDGET = 1 << 30  # what the README says the server keeps within


def peak(server):
    with open("/proc/%d/status" % server.process.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) << 10
    return 0


def bomb_png():
    ihdr = struct.pack(">IIBBBBB", 32767, 32767, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr
            + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr)) + b"\0" * 4096)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def main():
    qxtex = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    server = EditorServer(qxtex)
    with open(os.path.join(server.folder, "bomb.png"), "wb") as f:
        f.write(bomb_png())
    stop = threading.Event()
    hostile_requests = [0]

    def page(n):
        recipe = {"layers": [{"kind": "Clouds"} for _ in range(15)]}
        edit = 0
        while not stop.is_set():
            edit += 1
            recipe["layers"][0]["Turbulence"] = (edit % 10) / 10
            server.request("POST", "/api/draw", {"session": "big-%d" % n, "edit": edit,
                                                 "recipe": recipe, "width": 2048,
                                                 "height": 2048})
            hostile_requests[0] += 1

    def bomb(n):
        image = {"layers": [{"kind": "Image Map", "Picture File": "bomb.png"}]}
        while not stop.is_set():
            server.request("POST", "/api/upload?file=b%d.png" % n, bomb_png(),
                           headers={"Content-Type": "image/png"})
            server.request("POST", "/api/draw", {"session": "bomb-%d" % n, "edit": 1,
                                                 "recipe": image, "width": 512, "height": 512})
            hostile_requests[0] += 2

    def layers():
        recipe = {"layers": [{"kind": "Marble"} for _ in range(20000)]}
        while not stop.is_set():
            server.request("POST", "/api/draw", {"session": "many", "edit": 1, "recipe": recipe,
                                                 "width": 64, "height": 64})
            hostile_requests[0] += 1

    threads = [threading.Thread(target=page, args=(n,)) for n in range(4)]
    threads += [threading.Thread(target=bomb, args=(n,)) for n in range(2)]
    threads += [threading.Thread(target=layers)]
    for t in threads:
        t.start()
    time.sleep(1)
    latencies = []
    marble = json.loads(os.popen(qxtex + " info --json preset:marble").read())
    end = time.monotonic() + seconds
    edit = 0
    while time.monotonic() < end:
        edit += 1
        marble["layers"][0]["Turbulence"] = (edit % 10) / 10
        start = time.monotonic()
        status, _, _ = server.request("POST", "/api/draw", {
            "session": "valid", "edit": edit, "recipe": marble, "width": 128, "height": 128,
            "step": 1})
        latencies.append(time.monotonic() - start)
        start = time.monotonic()
        server.request("GET", "/api/files")
        latencies.append(time.monotonic() - start)
        time.sleep(0.05)
    stop.set()
    for t in threads:
        t.join()
    hostile_peak = peak(server)

    slow = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(100)]
    slow_latencies = []
    for round in range(20):
        for s in slow:
            try:
                s.sendall(b"G" if round == 0 else b"E")
            except OSError:
                pass
        start = time.monotonic()
        server.request("GET", "/api/files")
        slow_latencies.append(time.monotonic() - start)
        time.sleep(0.1)
    for s in slow:
        s.close()
    server.close()

    p99 = percentile(latencies, 0.99)
    print("hostile clients: %d requests; valid client: %d requests, median %.3f s, "
          "p99 %.3f s (bound 0.5 s: %s)" % (hostile_requests[0], len(latencies),
                                              percentile(latencies, 0.5), p99,
                                              "held" if p99 <= 0.5 else "MISSED"))
    print("server peak memory %.0f MiB of a %d MiB budget (%.2f of it: %s)"
          % (hostile_peak / 2**20, BUDGET >> 20, hostile_peak / BUDGET,
             "held" if hostile_peak <= BUDGET else "MISSED"))
    worst = max(slow_latencies)
    print("100 slow sockets: valid request worst %.3f s (bound 1 s: %s)"
          % (worst, "held" if worst <= 1 else "MISSED"))


if __name__ == "__main__":
    main()
