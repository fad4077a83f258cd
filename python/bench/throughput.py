"""Throughput of a LocalCluster of single-threaded worker processes beside `photoline check --jobs N`.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/throughput.py [--workers 4] [--photos 48] [--runs 3]

Both check the same photos (copies of the samples, resized to about 1 MP) and
write the same JSON Lines; each run times both, alternating which goes first,
and the ratio printed is the cluster's photos per second over the CLI's
(baseline: the C++ batch on the same number of cores).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import distributed

import photoline
import photoline.dask


def make_photos(folder, count, samples):
    names = sorted(f for f in os.listdir(samples) if f.endswith((".jpg", ".jpeg")))
    photos = []
    for i in range(count):
        source = os.path.join(samples, names[i % len(names)])
        image = photoline.read_image(source)
        scale = max(1, int((1_000_000 / (image.shape[0] * image.shape[1])) ** 0.5))
        target = os.path.join(folder, f"photo{i:03d}.jpg")
        if scale > 1:
            import numpy as np
            big = np.ascontiguousarray(np.repeat(np.repeat(image, scale, axis=0), scale, axis=1))
            # Written through the suite's own downsizer (1 pixel short of the doubled size).
            if photoline.downsize(big, target, max(big.shape[:2]) - 1)["result"] != 1:
                shutil.copy(source, target)
        else:
            shutil.copy(source, target)
        photos.append(target)
    return photos


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--photos", type=int, default=48)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cli", default=os.environ.get("PHOTOLINE_CLI", "build/cli/photoline"))
    parser.add_argument("--samples", default=os.environ.get("PHOTOLINE_SAMPLES", "samples"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        photos = make_photos(folder, args.photos, args.samples)
        cluster = distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                           dashboard_address=None, silence_logs=50)
        client = distributed.Client(cluster)
        photoline.dask.check(photos[:args.workers], client).to_jsonl(os.devnull)  # workers load the module
        cli_times, dask_times = [], []
        for run in range(args.runs):
            order = ["cli", "dask"] if run % 2 == 0 else ["dask", "cli"]
            for which in order:
                start = time.perf_counter()
                if which == "cli":
                    subprocess.run([args.cli, "check", "--jobs", str(args.workers), *photos],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
                    cli_times.append(time.perf_counter() - start)
                else:
                    photoline.dask.check(photos, client).to_jsonl(os.devnull)
                    dask_times.append(time.perf_counter() - start)
        client.close()
        cluster.close()
    cli_s, dask_s = statistics.median(cli_times), statistics.median(dask_times)
    print(f"photoline check --jobs {args.workers}: {args.photos / cli_s:.2f} photos/s (median of {args.runs})")
    print(f"LocalCluster, {args.workers} single-threaded workers: {args.photos / dask_s:.2f} photos/s")
    print(f"ratio (cluster / CLI, baseline: the C++ batch on as many cores): {cli_s / dask_s:.2f}")


if __name__ == "__main__":
    sys.exit(main())
