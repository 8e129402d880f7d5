#!/usr/bin/env python3
"""The Python package's cost: Texture.render at 512 x 512 against the bare C
call it makes (QXE_DrawTextureMaps with the lit map) and against the plain
threaded drawing without maps (what the lit picture's alpha channel costs),
and four Python threads each rendering with threads=1 against one, beside
four threads of the bare C call. Run with the package importable (make bench-python,
or PYTHONPATH=build/python /usr/bin/python3 bench/python_render.py)."""

import argparse
import os
import threading
import time

import qx32100


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--preset", default="marble")
    parser.add_argument("--size", type=int, default=512)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    n = args.size
    with qx32100.Texture.preset(args.preset) as texture:
        handle = texture._handle
        for threads in (1, 0):
            # Interleaved, so that a machine's changing load falls on all three.
            plain, maps, py = [], [], []
            for _ in range(args.repeat):
                plain.append(best(lambda: handle.draw_reference(n, n, threads, False), 1))
                maps.append(best(lambda: handle.draw_reference(n, n, threads, True), 1))
                py.append(best(lambda: texture.render(n, n, threads=threads), 1))
            plain, maps, py = min(plain), min(maps), min(py)
            print(f"{args.preset} {n}x{n} threads={threads}: render {py * 1e3:8.2f} ms, "
                  f"its C call {maps * 1e3:8.2f} ms (package {100 * (py / maps - 1):+6.2f} %), "
                  f"drawing without maps {plain * 1e3:8.2f} ms (alpha channel "
                  f"{100 * (maps / plain - 1):+6.2f} %)")

        workers = 4
        rounds = max(2, args.repeat // 2)
        for label, one in [("render", lambda: texture.render(n, n, threads=1)),
                           ("its C call", lambda: handle.draw_reference(n, n, 1, True))]:
            single = best(one, args.repeat)

            def loop():
                for _ in range(rounds):
                    one()

            pool = [threading.Thread(target=loop) for _ in range(workers)]
            start = time.perf_counter()
            for t in pool:
                t.start()
            for t in pool:
                t.join()
            elapsed = time.perf_counter() - start
            speedup = workers * rounds * single / elapsed
            print(f"{workers} Python threads of {label}, threads=1 each: {speedup:.2f} x one "
                  f"thread's throughput ({os.cpu_count()} cores here)")


if __name__ == "__main__":
    main()
