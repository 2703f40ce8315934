// The bank page's arithmetic, under node's own test runner:
//   node --test tests/page/
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const K = require("../../src/page/page_core.js");

test("durations as people read them", () => {
  const cases = [[0.0005, "0.50 ms"], [0.0123, "12.3 ms"], [0.5, "500 ms"], [1, "1.000 s"], [12.345, "12.35 s"],
    [59.9, "59.90 s"], [65, "1:05"], [3599, "59:59"], [3600, "1:00:00"], [233394, "64:49:54"], [2000000, "555:33:20"]];
  for (const [seconds, text] of cases) assert.equal(K.formatDuration(seconds), text, String(seconds));
});

test("sizes, points and ranges", () => {
  assert.equal(K.formatSize(1), "1 byte");
  assert.equal(K.formatSize(0), "0 bytes");
  assert.equal(K.formatSize(1023), "1,023 bytes");
  assert.equal(K.formatSize(4096), "4,096 bytes (4.0 KiB)");
  assert.equal(K.formatSize(4 << 20), "4,194,304 bytes (4.0 MiB)");
  assert.equal(K.formatPoint(256), "256 (0x100)");
  assert.equal(K.hex(0xFFFFFFFF), "0xFFFFFFFF");
  assert.deepEqual(K.ranges([1, 2, 5, 7, 8, 9]), ["1-2", "5", "7-9"]);
  assert.deepEqual(K.ranges([]), []);
});

test("an envelope covers every sample once, and its columns meet", () => {
  const pcm = Uint8Array.from({ length: 1000 }, (_, i) => (i % 100 < 50 ? 200 : 50));
  const env = K.envelope(pcm, 0, 1000, 10);
  for (let c = 0; c < 10; c++) {
    assert.equal(env.max[c], 200);
    assert.equal(env.min[c], 50);
  }
  // Fewer samples than columns: each column still holds a sample.
  const few = K.envelope(Uint8Array.from([10, 20, 30]), 0, 3, 6);
  assert.ok(Array.from(few.max).every((v) => v >= 10));
});

test("snapping finds the nearest rising crossing of the midpoint", () => {
  const pcm = Uint8Array.from({ length: 400 }, (_, i) => Math.round(128 + 100 * Math.sin((2 * Math.PI * i) / 40)));
  // Rising crossings at 0, 40, 80...: pcm[i - 1] < 128 <= pcm[i].
  assert.equal(K.snapToCrossing(pcm, 43, 10), 40);
  assert.equal(K.snapToCrossing(pcm, 57, 10), 57);  // none within 10: stays
  assert.equal(K.snapToCrossing(pcm, 61, 30), 80);
  assert.equal(K.snapToCrossing(new Uint8Array(50).fill(128), 20, 10), 20);  // none: stays
});

test("the pitch of a loop as a single cycle", () => {
  const a = K.loopPitch(44100, 100);
  assert.equal(a.note, "A4");
  assert.equal(Math.round(a.hz), 441);
  assert.equal(a.cents, 4);
  const c = K.loopPitch(16000, 61);  // 262.3 Hz
  assert.equal(c.note, "C4");
  assert.equal(K.loopPitch(8000, 0), null);
  // A loop of one sample repeats a constant: no pitch.
  assert.equal(K.loopPitch(16000, 1), null);
  assert.equal(K.loopPitch(16000, 2).note, "B8");
  assert.equal(K.counted(1, "sample"), "1 sample");
  assert.equal(K.counted(0, "sample"), "0 samples");
  assert.equal(K.counted(4096, "sample"), "4,096 samples");
  assert.equal(K.formatPitch(K.loopPitch(440 * 64, 64)), "440.0 Hz, A4");
});

test("every rate plays its samples held whole, from a buffer the browser takes or as it goes", () => {
  for (const rate of [1, 2, 3, 1000, 2000, 2999, 3001, 7999, 8000, 16540, 65535]) {
    const plan = K.bufferPlan(rate, 100);
    assert.ok(plan.bufferRate >= 8000 && plan.bufferRate <= 96000, `${rate}: ${plan.bufferRate}`);
    // Whole samples: the buffer holds each sample for a whole number of
    // frames and plays at its own rate (a factor rounded down would leave
    // the browser to interpolate).
    assert.ok(Number.isInteger(plan.factor), String(rate));
    assert.equal(plan.playbackRate, 1, String(rate));
    assert.equal(plan.bufferRate, rate * plan.factor, String(rate));
    assert.equal(plan.streamed, false, String(rate));
  }
  // A slow tone of many samples is played as it goes: no buffer of millions
  // of frames.
  assert.equal(K.bufferPlan(1, 3000).streamed, true);
  assert.equal(K.bufferPlan(1000, 100000).streamed, false);
  assert.equal(K.bufferPlan(100, 100000).streamed, true);
});

