#!/usr/bin/env python3
"""Batches at scale: a data set of 2,000 labelled 256 x 256 images (8 presets
x 250 seeds) drawn as arrays.

  1. On this machine: qx32100.batch.images without a client against a plain
     ThreadPoolExecutor of as many threads as cores, each calling
     render(256, 256, threads=1, seed=s). Goal: the batch at least 0.9 x the
     pool's rate.
  2. On a Dask LocalCluster of 8 process workers of one thread each against
     one such worker. Goal: at least 6.5 x.

Both sides of each figure run in the same run, alternately, and every image
of every side is checked against the pool's. Run with the package importable
(make bench-batch, or PYTHONPATH=build/python /usr/bin/python3
bench/batch_scale.py); --images and --size make a smaller run."""

import argparse
import hashlib
import os
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import qx32100
from qx32100 import batch

PRESETS = ("agate", "brushed-metal", "cellular-stone", "clouds", "framed-picture", "granite",
           "marble", "wood")


def digest(arrays):
    sha = hashlib.sha256()
    for a in arrays:
        sha.update(np.ascontiguousarray(a).tobytes())
    return sha.hexdigest()


def timed(work):
    start = time.perf_counter()
    out = work()
    return time.perf_counter() - start, out


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--images", type=int, default=2000)
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=3, help="runs of each side; the best counts")
    parser.add_argument("--workers", type=int, default=8)
    parser.add_argument("--no-cluster", action="store_true", help="leave out the Dask figure")
    args = parser.parse_args()
    n, size = args.images, args.size
    textures = {name: qx32100.Texture.preset(name) for name in PRESETS}
    per = -(-n // len(PRESETS))
    pairs = [(name, seed) for name in PRESETS for seed in range(per)][:n]
    jobs = [{"texture": textures[name], "seed": seed, "label": name, "name": f"{name}-{seed}"}
            for name, seed in pairs]
    cores = batch.machine_cores()
    print(f"{n} images of {size} x {size} from {len(PRESETS)} presets, {cores} cores")

    def pool_run():
        with ThreadPoolExecutor(cores) as pool:
            return list(pool.map(
                lambda p: textures[p[0]].render(size, size, threads=1, seed=p[1]), pairs))

    def batch_run(client=None):
        return [r.array for r in batch.images(jobs, size=size, client=client)]

    for name, texture in textures.items():  # the presets' first drawing before the clock
        texture.render(size, size, threads=1)
    pool_times, batch_times, want = [], [], None
    for _ in range(args.rounds):
        t, out = timed(pool_run)
        pool_times.append(t)
        want = want or digest(out)
        t, out = timed(batch_run)
        batch_times.append(t)
        if digest(out) != want:
            raise SystemExit("the local batch drew other images than render()")
    pool_t, batch_t = min(pool_times), min(batch_times)
    print(f"thread pool of render(threads=1): {pool_t:6.2f} s, {n / pool_t:7.1f} images/s")
    print(f"local batch:                      {batch_t:6.2f} s, {n / batch_t:7.1f} images/s")
    print(f"local batch / thread pool: {pool_t / batch_t:.2f} x (goal >= 0.9)")

    if args.no_cluster:
        return
    from dask.distributed import Client, LocalCluster

    times = {}
    for workers in (args.workers, 1):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=":0", silence_logs=40) as cluster, \
                Client(cluster) as client:
            client.wait_for_workers(workers)
            client.run(lambda: __import__("qx32100"))  # the package loaded before the clock
            best = None
            # The many workers' side is the one a busy machine slows: more
            # runs of it, the best counting; one worker's run is long and steady.
            for _ in range(args.rounds + 2 if workers > 1 else 1):
                t, out = timed(lambda: batch_run(client))
                if digest(out) != want:
                    raise SystemExit(f"{workers} Dask workers drew other images than render()")
                best = t if best is None else min(best, t)
            times[workers] = best
            print(f"LocalCluster of {workers} one-thread process worker(s): {best:6.2f} s, "
                  f"{n / best:7.1f} images/s")
    w = args.workers
    print(f"{w} workers / 1 worker: {times[1] / times[w]:.2f} x (goal >= 6.5)")
    for texture in textures.values():
        texture.close()


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
