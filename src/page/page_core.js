// The bank page's arithmetic, apart from the page itself, so that node's
// test runner can check it: numbers as people read them, waveform
// envelopes, zero crossings, the pitch of a loop, how a tone of any rate is
// played, and the bank and list that the page saves.
(function (root) {
  "use strict";

  const SLOTS = 128;
  const HEADER_BYTES = 2336;
  const SLOTS_OFFSET = 32;
  const SLOT_BYTES = 18;
  // The longest wave the wave maker makes.
  const MAX_WAVE = 4096;
  const NO_LOOP = 0xFFFFFFFF;
  const NOTE_NAMES = ["C", "C\u266f", "D", "D\u266f", "E", "F", "F\u266f", "G", "G\u266f", "A", "A\u266f", "B"];

  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  }

  // Milliseconds below a second, seconds below a minute, m:ss above.
  function formatDuration(seconds) {
    if (!(seconds >= 0)) return "";
    if (seconds < 1) {
      const ms = seconds * 1000;
      return (ms < 10 ? ms.toFixed(2) : ms < 100 ? ms.toFixed(1) : ms.toFixed(0)) + " ms";
    }
    if (seconds < 60) return (seconds < 10 ? seconds.toFixed(3) : seconds.toFixed(2)) + " s";
    const whole = Math.round(seconds);
    const hours = Math.floor(whole / 3600);
    const minutes = Math.floor((whole % 3600) / 60);
    const rest = whole % 60;
    if (hours > 0) return hours + ":" + String(minutes).padStart(2, "0") + ":" + String(rest).padStart(2, "0");
    return minutes + ":" + String(rest).padStart(2, "0");
  }

  // "1 sample", "2 samples", "1,024 samples".
  function counted(n, word) {
    return grouped(n) + " " + word + (n === 1 ? "" : "s");
  }

  // "1 byte", "512 bytes", "4,096 bytes (4.0 KiB)".
  function formatSize(bytes) {
    const text = grouped(bytes) + (bytes === 1 ? " byte" : " bytes");
    if (bytes < 1024) return text;
    const kib = bytes / 1024;
    return text + " (" + (kib < 1024 ? kib.toFixed(1) + " KiB" : (kib / 1024).toFixed(1) + " MiB") + ")";
  }

  function hex(value) {
    return "0x" + (value >>> 0).toString(16).toUpperCase();
  }

  // A loop point in decimal samples, its hexadecimal beside it.
  function formatPoint(value) {
    return grouped(value) + " (" + hex(value) + ")";
  }

  // Consecutive numbers as ranges: [1, 2, 5] gives "1-2", "5".
  function ranges(numbers) {
    const out = [];
    for (let i = 0; i < numbers.length; ) {
      let j = i;
      while (j + 1 < numbers.length && numbers[j + 1] === numbers[j] + 1) j++;
      out.push(i === j ? String(numbers[i]) : numbers[i] + "-" + numbers[j]);
      i = j + 1;
    }
    return out;
  }

  // The min and max of each of `columns` columns over samples [from, to).
  function envelope(pcm, from, to, columns) {
    const min = new Uint8Array(columns);
    const max = new Uint8Array(columns);
    const span = to - from;
    for (let c = 0; c < columns; c++) {
      const a = from + Math.floor((c * span) / columns);
      const b = Math.max(a + 1, from + Math.floor(((c + 1) * span) / columns));
      let lo = 255;
      let hi = 0;
      for (let i = a; i < b && i < to; i++) {
        const v = pcm[i];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      // Each column meets its neighbour, so that the envelope is one shape.
      if (c > 0 && a > from) {
        const before = pcm[a - 1];
        if (before < lo) lo = before;
        if (before > hi) hi = before;
      }
      min[c] = lo;
      max[c] = hi;
    }
    return { min, max };
  }

  // The rising crossing of the midpoint nearest `index` within `radius`
  // samples (a crossing at i: pcm[i - 1] below 0x80, pcm[i] not), or
  // `index` itself when there is none.
  function snapToCrossing(pcm, index, radius, lowest, highest) {
    const lo = Math.max(1, lowest === undefined ? 1 : lowest, index - radius);
    const hi = Math.min(pcm.length - 1, highest === undefined ? pcm.length : highest, index + radius);
    let best = -1;
    for (let i = lo; i <= hi; i++) {
      if (pcm[i - 1] < 0x80 && pcm[i] >= 0x80 && (best < 0 || Math.abs(i - index) < Math.abs(best - index))) best = i;
    }
    return best < 0 ? index : best;
  }

  // The pitch a loop of `length` samples gives as a single cycle.
  // (A loop of one sample repeats a constant: it has no pitch.)
  function loopPitch(rate, length) {
    if (!(length > 1) || !(rate > 0)) return null;
    const hz = rate / length;
    const midi = 69 + 12 * Math.log2(hz / 440);
    const nearest = Math.round(midi);
    const cents = Math.round((midi - nearest) * 100);
    return { hz, note: noteName(nearest), cents };
  }

  // The tone's own period, in samples, over the `window` samples from
  // `from`: past the first fall of the normalised autocorrelation to zero,
  // the first peak that reaches 0.8 (a clearly repeating tone, found without
  // looking further), or else the first that comes within 90 % of the best;
  // refined between samples by a parabola. Null for a signal that does not
  // repeat (noise, silence) or repeats over more than `longest` samples.
  function tonePeriod(pcm, from, window, longest) {
    const n = Math.max(0, Math.min(window, pcm.length - from));
    const maxLag = Math.min(longest, Math.floor(n / 2));
    if (maxLag < 4) return null;
    let mean = 0;
    for (let i = 0; i < n; i++) mean += pcm[from + i];
    mean /= n;
    const x = new Float64Array(n);
    for (let i = 0; i < n; i++) x[i] = pcm[from + i] - mean;
    const r = new Float64Array(maxLag + 2).fill(NaN);
    const at = (lag) => {
      if (Number.isNaN(r[lag])) {
        let sum = 0, a = 0, b = 0;
        for (let i = 0; i + lag < n; i++) {
          sum += x[i] * x[i + lag];
          a += x[i] * x[i];
          b += x[i + lag] * x[i + lag];
        }
        r[lag] = a > 0 && b > 0 ? sum / Math.sqrt(a * b) : 0;
      }
      return r[lag];
    };
    const refined = (k) => {
      const bend = at(k - 1) - 2 * at(k) + at(k + 1);
      const shift = bend < 0 ? (0.5 * (at(k - 1) - at(k + 1))) / bend : 0;
      return { period: k + Math.max(-0.5, Math.min(0.5, shift)), strength: at(k) };
    };
    const peak = (k) => at(k) >= at(k - 1) && at(k) >= at(k + 1);
    let lag = 1;
    while (lag <= maxLag && at(lag) > 0) lag++;
    const first = Math.max(lag, 2);
    let best = 0;
    for (let k = first; k <= maxLag; k++) {
      if (at(k) >= 0.8 && peak(k)) return refined(k);
      best = Math.max(best, at(k));
    }
    if (best < 0.6) return null;
    for (let k = first; k <= maxLag; k++) if (at(k) >= 0.9 * best && peak(k)) return refined(k);
    return null;
  }

  // How many of the tone's periods a loop holds: a whole number keeps the
  // wave going across the seam. Past 20 periods the estimate is too coarse
  // to tell (and a long loop's pitch drifts): only about how many.
  function formatPeriods(length, period, rate) {
    if (!period) return "";
    const count = length / period.period;
    const of = " periods of the tone's " + formatPitch(loopPitch(rate, period.period));
    if (count >= 20) return "about " + grouped(Math.round(count)) + of;
    // Whole: the closest length in samples to a whole number of periods
    // (within half a sample, and a quarter more for the estimate).
    const whole = count >= 0.5 && Math.abs(length - Math.round(count) * period.period) <= 0.75;
    return count.toFixed(2) + of + (whole ? ", a whole number" : ", not a whole number");
  }

  function formatPitch(pitch) {
    if (!pitch) return "";
    const hz = pitch.hz >= 100 ? pitch.hz.toFixed(1) : pitch.hz >= 10 ? pitch.hz.toFixed(2) : pitch.hz.toFixed(3);
    const cents = pitch.cents === 0 ? "" : " " + (pitch.cents > 0 ? "+" : "\u2212") + Math.abs(pitch.cents) + " cents";
    return hz + " Hz, " + pitch.note + cents;
  }

  // How a tone of `rate` Hz and `size` samples is played: browsers take
  // buffers of 8000 Hz and more everywhere, so a slower tone's samples are
  // each held for `factor` frames (as the chip holds them), and what the
  // buffer's rate then differs from is made up by the playback rate.
  // A tone whose held buffer would pass `largest` frames (a slow tone of many
  // samples: a 1 Hz tone of 3,000 samples would take 24 million) is instead
  // played as it goes (`streamed`), each sample held while it sounds, so
  // that a page of slow tones keeps its memory.
  function bufferPlan(rate, size) {
    const floor = 8000;
    const largest = 1 << 20;  // frames in one buffer, at most: 4 MiB of floats
    const factor = rate >= floor ? 1 : Math.ceil(floor / rate);
    const bufferRate = rate * factor;
    return { factor, bufferRate, playbackRate: (rate * factor) / bufferRate, streamed: size * factor > largest };
  }

  // Whether samples are drawn as steps (each held until the next, as the
  // chip plays them): for a tone the page plays by holding its samples, and
  // wherever a sample takes a few pixels.
  function drawsSteps(pixelsPerSample, held) {
    return pixelsPerSample >= 4 || (held && pixelsPerSample >= 1);
  }

  // The step at a loop's seam: how far what plays into the loop start
  // across the jump (from the sample before the end) lies from what plays
  // into it in the tone (from the sample before the start). A loop from the
  // tone's start (a single cycle) has nothing before it: its wrap is judged
  // as it plays, against the steps the loop itself makes: the levels by
  // which the wrap's step is larger than the largest of them (or than twice
  // the steps beside it), and 0 for a ramp's wrap from one extreme to the
  // other (a saw). A seamless cycle steps by 0 or so.
  function seamStep(pcm, start, end) {
    if (!(end > start) || end > pcm.length || start >= pcm.length) return null;
    const across = pcm[start] - pcm[end - 1];
    if (start > 0) return Math.abs(across - (pcm[start] - pcm[start - 1]));
    let steepest = 0, low = pcm[0], high = pcm[0];
    for (let i = 1; i < end; i++) {
      steepest = Math.max(steepest, Math.abs(pcm[i] - pcm[i - 1]));
      low = Math.min(low, pcm[i]);
      high = Math.max(high, pcm[i]);
    }
    const near = 0.1 * (high - low);
    const first = pcm[0], last = pcm[end - 1];
    if (end > 2 && ((last - low <= near && high - first <= near) || (high - last <= near && first - low <= near))) return 0;
    // (The steepest part of a bright wave may lie across the wrap: as steep
    // as twice the steps beside it.)
    const beside = end > 2 ? Math.max(Math.abs(pcm[1] - pcm[0]), Math.abs(last - pcm[end - 2])) : steepest;
    return Math.max(0, Math.abs(across) - Math.max(steepest, 2 * beside));
  }

  // A note's name with its octave, MIDI numbering (60 is C4, 0 is C\u22121:
  // the octave's minus a true minus sign, never a tracker's dash).
  function noteName(midi) {
    const octave = Math.floor(midi / 12) - 1;
    return NOTE_NAMES[((midi % 12) + 12) % 12] + (octave < 0 ? "\u2212" + -octave : String(octave));
  }

  // The note nearest a pitch in Hz, or null.
  function nearestNote(hz) {
    if (!(hz > 0)) return null;
    return Math.round(69 + 12 * Math.log2(hz / 440));
  }

  // The bytes of the bank with each tone's loop fields as `loops` says
  // ({number: {start, end}}; NO_LOOP for none), and nothing else changed.
  function rebuildBank(bytes, loops) {
    const out = new Uint8Array(bytes);
    const view = new DataView(out.buffer, out.byteOffset, out.byteLength);
    for (const key of Object.keys(loops)) {
      const n = Number(key);
      if (!(n >= 0 && n < SLOTS)) continue;
      const at = SLOTS_OFFSET + SLOT_BYTES * n;
      view.setUint32(at + 8, loops[key].start >>> 0, true);
      view.setUint32(at + 12, loops[key].end >>> 0, true);
    }
    return out;
  }

  // One cycle of a wave as the bank stores it (0x80 the midpoint), of
  // `length` samples (1 to 4096) at `level` (0 to 1) of full scale: a
  // square of `duty` (0 to 1, the part high), a triangle, a saw, a sine,
  // noise from `seed`, or the sum of `harmonics` (up to 16 levels, the
  // first the fundamental's), scaled to its peak.
  function makeWave(recipe) {
    const length = Math.max(1, Math.min(MAX_WAVE, Math.floor(recipe.length) || 0));
    const level = Math.max(0, Math.min(1, recipe.level === undefined ? 1 : recipe.level));
    const values = new Float64Array(length);
    let seed = (recipe.seed >>> 0) || 1;
    const random = () => {
      // xorshift32: the same noise for the same seed, everywhere.
      seed ^= seed << 13; seed >>>= 0;
      seed ^= seed >>> 17;
      seed ^= seed << 5; seed >>>= 0;
      return seed / 4294967296;
    };
    const duty = recipe.duty === undefined ? 0.5 : Math.max(0, Math.min(1, recipe.duty));
    for (let i = 0; i < length; i++) {
      const p = i / length;
      switch (recipe.shape) {
        case "square": values[i] = i < Math.round(duty * length) ? 1 : -1; break;
        case "triangle": values[i] = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4; break;
        case "saw": values[i] = length === 1 ? 0 : 1 - (2 * i) / (length - 1); break;
        case "sine": values[i] = Math.sin(2 * Math.PI * p); break;
        case "noise": values[i] = 2 * random() - 1; break;
        case "harmonics": {
          let sum = 0;
          (recipe.harmonics || []).slice(0, 16).forEach((a, k) => { sum += (Number(a) || 0) * Math.sin(2 * Math.PI * (k + 1) * p); });
          values[i] = sum;
          break;
        }
        default: values[i] = 0;
      }
    }
    if (recipe.shape === "harmonics") {
      let peak = 0;
      for (const v of values) peak = Math.max(peak, Math.abs(v));
      if (peak > 0) for (let i = 0; i < length; i++) values[i] /= peak;
    }
    const out = new Uint8Array(length);
    for (let i = 0; i < length; i++) out[i] = Math.max(0, Math.min(255, Math.round(128 + 127 * level * values[i])));
    return out;
  }

  // The rate at which `length` samples of one cycle sound the note `midi`:
  // the frequency times the length, rounded, and how many cents off it is.
  function rateForNote(midi, length) {
    const hz = 440 * Math.pow(2, (midi - 69) / 12);
    const rate = Math.max(1, Math.min(65535, Math.round(hz * length)));
    const cents = Math.round(1200 * Math.log2(rate / length / hz) * 10) / 10;
    return { rate, cents: cents === 0 ? 0 : cents };
  }

  // The bank as the link builds it from the saved list and tones: the
  // header, then the tones' data back to back in slot order (`tones` in
  // that order: {number, pcm, rate, loopStart, loopEnd}).
  function buildBank(tones) {
    let total = 0;
    for (const t of tones) total += t.pcm.length;
    const out = new Uint8Array(HEADER_BYTES + total);
    const view = new DataView(out.buffer);
    out.set([0x50, 0x5a, 0x49, 0x31]);  // "PZI1"
    let top = 0;
    for (const t of tones) {
      const at = SLOTS_OFFSET + SLOT_BYTES * t.number;
      view.setUint32(at, top, true);
      view.setUint32(at + 4, t.pcm.length, true);
      view.setUint32(at + 8, t.loopStart >>> 0, true);
      view.setUint32(at + 12, t.loopEnd >>> 0, true);
      view.setUint16(at + 16, t.rate, true);
      out.set(t.pcm, HEADER_BYTES + top);
      top += t.pcm.length;
    }
    return out;
  }

  // A tone as korvex U writes it, TEMP_nnn.PC8: each byte's top bit
  // turned, as the list's /PN takes it back.
  function toneFile(number, pcm) {
    const bytes = new Uint8Array(pcm.length);
    for (let i = 0; i < pcm.length; i++) bytes[i] = pcm[i] ^ 0x80;
    return { name: "TEMP_" + String(number).padStart(3, "0") + ".PC8", bytes };
  }

  function hex8(value) {
    return (value >>> 0).toString(16).toUpperCase().padStart(8, "0");
  }

  // The .LZI list that `korvex IZ` writes for the bank: its bank line (the
  // name's own bytes), then a line per tone with a rate, with its loop when
  // it has both points, naming the TEMP_nnn.PC8 files that `korvex U`
  // writes. CR LF line ends.
  function lziBytes(baseBytes, tones) {
    let text = "";
    for (const tone of tones) {
      if (!tone.rate) continue;
      const file = "TEMP_" + String(tone.number).padStart(3, "0") + ".PC8";
      const looped = tone.loopStart !== NO_LOOP && tone.loopEnd !== NO_LOOP;
      text += looped
        ? tone.number + "=\t/PN /R" + tone.rate + " /L$" + hex8(tone.loopStart) + " $" + hex8(tone.loopEnd) + "\t" + file + "\r\n"
        : tone.number + "=\t/PN /R" + tone.rate + "\t\t\t\t" + file + "\r\n";
    }
    const head = Array.from(baseBytes).concat(Array.from(".PZI\r\n", (c) => c.charCodeAt(0)));
    return new Uint8Array(head.concat(Array.from(text, (c) => c.charCodeAt(0))));
  }

  function decodeBase64(text) {
    const raw = typeof atob === "function" ? atob(text) : Buffer.from(text, "base64").toString("binary");
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // Where a looping tone plays after `frames` samples at its own rate:
  // through the loop end once, then round the loop.
  function playPosition(frames, size, loopStart, loopEnd, looped) {
    if (looped && loopEnd > loopStart && frames >= loopEnd) {
      return loopStart + ((frames - loopStart) % (loopEnd - loopStart));
    }
    return Math.min(frames, size);
  }

  // Ticks of a time ruler over [from, to) seconds, about `count` of them,
  // at 1, 2 or 5 times a power of ten.
  function rulerTicks(from, to, count) {
    const span = to - from;
    if (!(span > 0)) return [];
    const raw = span / Math.max(1, count);
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
    const ticks = [];
    for (let t = Math.ceil(from / step) * step; t <= to + step * 1e-9; t += step) ticks.push(+t.toPrecision(12));
    return { step, ticks };
  }

  function formatTick(seconds, step) {
    if (step < 1) {
      const ms = seconds * 1000;
      const digits = step * 1000 >= 1 ? 0 : Math.min(3, Math.ceil(-Math.log10(step * 1000)));
      return ms.toFixed(digits) + " ms";
    }
    return seconds.toFixed(step >= 1 ? 0 : 1) + " s";
  }

  // A suggestion's quality as the finder gives it: its seam error in dB
  // (10 log10 E: -30 dB is a seam whose two sides differ by a thousandth of
  // their energy), how many of the tone's periods it holds and, for a quiet
  // loop, its level against the tone's loudest part (dB, negative).
  function formatSuggestion(start, end, error, periods, quietDb) {
    const db = 10 * Math.log10(Math.max(error, 1e-12));
    let text = grouped(start) + "\u2013" + grouped(end) + ": seam " + (db < -99.95 ? "below \u2212100" : formatSigned(db, 1)) + " dB";
    if (periods > 0) text += ", " + periods.toFixed(2) + (periods === 1 ? " period" : " periods");
    if (quietDb !== undefined) text += ", " + Math.abs(quietDb).toFixed(1) + " dB below the loudest part";
    return text;
  }

  // A number with its sign, the minus as a minus sign.
  function formatSigned(value, digits) {
    const text = Math.abs(value).toFixed(digits);
    return (value < 0 && Number(text) !== 0 ? "\u2212" : "") + text;
  }

  // The loop's crossfade, as korvex L --crossfade makes it, bit for bit:
  // the same gains, sums and rounding in the same order.
  function quarterSine(t) {
    const x = 1.5707963267948966 * t;
    const x2 = x * x;
    return x * (1 + x2 * (-1 / 6.0 + x2 * (1 / 120.0 + x2 * (-1 / 5040.0 + x2 * (1 / 362880.0)))));
  }

  function roundHalfAway(x) {
    const whole = Math.trunc(x);
    const part = x - whole;
    if (part >= 0.5) return whole + 1;
    if (part <= -0.5) return whole - 1;
    return whole;
  }

  // What a crossfade of `n` samples says, where `asked` were asked for.
  function crossfadeWords(n, asked) {
    return "the seam crossfaded over " + counted(n, "sample") + (n < asked ? " (as many as the loop allows)" : "");
  }

  // The crossfade that fits a loop: cut to its length and to its start.
  function crossfadeLength(length, start, end) {
    if (end <= start) return 0;
    return Math.max(0, Math.min(length, end - start, start));
  }

  // Blends the `length` values of `pcm` before the loop's end into those
  // before its start, in place: the k-th of n takes (k + 1) / n of the
  // second; equal-power gains where the two are unlike (correlation below
  // 0.5), linear where alike. Returns the length used.
  function crossfade(pcm, start, end, length) {
    const n = crossfadeLength(length, start, end);
    if (n === 0) return 0;
    let cross = 0, energyA = 0, energyB = 0;
    for (let k = 0; k < n; k++) {
      const a = pcm[end - n + k] - 128, b = pcm[start - n + k] - 128;
      cross += a * b;
      energyA += a * a;
      energyB += b * b;
    }
    const alike = cross > 0 && 4 * cross * cross >= energyA * energyB;
    for (let k = 0; k < n; k++) {
      const t = (k + 1) / n;
      const into = alike ? t : quarterSine(t);
      const from = alike ? 1 - t : quarterSine(1 - t);
      const a = pcm[end - n + k] - 128, b = pcm[start - n + k] - 128;
      const value = roundHalfAway(from * a + into * b) + 128;
      pcm[end - n + k] = Math.min(255, Math.max(0, value));
    }
    return n;
  }

  const core = {
    SLOTS, HEADER_BYTES, NO_LOOP, formatDuration, formatSize, formatPoint, hex, ranges, envelope, snapToCrossing,
    loopPitch, formatPitch, tonePeriod, formatPeriods, bufferPlan, rebuildBank, lziBytes, decodeBase64, playPosition, rulerTicks, formatTick,
    grouped, formatSuggestion, crossfadeLength, crossfade, drawsSteps, seamStep, noteName, nearestNote, counted,
    crossfadeWords, makeWave, rateForNote, buildBank, toneFile, MAX_WAVE, formatSigned,
  };
  if (typeof module === "object" && module.exports) module.exports = core;
  else root.KorvexCore = core;
})(this);
