#!/usr/bin/env python3
"""Runs the whole program unattended (corvale5.exe /t) over mutated inputs
that only the whole program reads: the settings file at start, and the
previous log that a search with AddResult=1 reads first. Every run must end
with one of the program's exit codes (0-10), without a crash and within the
time limit; the inputs of the others are kept under <out>/found/.

The searches are pings and routes over loopback ranges; whatever a mutation
makes of a range, the run is inside a network namespace that has nothing but
loopback.
"""
import argparse
import os
import random
import subprocess
import sys
import time

from fuzz import mutate

RATIOS = [0.001, 0.004, 0.01, 0.03]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--wine", default="wine")
    ap.add_argument("--seeds", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("-n", type=int, default=5000)
    ap.add_argument("--seed", default="1")
    ap.add_argument("--limit-s", type=int, default=120)
    args = ap.parse_args()
    program_seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "program-seeds")
    found = os.path.join(args.out, "found")
    work = os.path.join(args.out, "run", "program")
    os.makedirs(found, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    settings_seeds = [open(os.path.join(program_seeds, "settings", f), "rb").read()
                      for f in sorted(os.listdir(os.path.join(program_seeds, "settings")))]
    log_seeds = [open(os.path.join(program_seeds, "log", f), "rb").read()
                 for f in sorted(os.listdir(os.path.join(program_seeds, "log")))]
    add_result = settings_seeds[0].replace(b"AddResult=0", b"AddResult=1")
    failed = False
    print(f"{'path':<12} {'runs':>6} {'runs/s':>7} {'crashes':>8} {'hangs':>6} {'slowest s':>10} exit codes")
    for path in ("settings", "log"):
        rng = random.Random(f"{args.seed}-program-{path}")
        crashes = hangs = 0
        codes = {}
        slowest = 0.0
        begin = time.monotonic()
        for i in range(args.n):
            seed = rng.choice(settings_seeds if path == "settings" else log_seeds)
            zzuf_seed = rng.randrange(1, 2**31)
            ratio = rng.choice(RATIOS)
            case = mutate(seed, zzuf_seed, ratio)
            ini = os.path.join(work, "corvale5.ini")
            log = os.path.join(work, "run.log")
            for f in (ini, log):
                if os.path.exists(f):
                    os.remove(f)
            with open(ini, "wb") as f:
                f.write(case if path == "settings" else add_result)
            if path == "log":
                with open(log, "wb") as f:
                    f.write(case)
            cmd = [args.wine, args.exe, "/t", "/i", windows_path(ini), "/f", windows_path(work), "/l", "run.log"]
            started = time.monotonic()
            try:
                code = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      stdin=subprocess.DEVNULL, timeout=args.limit_s).returncode
                kind = None if 0 <= code <= 10 else "crash"
            except subprocess.TimeoutExpired:
                subprocess.run(["wineserver", "-k"], check=False)
                code, kind = -1, "hang"
            took = time.monotonic() - started
            slowest = max(slowest, took)
            codes[code] = codes.get(code, 0) + 1
            if kind:
                name = f"program-{path}-{kind}-{zzuf_seed}-{i}.bin"
                with open(os.path.join(found, name), "wb") as f:
                    f.write(case)
                print(f"program {path}: {kind} (exit {code & 0xffffffff:#x}), kept as found/{name}", file=sys.stderr)
                if kind == "hang":
                    hangs += 1
                else:
                    crashes += 1
        seconds = time.monotonic() - begin
        listed = " ".join(f"{c}:{n}" for c, n in sorted(codes.items()))
        print(f"{path:<12} {args.n:>6} {args.n / seconds:>7.2f} {crashes:>8} {hangs:>6} {slowest:>10.1f} {listed}")
        failed |= crashes != 0 or hangs != 0
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
