#!/usr/bin/env python3
"""What flushing every output costs: korvex against another build of it.

  bench/flush_cost.py KORVEX OTHER FOLDER [ROUNDS]

Links banks of 2 KiB, 1 MiB, 4 MiB and 32 MiB of data (one raw sample each,
or 128 for the 4 MiB bank, which U then splits into 128 files) in FOLDER,
replacing the bank each run, with KORVEX and with OTHER in turn (A B A B),
and prints the median wall time of each in ms and the median of the ratios
A / B, pair by pair, as a Markdown table. Run it once in a folder on a disk
and once on tmpfs (/dev/shm): a flush costs what the device takes to store
the data, which tmpfs does not.
"""
import os, statistics, subprocess, sys, time


def make(folder, name, sizes):
    lines = ['#' + name]
    for k, size in enumerate(sizes):
        sample = '%s%03d.PC8' % (name[0], k)
        with open(os.path.join(folder, sample), 'wb') as f:
            f.write(bytes((i * 7 + k) & 0xFF for i in range(256)) * (size // 256) + bytes(size % 256))
        lines.append('#' + sample)
    with open(os.path.join(folder, name + '.LFI'), 'w') as f:
        f.write('\r\n'.join(lines) + '\r\n')


def timed(command, folder):
    start = time.perf_counter()
    subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return 1000 * (time.perf_counter() - start)


def main():
    korvex, other, folder = (os.path.abspath(a) for a in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    os.makedirs(folder, exist_ok=True)
    banks = [('2 KiB', 'T', [2048]), ('1 MiB', 'M', [1 << 20]), ('4 MiB, 128 tones', 'F', [32768] * 128),
             ('32 MiB', 'H', [32 << 20])]
    print('| bank | run | korvex ms | other ms | korvex / other |')
    print('|---|---|---:|---:|---:|')
    for what, name, sizes in banks:
        make(folder, name, sizes)
        runs = [('L', ['L', name])] + ([('U', ['U', name])] if len(sizes) > 1 else [])
        for label, args in runs:
            timed([korvex] + args, folder)  # the outputs are there before the first counted run
            a, b = [], []
            for _ in range(rounds):
                a.append(timed([korvex] + args, folder))
                b.append(timed([other] + args, folder))
            ratio = statistics.median(x / y for x, y in zip(a, b))
            print('| %s | %s | %.2f | %.2f | %.2f |' % (what, label, statistics.median(a), statistics.median(b), ratio))
    for entry in os.listdir(folder):
        os.remove(os.path.join(folder, entry))


if __name__ == '__main__':
    main()
