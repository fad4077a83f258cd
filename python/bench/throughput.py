"""Throughput of a warm LocalCluster of single-threaded worker processes beside `photoline check --jobs N`.

    taskset -c 8-11 env PYTHONPATH=build/python /usr/bin/python3 python/bench/throughput.py \\
        [--workers 4] [--photos 48] [--megapixels 3] [--runs 5] [--group 1 4]

Pin the whole run to N CPUs with taskset: the cluster's scheduler and workers
and the CLI inherit the mask, so both sides have the same cores. Both check
the same photos (the samples and the shared studio shots, scaled to about
--megapixels) and write the same JSON Lines. Each run times the CLI and the
cluster once per --group value, in an order that turns round from run to run;
the ratio printed is the median over the runs of the cluster's photos per
second over the CLI's in the same run (baseline: the C++ batch on the same
cores).
"""
import argparse
import glob
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import distributed

import photoline
import photoline.dask


def make_photos(folder, count, sources, megapixels):
    photos = []
    for i in range(count):
        image = photoline.read_image(sources[i % len(sources)])
        h, w = image.shape[:2]
        scale = math.sqrt(megapixels * 1e6 / (h * w))
        side = round(max(h, w) * scale)
        up = max(1, math.ceil(scale))
        if up > 1:
            image = np.ascontiguousarray(np.repeat(np.repeat(image, up, axis=0), up, axis=1))
        # A tenth of a pixel of shift from photo to photo, so no two files are the same.
        target = os.path.join(folder, f"photo{i:03d}.jpg")
        if photoline.downsize(image, target, side - i // len(sources))["result"] != 1:
            raise SystemExit(f"cannot write {target}")
        photos.append(target)
    return photos


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--photos", type=int, default=48)
    parser.add_argument("--megapixels", type=float, default=3.0)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--group", type=int, nargs="+", default=[1], help="photos per task, one cluster run each")
    parser.add_argument("--cli", default=os.environ.get("PHOTOLINE_CLI", "build/cli/photoline"))
    parser.add_argument("--samples", default=os.environ.get("PHOTOLINE_SAMPLES", "samples"))
    parser.add_argument("--images", default=os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "images"))
    args = parser.parse_args()
    cpus = len(os.sched_getaffinity(0))
    sources = sorted(glob.glob(os.path.join(args.samples, "*.jpg")) + glob.glob(os.path.join(args.images, "*.jpg")))
    with tempfile.TemporaryDirectory() as folder, open(os.devnull, "w") as discard:
        photos = make_photos(folder, args.photos, sources, args.megapixels)
        cluster = distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                           dashboard_address=None, silence_logs=50)
        client = distributed.Client(cluster)
        for g in args.group:  # warm: every worker has loaded the module and checked photos
            photoline.dask.check(photos[:2 * args.workers], client, group=g).to_jsonl(discard)
        sides = ["cli"] + [f"dask{g}" for g in args.group]
        times = {s: [] for s in sides}
        for run in range(args.runs):
            order = sides[run % len(sides):] + sides[:run % len(sides)]
            for which in order:
                start = time.perf_counter()
                if which == "cli":
                    subprocess.run([args.cli, "check", "--jobs", str(args.workers), *photos],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
                else:
                    photoline.dask.check(photos, client, group=int(which[4:])).to_jsonl(discard)
                times[which].append(time.perf_counter() - start)
        client.close()
        cluster.close()
    print(f"{args.photos} photos of {args.megapixels} MP, {cpus} CPUs, {args.runs} runs")
    cli = times["cli"]
    print(f"photoline check --jobs {args.workers}: {args.photos / statistics.median(cli):.2f} photos/s (median)")
    for g in args.group:
        d = times[f"dask{g}"]
        ratios = sorted(c / t for c, t in zip(cli, d))
        print(f"LocalCluster, {args.workers} single-threaded workers, group={g}: "
              f"{args.photos / statistics.median(d):.2f} photos/s; ratio to the CLI, run by run: "
              f"median {statistics.median(ratios):.2f} (range {ratios[0]:.2f}-{ratios[-1]:.2f})")


if __name__ == "__main__":
    sys.exit(main())
