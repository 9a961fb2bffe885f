#!/usr/bin/env python3
"""Runs one benchmark program beside its Python reference on the same inputs
and prints MB/s and the ratio, from one run.

Usage: bench/compare.py NAME [BUILD_DIR]
  NAME        benchmark program, e.g. pickup_parse_bench
  BUILD_DIR   defaults to build/

The program must accept --dump_inputs=DIR and name its benchmarks
"<anything>/<case>"; bench/<NAME without _bench>_reference.py DIR must print
{case: {variant: bytes per second}} for the same cases.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    name = sys.argv[1]
    build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "build")
    program = os.path.join(build, "bench", name)
    reference = os.path.join(HERE, name.removesuffix("_bench") + "_reference.py")
    with tempfile.TemporaryDirectory() as inputs:
        out = subprocess.run(
            [program, "--dump_inputs=" + inputs, "--benchmark_format=json", "--benchmark_min_time=1"],
            check=True, capture_output=True, text=True).stdout
        native = {b["name"].rsplit("/", 1)[-1]: b["bytes_per_second"] for b in json.loads(out)["benchmarks"]}
        ref = json.loads(subprocess.run([sys.executable, reference, inputs], check=True,
                                        capture_output=True, text=True).stdout)
    print(f"{'case':<8} {'C++ MB/s':>10} {'Python variant':<16} {'Python MB/s':>12} {'ratio':>7}")
    for case, speed in native.items():
        for variant, ref_speed in ref.get(case, {}).items():
            print(f"{case:<8} {speed / 1e6:>10.1f} {variant:<16} {ref_speed / 1e6:>12.1f} {speed / ref_speed:>6.1f}x")


if __name__ == "__main__":
    main()
