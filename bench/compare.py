#!/usr/bin/env python3
"""Runs every benchmark program that has a plain Python reference beside that
reference, on the same inputs, and prints both rates and their ratio, and the
ratio to the fastest Python variant of the same case.

Usage: bench/compare.py [BUILD_DIR]   (BUILD_DIR defaults to build/)

bench/NAME_reference.py goes with the program BUILD_DIR/bench/NAME_bench,
which writes the inputs it measures with --dump_inputs=DIR. The reference
defines cases(DIR) -> {benchmark name: {variant: (work, input bytes)}}, where
work() does the job once and returns its (non-empty) result. Both sides are
timed in CPU time and the best of several runs counts, so that other work on
a shared machine disturbs the ratio less. Each Python case runs in a fresh
interpreter that has read that reference's inputs, so that its figure does
not depend on which cases ran before it (what they left in the allocator
changed one by a factor of two).
"""
import glob
import importlib.util
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPETITIONS = 5
SECONDS = 2.0


def native_rates(program, inputs):
    """Benchmark name -> best bytes per second of the repetitions."""
    out = subprocess.run(
        [program, "--dump_inputs=" + inputs, "--benchmark_format=json",
         "--benchmark_min_time=%g" % (SECONDS / REPETITIONS),
         "--benchmark_repetitions=%d" % REPETITIONS],
        check=True, capture_output=True, text=True).stdout
    best = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type", "iteration") == "iteration" and "bytes_per_second" in run:
            name = run["run_name"]
            best[name] = max(best.get(name, 0.0), run["bytes_per_second"])
    return best


def python_rate(work, size):
    """Bytes per second of the fastest sample; a sample repeats work() so
    that it lasts at least 20 ms."""
    def sample(calls):
        start = time.process_time()
        for _ in range(calls):
            work()
        return time.process_time() - start

    calls = 1
    while (took := sample(calls)) < 0.02:
        calls *= 2
    best, spent, samples = took, took, 1
    while spent < SECONDS or samples < 3:
        took = sample(calls)
        best, spent, samples = min(best, took), spent + took, samples + 1
    return size * calls / best


def load_reference(path):
    spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def reference_rate(reference, inputs, case, variant):
    work, size = load_reference(reference).cases(inputs)[case][variant]
    if not work():
        raise RuntimeError("%s gave nothing for %s" % (os.path.basename(reference), case))
    return python_rate(work, size)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")
    print("%-30s %10s %10s  %-16s %11s %7s %12s" %
          ("benchmark", "bytes", "C++ MB/s", "Python variant", "Python MB/s", "ratio",
           "vs fastest"))
    for reference in sorted(glob.glob(os.path.join(HERE, "*_reference.py"))):
        name = os.path.basename(reference).removesuffix("_reference.py")
        program = os.path.join(build, "bench", name + "_bench")
        with tempfile.TemporaryDirectory() as inputs:
            native = native_rates(program, inputs)
            cases = load_reference(reference).cases(inputs)
            for case, variants in cases.items():
                rates = {}
                for variant in variants:
                    with multiprocessing.get_context("spawn").Pool(1) as interpreter:
                        rates[variant] = interpreter.apply(reference_rate,
                                                           (reference, inputs, case, variant))
                fastest = max(rates.values())
                for variant, rate in rates.items():
                    size = variants[variant][1]
                    print("%-30s %10d %10.1f  %-16s %11.1f %6.1fx %11.1fx" %
                          (case, size, native[case] / 1e6, variant, rate / 1e6,
                           native[case] / rate, native[case] / fastest), flush=True)


if __name__ == "__main__":
    main()
