#!/usr/bin/env python3
"""The loop finder on real recordings whose loops were set by hand.

  bench/loop_real.py KORVEX MEASURE SET.sf2 [WORK]
  bench/loop_real.py KORVEX MEASURE --cycles [WORK]

KORVEX is the korvex binary, MEASURE korvex_loop_measure (bench/loop_measure.cpp).
Every sample of an SF2 set (its sample headers give the data, the rate and the
loop set by hand; an instrument zone's sample mode says whether it loops) is
written as a mono 16-bit WAV without a loop chunk at its own rate, linked with
`korvex L --autoloop`, 128 to a bank, and the loops korvex gives are judged on
the bank's own 8-bit data: the seam error E (the samples before the start and
before the end, at most 64), against the hand-set loop's and against the least
E of any loop at least 0.9 of its length, and each loop's level against the
tone's loudest stretch. --cycles does the same for single-cycle waves made here
(one cycle, and the cycle repeated), which loop as whole cycles.

A sample is pitched where a melodic preset below General MIDI program 113 uses
it; the rest are counted apart: sound effects (programs 121-128 and the drum
bank's effects kit, 57) and drums and percussion (the other kits and programs
113-120). A sample without a hand-set loop is a one-shot.
"""
import math, os, random, struct, subprocess, sys, time, wave

QUIET = 0.1  # -20 dB


def chunks(data, at, end):
    while at + 8 <= end:
        tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        yield tag, at + 8, size
        at += 8 + size + (size & 1)


