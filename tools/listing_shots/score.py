#!/usr/bin/env python3
"""Score `photoline check --profile` on composed shots with known answers.

    score.py DIR [--photoline PATH] [--profile NAME] [-j N] [--lines FILE] [--photos LIST]

DIR holds the shots and truth.jsonl written by listing-shots (or any folder
with a truth.jsonl of {"file", "fails": [rule, ...], "unknown": [rule, ...]}
lines, real photos included; a rule in "unknown" is not scored on that shot).
Prints, per rule of the profile that the set has answers for, the
accuracy, precision and recall of its failures, then the accuracy of the
overall verdict, and lists the shots each rule gets wrong.
"""
import argparse
import json
import os
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--photoline", default="photoline")
    ap.add_argument("--profile", default="marketplace-main")
    ap.add_argument("-j", default="4")
    ap.add_argument("--lines", help="reuse (or keep) the check lines in this file")
    ap.add_argument("--wrong", type=int, default=8, help="wrong shots listed per rule")
    args = ap.parse_args()

    truth = {}
    with open(os.path.join(args.dir, "truth.jsonl")) as f:
        for line in f:
            t = json.loads(line)
            truth[t["file"]] = t
    lines_file = args.lines
    if lines_file and os.path.exists(lines_file):
        with open(lines_file) as f:
            lines = [json.loads(l) for l in f]
    else:
        paths = [os.path.join(args.dir, name) for name in truth]
        run = subprocess.run([args.photoline, "check", "--profile", args.profile, "-j", args.j, "-q",
                              "--files-from", "-"], input="\n".join(paths) + "\n", capture_output=True, text=True)
        lines = [json.loads(l) for l in run.stdout.splitlines() if l.strip()]
        if lines_file:
            with open(lines_file, "w") as f:
                f.write(run.stdout)
    profile = json.loads(subprocess.run([args.photoline, "profiles", args.profile], capture_output=True,
                                        text=True).stdout)
    rules = [r["rule"] for r in profile["rules"]]
    # Rules the set has answers for: those that some shot must fail, or all
    # the set's own rules when they are named in truth.
    known = set()
    for t in truth.values():
        known.update(t["fails"])
    scored = [r for r in rules if r in known]

    stats = {r: {"tp": 0, "fp": 0, "tn": 0, "fn": 0, "wrong": []} for r in scored}
    overall = 0
    for line in lines:
        name = os.path.basename(line["path"])
        t = truth.get(name)
        if t is None:
            continue
        failed = {f["rule"]: f for f in line.get("verdict", {}).get("failed", [])}
        want = set(t["fails"])
        unknown = set(t.get("unknown", []))
        for r in scored:
            if r in unknown:
                continue
            got, must = r in failed, r in want
            key = ("tp" if must else "fp") if got else ("fn" if must else "tn")
            stats[r][key] += 1
            if got != must:
                value = failed[r]["value"] if got else None
                stats[r]["wrong"].append((name, "failed" if got else "passed", value, t.get("kind", {})))
        # The overall verdict: the set's answer on the rules it knows.
        # (Rules it has no answer for count only when the shot must pass
        # on others: a shot that must fail is right when it fails.)
        known_rules = [r for r in scored if r not in unknown]
        got_pass = not any(r in failed for r in scored)
        must_pass = not (want & set(known_rules))
        overall += got_pass == must_pass
    n = len(lines)
    print(f"{n} shots, profile {args.profile}")
    print(f"{'rule':26} {'fails':>5} {'accuracy':>8} {'precision':>9} {'recall':>6}")
    for r in scored:
        s = stats[r]
        judged = s["tp"] + s["tn"] + s["fp"] + s["fn"]
        acc = (s["tp"] + s["tn"]) / judged if judged else 0
        prec = s["tp"] / (s["tp"] + s["fp"]) if s["tp"] + s["fp"] else float("nan")
        rec = s["tp"] / (s["tp"] + s["fn"]) if s["tp"] + s["fn"] else float("nan")
        print(f"{r:26} {s['tp'] + s['fn']:5d} {acc:8.3f} {prec:9.3f} {rec:6.3f}")
    print(f"{'overall verdict':26} {'':5} {overall / n if n else 0:8.3f}")
    for r in scored:
        for name, how, value, kind in stats[r]["wrong"][: args.wrong]:
            print(f"  {r}: {name} {how} (value {json.dumps(value)}) {json.dumps(kind)}")


if __name__ == "__main__":
    sys.exit(main())