test("samples are drawn as steps where the page holds them or they are a few pixels wide", () => {
  assert.equal(K.drawsSteps(4, false), true);
  assert.equal(K.drawsSteps(3, false), false);
  assert.equal(K.drawsSteps(1, true), true);
  assert.equal(K.drawsSteps(0.5, true), false);
});

test("the step at the seam compares the jump with the tone's own step into the start", () => {
  // A wavetable of 600 samples, one cycle of a sine, looped whole: seamless.
  const table = Uint8Array.from({ length: 600 }, (_, i) => Math.round(128 + 100 * Math.sin((2 * Math.PI * i) / 600)));
  assert.ok(K.seamStep(table, 0, 600) <= 2);
  // A slow sine looped from 0 over 3000 samples of one cycle.
  const slow = Uint8Array.from({ length: 3000 }, (_, i) => Math.round(128 + 100 * Math.sin((2 * Math.PI * i) / 3000)));
  assert.ok(K.seamStep(slow, 0, 3000) <= 2);
  // Three quarters of a cycle jump back from the trough to the middle.
  assert.ok(K.seamStep(table, 0, 450) > 50);
  assert.equal(K.seamStep(Uint8Array.of(10, 20, 30, 40), 1, 3), Math.abs((20 - 30) - (20 - 10)));
  assert.equal(K.seamStep(table, 10, 5), null);
});

test("a single cycle's seam is its wrap against the loop's own steps", () => {
  const cycle = (n, f) => Uint8Array.from({ length: n }, (_, i) => Math.round(128 + 100 * f((i + 0.5) / n)));
  const cases = [
    ["a 32-sample square", cycle(32, (p) => (p < 0.5 ? 1 : -1)), 0],
    ["a 16-sample triangle", cycle(16, (p) => (p < 0.5 ? 4 * p - 1 : 3 - 4 * p)), 0],
    ["a 64-sample saw", cycle(64, (p) => 1 - 2 * p), 0],
    ["a rising ramp", Uint8Array.of(100, 110, 120, 130), 0],
    ["a 3-sample tone", Uint8Array.of(200, 128, 56), 0],
    ["a 2-sample square", Uint8Array.of(255, 0), 0],
    ["a 600-sample sine", cycle(600, (p) => Math.sin(2 * Math.PI * p)), 0],
    // Cut at 0.8 of its period: the wrap jumps by far more than any step.
    ["a cut sine", cycle(256, (p) => Math.sin(2 * Math.PI * 0.8 * p)), 90],
    // Not a ramp: its last value is neither extreme.
    ["a ramp that turns back", Uint8Array.of(100, 110, 120, 130, 125), 5],
  ];
  for (const [what, pcm, step] of cases) {
    const got = K.seamStep(pcm, 0, pcm.length);
    if (step < 10) assert.equal(got, step, what);
    else assert.ok(Math.abs(got - step) <= 5, what + ": " + got);
  }
});

test("steps where the page holds samples or they are a few pixels wide, on both sides of each bound", () => {
  const cases = [[3.99, false, false], [4, false, true], [10, false, true], [3.5, false, false],
    [0.99, true, false], [1, true, true], [10, true, true], [0.5, false, false]];
  for (const [pixels, held, steps] of cases) assert.equal(K.drawsSteps(pixels, held), steps, pixels + " " + held);
});

test("a crossfade says when the loop cut it short", () => {
  assert.equal(K.crossfadeWords(16, 16), "the seam crossfaded over 16 samples");
  assert.equal(K.crossfadeWords(1, 1), "the seam crossfaded over 1 sample");
  assert.equal(K.crossfadeWords(10, 64), "the seam crossfaded over 10 samples (as many as the loop allows)");
});