def read_sf2(path):
    data = open(path, 'rb').read()
    smpl, pdta = None, {}
    for tag, at, size in chunks(data, 12, len(data)):
        if tag == b'LIST':
            kind = data[at:at + 4]
            for t2, a2, s2 in chunks(data, at + 4, at + size):
                if kind == b'sdta' and t2 == b'smpl':
                    smpl = a2
                if kind == b'pdta':
                    pdta[t2] = (a2, s2)

    def records(tag, size, form):
        at, total = pdta[tag]
        return [struct.unpack(form, data[at + size * i:at + size * (i + 1)]) for i in range(total // size)]

    phdr, pbag, pgen = records(b'phdr', 38, '<20sHHHIII'), records(b'pbag', 4, '<HH'), records(b'pgen', 4, '<HH')
    inst, ibag, igen = records(b'inst', 22, '<20sH'), records(b'ibag', 4, '<HH'), records(b'igen', 4, '<HH')
    shdr = records(b'shdr', 46, '<20sIIIIIBbHH')
    modes, of_inst = {}, {}
    for i in range(len(inst) - 1):
        default = 0
        for z in range(inst[i][1], inst[i + 1][1]):
            gens = dict((igen[g][0], igen[g][1]) for g in range(ibag[z][0], ibag[z + 1][0]))
            if 53 not in gens:  # the global zone
                if z == inst[i][1]:
                    default = gens.get(54, 0)
                continue
            modes.setdefault(gens[53], set()).add(gens.get(54, default) & 3)
            of_inst.setdefault(i, set()).add(gens[53])
    program, effect = {}, {}
    for p in range(len(phdr) - 1):
        bank = phdr[p][2]
        for z in range(phdr[p][3], phdr[p + 1][3]):
            for g in range(pbag[z][0], pbag[z + 1][0]):
                if pgen[g][0] == 41:
                    for s in of_inst.get(pgen[g][1], ()):
                        if bank != 128:
                            program[s] = min(program.get(s, 999), phdr[p][1])
                        # Sound effects: programs 121-128, and the drum bank's effects kit (57).
                        fx = phdr[p][1] >= 120 if bank != 128 else phdr[p][1] == 56
                        effect[s] = effect.get(s, True) and fx
    out = []
    for i, r in enumerate(shdr[:-1]):
        start, end, ls, le, rate = r[1:6]
        if end <= start or i not in modes:
            continue
        looped = any(m in (1, 3) for m in modes[i]) and start <= ls < le <= end
        out.append(dict(name=r[0].split(b'\0')[0].decode('latin1').strip(), rate=rate,
                        data=data[smpl + 2 * start:smpl + 2 * end], loop=(ls - start, le - start) if looped else None,
                        kind='pitched' if program.get(i, 999) < 112 else 'effect' if effect.get(i) else 'drum'))
    return out


def make_cycles():
    """Single cycles as musicians collect them, alone and repeated; and cycles
    that do not wrap smoothly, which are no loop."""
    rnd = random.Random(5)
    shapes = {
        'sine': lambda p: math.sin(2 * math.pi * p),
        'saw': lambda p: 1 - 2 * p,
        'square': lambda p: 1.0 if p < 0.5 else -1.0,
        'pulse25': lambda p: 1.0 if p < 0.25 else -1.0,
        'triangle': lambda p: 4 * p - 1 if p < 0.5 else 3 - 4 * p,
        'organ': lambda p: sum(math.sin(2 * math.pi * k * p) / k for k in (1, 2, 3, 4, 6, 8)) / 2,
        'bright': lambda p: sum(math.sin(2 * math.pi * k * p + k) / k ** 0.7 for k in range(1, 17)) / 4,
    }
    out = []
    for name, f in shapes.items():
        for length in (32, 64, 256, 600, 1200):
            cycle = [f((i + 0.5) / length) for i in range(length)]
            for repeats in (1, 2, 4, 5):
                values = cycle * repeats
                pcm = b''.join(struct.pack('<h', int(round(26000 * v))) for v in values)
                out.append(dict(name='%s %d x%d' % (name, length, repeats), rate=44100, data=pcm,
                                loop=(0, length * repeats), kind='cycle', cycle=length))
    for length in (256, 600):
        cycle = [math.sin(2 * math.pi * 0.8 * i / length) for i in range(length)]  # cut inside its period
        pcm = b''.join(struct.pack('<h', int(round(26000 * v))) for v in cycle)
        out.append(dict(name='cut sine %d' % length, rate=44100, data=pcm, loop=None, kind='cycle', cycle=length))
    return out


def db(e):
    return 10 * math.log10(max(e, 1e-12))


def main():
    korvex, measure, source = sys.argv[1:4]
    work = sys.argv[4] if len(sys.argv) > 4 else 'loopwork'
    os.makedirs(work, exist_ok=True)
    samples = make_cycles() if source == '--cycles' else read_sf2(source)
    rows, spent = [], {False: 0.0, True: 0.0}
    for first in range(0, len(samples), 128):
        group = samples[first:first + 128]
        lines = ['#B']
        for k, s in enumerate(group):
            with wave.open(os.path.join(work, 'S%03d.WAV' % k), 'wb') as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(s['rate'])
                w.writeframes(s['data'])
            lines.append('#S%03d.WAV' % k)
        open(os.path.join(work, 'B.LFI'), 'w').write('\r\n'.join(lines) + '\r\n')
        for autoloop in (False, True):
            began = time.perf_counter()
            r = subprocess.run([korvex, 'L', 'B'] + (['--autoloop'] if autoloop else []), cwd=work, capture_output=True)
            spent[autoloop] += time.perf_counter() - began
            if r.returncode != 0:
                sys.exit('korvex failed: ' + r.stdout.decode('cp932', 'replace'))
        with open(os.path.join(work, 'HAND.TXT'), 'w') as f:
            for s in group:
                f.write('%d %d\n' % s['loop'] if s['loop'] else '-\n')
        out = subprocess.run([measure, os.path.join(work, 'B.PZI'), os.path.join(work, 'HAND.TXT')],
                             capture_output=True, text=True, check=True).stdout
        for line, s in zip(out.splitlines(), group):
            f = line.split()
            num = lambda v: None if v == '-' else float(v)
            rows.append(dict(name=s['name'], kind=s['kind'], hand=s['loop'], cycle=s.get('cycle'), n=int(f[1]),
                             got=None if f[2] == '-' else (int(f[2]), int(f[3])), E=num(f[4]), hand_E=num(f[5]),
                             level=float(f[6]), hand_level=float(f[7]), best=num(f[8])))
    ms = 1000 * (spent[True] - spent[False]) / max(len(rows), 1)
    report(rows, ms, source == '--cycles')
    if os.environ.get('LOOP_REAL_ROWS'):
        import json
        json.dump(rows, open(os.environ['LOOP_REAL_ROWS'], 'w'))


def report(rows, ms, cycles):
    share = lambda part, whole: '%d of %d (%.0f %%)' % (len(part), len(whole), 100 * len(part) / max(len(whole), 1))
    print('| | |')
    print('|---|---|')
    if cycles:
        loops = [r for r in rows if r['hand']]
        whole = [r for r in loops if r['got'] and (r['got'][1] - r['got'][0]) % r['cycle'] == 0]
        print('| single cycles, alone and repeated, looped as whole cycles |', share(whole, loops), '|')
        print('| the whole tone where it is one cycle |', share([r for r in loops if r['got'] == (0, r['n']) and r['n'] == r['cycle']],
                                                               [r for r in loops if r['n'] == r['cycle']]), '|')
        cut = [r for r in rows if not r['hand']]
        print('| cycles that do not wrap smoothly, looped |', share([r for r in cut if r['got']], cut), '|')
    else:
        pitched = [r for r in rows if r['hand'] and r['kind'] == 'pitched']
        other = [r for r in rows if r['hand'] and r['kind'] != 'pitched']
        shots = [r for r in rows if not r['hand']]
        looped = [r for r in pitched if r['got']]
        judged = [r for r in looped if r['E'] is not None and r['E'] >= 0 and r['hand_E'] is not None and r['hand_E'] >= 0]
        with_best = [r for r in looped if r['best'] is not None and r['E'] is not None and r['E'] >= 0]
        print('| hand-looped pitched tones that get a loop |', share(looped, pitched), '|')
        print('| hand-looped drums, percussion and effects that get a loop |', share([r for r in other if r['got']], other), '|')
        for kind, what in (('drum', 'drums and percussion'), ('effect', 'sound effects')):
            part = [r for r in shots if r['kind'] == kind]
            print('| %s without a hand-set loop that get a loop |' % what, share([r for r in part if r['got']], part), '|')
        print("| E at most the hand-set loop's |", share([r for r in judged if r['E'] <= r['hand_E'] + 1e-12], judged), '|')
        print('| E at most 1.25 x the exhaustive best at 0.9 of its length or more |',
              share([r for r in with_best if r['E'] <= 1.25 * r['best'] + 1e-9], with_best), '|')
    got = [r for r in rows if r['got']]
    levels = sorted(20 * math.log10(max(r['level'], 1e-6)) for r in got)
    if levels:
        print('| level of the loops against the loudest stretch | lowest %.1f dB, median %.1f dB |' % (levels[0], levels[len(levels) // 2]))
    print('| loops more than 20 dB below the loudest stretch |', len([r for r in got if r['level'] < QUIET]), '|')
    print('| time of --autoloop | %.2f ms per tone |' % ms)


if __name__ == '__main__':
    main()
