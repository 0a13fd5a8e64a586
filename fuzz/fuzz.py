#!/usr/bin/env python3
"""Makes mutated inputs for every parser of outside input and runs them
through the harness (corvale_fuzz.exe under Wine); prints a table.

Inputs are the seed files of seeds/<parser>/, mutated by Debian's zzuf (bit
flips at a ratio that varies from batch to batch) and by the structural
mutations below, which bytes alone rarely reach. Every input that crashed the
harness or ran over the time limit is kept under <out>/found/.
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

RATIOS = [0.0005, 0.001, 0.002, 0.004, 0.01, 0.03]
# Bytes of inputs per batch (one harness start each).
BATCH_BYTES = 48 * 1024 * 1024
BATCH_INPUTS = 100_000
# The parsers that share the result database run one after the other.
SERIAL_GROUP = {"resultlist", "log"}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def structural(seed, rng):
    """One of the program's own mutations of a seed."""
    lines = seed.split(b"\n")
    kind = rng.randrange(9)
    if kind == 0 and len(lines) > 1:  # a block of lines twice (sections, keys)
        a = rng.randrange(len(lines))
        b = rng.randrange(a, min(len(lines), a + 8)) + 1
        lines[b:b] = lines[a:b]
    elif kind == 1:  # a long line: mixed text, or a run of one piece (digits, "1,", "a.")
        i = rng.randrange(len(lines))
        length = rng.choice([300, 1100, 5000, 70000])
        if rng.random() < 0.5:
            tail = bytes(rng.choice(b"a1.:,\t-") for _ in range(length))
        else:
            piece = rng.choice([b"1", b"1,", b"A", b"a.", b"1.", b":", b"-1,"])
            tail = piece * (length // len(piece))
        body = lines[i][:-1] if lines[i].endswith(b"\r") else lines[i]
        lines[i] = body + tail + lines[i][len(body):]
    elif kind == 2:  # a CP932 lead byte at line ends
        for i in range(len(lines)):
            if rng.random() < 0.5:
                body = lines[i][:-1] if lines[i].endswith(b"\r") else lines[i]
                lines[i] = body + bytes([rng.choice([0x81, 0x82, 0x88, 0x9F, 0xE0, 0xFC])]) + lines[i][len(body):]
    elif kind == 3:  # NUL bytes
        data = bytearray(b"\n".join(lines))
        for _ in range(rng.randrange(1, 4)):
            data.insert(rng.randrange(len(data) + 1), 0)
        return bytes(data)
    elif kind == 4:  # full-width digits
        return bytes(
            b"".join((b"\x82" + bytes([0x4F + c - 0x30])) if 0x30 <= c <= 0x39 and rng.random() < 0.5 else bytes([c])
                     for c in b"\n".join(lines)))
    elif kind == 5:  # a 70,000-character key
        lines.insert(rng.randrange(len(lines) + 1), b"k" * 70000 + b"=1\r")
    elif kind == 6:  # cut short
        data = b"\n".join(lines)
        return data[:rng.randrange(len(data) + 1)]
    elif kind == 7:  # other line ends
        data = b"\n".join(lines)
        return rng.choice([data.replace(b"\r\n", b"\n"), data.replace(b"\r\n", b"\r"), data.replace(b"\n", b"")])
    else:  # the lines in another order
        rng.shuffle(lines)
    return b"\n".join(lines)


def mutate(data, seed, ratio):
    """Bit flips at the ratio: Debian's zzuf, or the same kind of flips here
    where zzuf could not be installed."""
    if shutil.which("zzuf"):
        return subprocess.run(["zzuf", "-s", str(seed), "-r", str(ratio)], input=data,
                              stdout=subprocess.PIPE, check=True).stdout
    rng = random.Random(seed)
    out = bytearray(data)
    for _ in range(int(len(out) * 8 * ratio)):
        bit = rng.randrange(len(out) * 8) if out else 0
        if out:
            out[bit // 8] ^= 1 << (bit % 8)
    return bytes(out)


def make_batch(seeds, count, rng, structural_share=0.1):
    inputs = []
    size = 0
    while len(inputs) < count and size < BATCH_BYTES:
        seed = seeds[len(inputs) % len(seeds)]
        data = structural(seed, rng) if rng.random() < structural_share else seed
        inputs.append(data)
        size += len(data)
    return inputs


class Runner:
    def __init__(self, args):
        self.args = args
        self.found = os.path.join(args.out, "found")
        os.makedirs(self.found, exist_ok=True)

    def harness(self, parser, inputs_path, lengths_path, work, first, status_path):
        cmd = [self.args.wine, self.args.exe, parser, windows_path(inputs_path), windows_path(lengths_path),
               windows_path(work), str(first), windows_path(status_path), str(self.args.limit_ms)]
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        return proc.returncode, proc.stdout.decode("utf-8", "replace")

    def run_parser(self, parser):
        seeds_dir = os.path.join(self.args.seeds, parser)
        seeds = [open(os.path.join(seeds_dir, f), "rb").read() for f in sorted(os.listdir(seeds_dir))]
        rng = random.Random(f"{self.args.seed}-{parser}")
        base = os.path.join(self.args.out, "run", parser)
        work = os.path.join(base, "work")
        os.makedirs(work, exist_ok=True)
        inputs_path = os.path.join(base, "inputs.bin")
        lengths_path = os.path.join(base, "lengths.txt")
        status_path = os.path.join(base, "status.bin")
        done = crashes = hangs = 0
        seconds = 0.0
        slowest = (0.0, b"")
        batch = 0
        while done < self.args.n:
            inputs = make_batch(seeds, min(BATCH_INPUTS, self.args.n - done), rng)
            zzuf_seed = rng.randrange(1, 2**31)
            ratio = RATIOS[batch % len(RATIOS)]
            raw = b"".join(inputs)
            mutated = mutate(raw, zzuf_seed, ratio)
            with open(inputs_path, "wb") as f:
                f.write(mutated)
            with open(lengths_path, "w") as f:
                f.write("\n".join(str(len(x)) for x in inputs) + "\n")
            first = 0
            offsets = [0]
            for x in inputs:
                offsets.append(offsets[-1] + len(x))
            while first < len(inputs):
                with open(status_path, "wb") as f:
                    f.write(b"\0" * 16)
                started = time.monotonic()
                code, out = self.harness(parser, inputs_path, lengths_path, work, first, status_path)
                elapsed = time.monotonic() - started
                if code == 0 and out.startswith("inputs "):
                    parts = out.split()
                    seconds += float(parts[3])
                    ms = float(parts[6])
                    index = int(parts[5])
                    if ms > slowest[0]:
                        slowest = (ms, mutated[offsets[index]:offsets[index + 1]])
                    break
                index, state = struct.unpack("<qq", open(status_path, "rb").read(16))
                seconds += elapsed
                kind = "hang" if code == 77 or state == 2 else "crash"
                if state == 0 and code != 77:
                    print(f"{parser}: the harness failed before its first input (exit {code:#x})", file=sys.stderr)
                    return parser, done, seconds, -1, -1, slowest
                case = mutated[offsets[index]:offsets[index + 1]]
                name = f"{parser}-{kind}-{zzuf_seed}-{index}.bin"
                with open(os.path.join(self.found, name), "wb") as f:
                    f.write(case)
                print(f"{parser}: {kind} (exit {code & 0xffffffff:#x}) on input {index}, kept as found/{name}",
                      file=sys.stderr)
                if kind == "hang":
                    hangs += 1
                else:
                    crashes += 1
                first = index + 1
            done += len(inputs)
            batch += 1
        return parser, done, seconds, crashes, hangs, slowest

    def run(self, parsers):
        groups = [[p] for p in parsers if p not in SERIAL_GROUP]
        serial = [p for p in parsers if p in SERIAL_GROUP]
        if serial:
            groups.append(serial)
        results = {}

        def run_group(group):
            for p in group:
                results[p] = self.run_parser(p)

        with ThreadPoolExecutor(max_workers=self.args.jobs) as pool:
            list(pool.map(run_group, groups))
        print(f"{'parser':<12} {'inputs':>9} {'inputs/s':>9} {'crashes':>8} {'hangs':>6} {'slowest ms':>11}")
        failed = False
        for p in parsers:
            _, done, seconds, crashes, hangs, slowest = results[p]
            rate = done / seconds if seconds > 0 else 0
            print(f"{p:<12} {done:>9} {rate:>9.0f} {crashes:>8} {hangs:>6} {slowest[0]:>11.1f}")
            if slowest[1]:
                with open(os.path.join(self.args.out, f"slowest-{p}.bin"), "wb") as f:
                    f.write(slowest[1])
            failed |= crashes != 0 or hangs != 0
        return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--wine", default="wine")
    ap.add_argument("--seeds", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("-n", type=int, default=1_000_000)
    ap.add_argument("--seed", default="1")
    ap.add_argument("--limit-ms", type=int, default=10_000)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--parsers", default="")
    args = ap.parse_args()
    parsers = sorted(os.listdir(args.seeds))
    if args.parsers:
        parsers = [p for p in parsers if p in args.parsers.split(",")]
    sys.exit(Runner(args).run(parsers))


if __name__ == "__main__":
    main()