test("notes by name", () => {
  assert.equal(K.noteName(60), "C4");
  assert.equal(K.noteName(69), "A4");
  assert.equal(K.noteName(61), "C\u266f4");
  // The octave's minus is a true minus sign: C\u22121 is MIDI 0, C0 is 12.
  assert.equal(K.noteName(-1), "B\u22122");
  assert.equal(K.noteName(0), "C\u22121");
  assert.equal(K.noteName(12), "C0");
  assert.equal(K.noteName(11), "B\u22121");
  assert.equal(K.nearestNote(440), 69);
  assert.equal(K.nearestNote(261.6), 60);
  assert.equal(K.nearestNote(0), null);
});

test("a crossing exactly at the snapping radius is found", () => {
  const pcm = new Uint8Array(100).fill(100);
  for (let i = 60; i < 100; i++) pcm[i] = 160;  // a rising crossing at 60
  assert.equal(K.snapToCrossing(pcm, 50, 10), 60);
  assert.equal(K.snapToCrossing(pcm, 70, 10), 60);
  assert.equal(K.snapToCrossing(pcm, 49, 10), 49);
});

test("a saved list writes no loop for a tone with a start and no end, as IZ does", () => {
  const list = String.fromCharCode(...K.lziBytes([83], [{ number: 0, rate: 8000, loopStart: 5, loopEnd: K.NO_LOOP },
    { number: 1, rate: 8000, loopStart: K.NO_LOOP, loopEnd: 9 }, { number: 2, rate: 8000, loopStart: 5, loopEnd: 9 }]));
  assert.equal(list, "S.PZI\r\n0=\t/PN /R8000\t\t\t\tTEMP_000.PC8\r\n1=\t/PN /R8000\t\t\t\tTEMP_001.PC8\r\n" +
    "2=\t/PN /R8000 /L$00000005 $00000009\tTEMP_002.PC8\r\n");
});

test("a saved bank changes the loop fields and nothing else", () => {
  const bank = new Uint8Array(2336 + 100);
  for (let i = 0; i < bank.length; i++) bank[i] = (i * 7) & 0xFF;
  const saved = K.rebuildBank(bank, { 3: { start: 0x12345678, end: 0xFFFFFFFF } });
  const at = 32 + 18 * 3;
  assert.deepEqual(Array.from(saved.subarray(at + 8, at + 16)), [0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF]);
  for (let i = 0; i < bank.length; i++) if (i < at + 8 || i >= at + 16) assert.equal(saved[i], bank[i], String(i));
  assert.notEqual(saved, bank);  // a copy
});

test("a saved list is what korvex IZ writes", () => {
  const text = Buffer.from(K.lziBytes([0x44, 0x45, 0x4D, 0x4F], [
    { number: 0, rate: 16540, loopStart: 0xFFFFFFFF, loopEnd: 0xFFFFFFFF },
    { number: 3, rate: 11030, loopStart: 256, loopEnd: 1023 },
    { number: 4, rate: 0, loopStart: 1, loopEnd: 2 },
  ])).toString("binary");
  assert.equal(text, "DEMO.PZI\r\n0=\t/PN /R16540\t\t\t\tTEMP_000.PC8\r\n3=\t/PN /R11030 /L$00000100 $000003FF\tTEMP_003.PC8\r\n");
});

test("a looping tone's play position goes round the loop", () => {
  assert.equal(K.playPosition(50, 1000, 100, 200, true), 50);
  assert.equal(K.playPosition(250, 1000, 100, 200, true), 150);
  assert.equal(K.playPosition(2000, 1000, 100, 200, false), 1000);
});

test("ruler ticks at 1, 2 or 5 times a power of ten", () => {
  const { step, ticks } = K.rulerTicks(0, 0.121, 7);
  assert.equal(step, 0.02);
  assert.deepEqual(ticks, [0, 0.02, 0.04, 0.06, 0.08, 0.1, 0.12]);
  assert.equal(K.formatTick(0.04, step), "40 ms");
  assert.equal(K.formatTick(120, 20), "120 s");
});

test("base64 both ways", () => {
  assert.deepEqual(Array.from(K.decodeBase64("AAEC/w==")), [0, 1, 2, 255]);
});

test("the tone's own period, and how many a loop holds", () => {
  const wave = (length, f) => Uint8Array.from({ length }, (_, i) => Math.round(128 + f(i)));
  const cases = [
    ["sine of 40", wave(4000, (i) => 100 * Math.sin((2 * Math.PI * i) / 40)), 40],
    ["sine of 37.5", wave(4000, (i) => 100 * Math.sin((2 * Math.PI * i) / 37.5)), 37.5],
    ["saw of 64", wave(4000, (i) => ((i % 64) / 64) * 200 - 100), 64],
    // A weak fundamental under strong second and third harmonics: still the
    // fundamental, not a harmonic's period.
    ["harmonics of 90", wave(4000, (i) => 20 * Math.sin((2 * Math.PI * i) / 90) + 50 * Math.sin((4 * Math.PI * i) / 90) +
      40 * Math.sin((6 * Math.PI * i) / 90)), 90],
  ];
  for (const [name, pcm, period] of cases) {
    const found = K.tonePeriod(pcm, 0, 2048, 1024);
    assert.ok(found, name);
    assert.ok(Math.abs(found.period - period) < 0.1, name + ": " + found.period);
  }
  let seed = 1;
  const noise = Uint8Array.from({ length: 4000 }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
  assert.equal(K.tonePeriod(noise, 0, 2048, 1024), null);
  assert.equal(K.tonePeriod(new Uint8Array(4000).fill(128), 0, 2048, 1024), null);
  assert.equal(K.tonePeriod(Uint8Array.from([1, 2, 3]), 0, 2048, 1024), null);
  assert.equal(K.formatPeriods(400, { period: 40 }, 16000), "10.00 periods of the tone's 400.0 Hz, G4 +35 cents, a whole number");
  assert.equal(K.formatPeriods(420, { period: 40 }, 16000), "10.50 periods of the tone's 400.0 Hz, G4 +35 cents, not a whole number");
  assert.equal(K.formatPeriods(39960, { period: 40.01 }, 16000), "about 999 periods of the tone's 399.9 Hz, G4 +35 cents");
  assert.equal(K.formatPeriods(420, null, 16000), "");
  // Three periods of the sine of 37.5 are 112.5 samples: 112 and 113 are
  // as whole as a loop can be, 114 is not; 16 periods (600) likewise.
  const sine = wave(4000, (i) => 100 * Math.sin((2 * Math.PI * i) / 37.5));
  const found = K.tonePeriod(sine, 100, 2048, 1024);
  for (const [length, whole] of [[112, true], [113, true], [114, false], [600, true], [601, false]]) {
    assert.match(K.formatPeriods(length, found, 16000), whole ? /, a whole number$/ : /, not a whole number$/, String(length));
  }
});

test("a suggestion's quality: its seam in dB and its periods", () => {
  assert.equal(K.formatSuggestion(1754, 18542, 0.001, 12), "1,754\u201318,542: seam \u221230.0 dB, 12.00 periods");
  assert.equal(K.formatSuggestion(10, 20, 0.1, 1), "10\u201320: seam \u221210.0 dB, 1.00 period");
  assert.equal(K.formatSuggestion(10, 20, 0, 0), "10\u201320: seam below \u2212100 dB");
  assert.equal(K.formatSuggestion(10, 20, 1, 2.5), "10\u201320: seam 0.0 dB, 2.50 periods");
  assert.equal(K.formatSuggestion(10, 20, 0.001, 3, -14.2), "10\u201320: seam \u221230.0 dB, 3.00 periods, 14.2 dB below the loudest part");
});

test("a crossfade blends the end into what comes before the start, cut to fit", () => {
  const pcm = Uint8Array.from({ length: 400 }, (_, i) => 128 + Math.round(100 * Math.sin(i / 7)));
  const before = pcm.slice();
  assert.equal(K.crossfadeLength(64, 100, 300), 64);
  assert.equal(K.crossfadeLength(500, 100, 300), 100);
  assert.equal(K.crossfadeLength(500, 250, 300), 50);
  assert.equal(K.crossfadeLength(10, 300, 300), 0);
  assert.equal(K.crossfade(pcm, 100, 300, 32), 32);
  // Only the samples before the end change, and the last is the one before the start.
  for (let i = 0; i < 400; i++) if (i < 268 || i >= 300) assert.equal(pcm[i], before[i], String(i));
  assert.equal(pcm[299], before[99]);
  assert.notDeepEqual(pcm.slice(268, 300), before.slice(268, 300));
});

test("a crossfade's gains and clamp are the program's", () => {
  // Unlike values: equal-power gains (linear ones would give 178 first).
  const unlike = Uint8Array.from([28, 28, 28, 28, 228, 228, 228, 228]);
  K.crossfade(unlike, 4, 8, 4);
  assert.deepEqual(Array.from(unlike.slice(4)), [182, 128, 74, 28]);
  // A sum past full scale stays at 255 and does not wrap.
  const loud = Uint8Array.from([255, 0, 255, 255]);
  K.crossfade(loud, 2, 4, 2);
  assert.deepEqual(Array.from(loud.slice(2)), [255, 0]);
});

test("waves made as single cycles, at the rate of their note", () => {
  const wave = (recipe) => Array.from(K.makeWave(recipe));
  const cases = [
    [{ shape: "square", length: 8, duty: 0.25 }, [255, 255, 1, 1, 1, 1, 1, 1]],
    [{ shape: "square", length: 4 }, [255, 255, 1, 1]],
    [{ shape: "triangle", length: 8 }, [128, 192, 255, 192, 128, 65, 1, 65]],
    [{ shape: "saw", length: 4 }, [255, 170, 86, 1]],
    [{ shape: "sine", length: 4, level: 0.5 }, [128, 192, 128, 65]],
    [{ shape: "harmonics", length: 4, harmonics: [1] }, [128, 255, 128, 1]],
    [{ shape: "square", length: 1 }, [255]],
    [{ shape: "square", length: 0 }, [255]],
  ];
  for (const [recipe, values] of cases) assert.deepEqual(wave(recipe), values, JSON.stringify(recipe));
  assert.equal(K.makeWave({ shape: "sine", length: 99999 }).length, 4096);
  // Seeded noise: the same for the same seed, another for another.
  assert.deepEqual(wave({ shape: "noise", length: 16, seed: 7 }), wave({ shape: "noise", length: 16, seed: 7 }));
  assert.notDeepEqual(wave({ shape: "noise", length: 16, seed: 7 }), wave({ shape: "noise", length: 16, seed: 8 }));
  // Every made wave loops whole without a step at its seam, save noise.
  for (const shape of ["square", "triangle", "saw", "sine"]) {
    for (const length of [2, 3, 16, 32, 100]) assert.equal(K.seamStep(K.makeWave({ shape, length }), 0, length), 0, shape + " " + length);
  }
  assert.deepEqual(K.rateForNote(69, 32), { rate: 14080, cents: 0 });
  assert.deepEqual(K.rateForNote(60, 32), { rate: 8372, cents: 0 });
  assert.deepEqual(K.rateForNote(61, 7), { rate: 1940, cents: -0.2 });
  assert.equal(K.rateForNote(127, 4096).rate, 65535);
});

test("a bank built as the link builds it, and tones as U writes them", () => {
  const bank = K.buildBank([
    { number: 2, pcm: Uint8Array.of(1, 2, 3), rate: 8000, loopStart: 0, loopEnd: 3 },
    { number: 5, pcm: Uint8Array.of(9), rate: 16000, loopStart: K.NO_LOOP, loopEnd: K.NO_LOOP },
  ]);
  assert.equal(bank.length, 2336 + 4);
  assert.deepEqual(Array.from(bank.slice(0, 4)), [0x50, 0x5a, 0x49, 0x31]);
  const view = new DataView(bank.buffer);
  const slot = (n) => [0, 4, 8, 12].map((k) => view.getUint32(32 + 18 * n + k, true)).concat(view.getUint16(32 + 18 * n + 16, true));
  assert.deepEqual(slot(2), [0, 3, 0, 3, 8000]);
  assert.deepEqual(slot(5), [3, 1, 0xffffffff, 0xffffffff, 16000]);
  assert.deepEqual(slot(0), [0, 0, 0, 0, 0]);
  assert.deepEqual(Array.from(bank.slice(2336)), [1, 2, 3, 9]);
  const file = K.toneFile(7, Uint8Array.of(0x80, 0xff, 0x00));
  assert.equal(file.name, "TEMP_007.PC8");
  assert.deepEqual(Array.from(file.bytes), [0x00, 0x7f, 0x80]);
});
