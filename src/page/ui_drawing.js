// The bank page, its drawings: the waveform, the loop repeated, the strip,
// the ruler and the seam. (Part of the page's one script: see ui_tones.js.)
  // ---- drawing -----------------------------------------------------------
  const css = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  function xOf(t, sample) {
    const width = t.dom.canvas.clientWidth;
    return ((sample - t.view.from) / (t.view.to - t.view.from)) * width;
  }
  function sampleAt(t, x) {
    const width = t.dom.canvas.clientWidth || 1;
    return Math.round(t.view.from + (x / width) * (t.view.to - t.view.from));
  }
  // A canvas sized to the pixels it is shown at, cleared.
  function surface(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const g = canvas.getContext("2d");
    g.clearRect(0, 0, width, height);
    return { g, width, height, ratio };
  }
  // The midpoint across a drawing.
  function centreLine(g, width, at, ratio) {
    g.strokeStyle = css("--rule");
    g.lineWidth = ratio;
    g.beginPath();
    g.moveTo(0, at);
    g.lineTo(width, at);
    g.stroke();
  }
  // One column of min to max for each pixel.
  function fillEnvelope(g, env, y, ratio, color) {
    g.fillStyle = color;
    for (let c = 0; c < env.min.length; c++) {
      const top = y(env.max[c]);
      g.fillRect(c, top, 1, Math.max(ratio, y(env.min[c]) - top));
    }
  }
  function draw(t) {
    if (!t.dom.canvas || !t.section || t.section.hidden) return;
    const { g, width, height, ratio } = surface(t.dom.canvas);
    const { from, to } = t.view;
    const x = (s) => ((s - from) / (to - from)) * width;
    const y = (v) => ((255 - v) / 255) * (height - 2) + 1;
    if (loopInside(t)) {
      g.fillStyle = css("--loop");
      g.fillRect(x(t.loopStart), 0, x(t.loopEnd) - x(t.loopStart), height);
    }
    centreLine(g, width, y(128), ratio);
    const wave = css("--wave");
    const span = to - from;
    if (span > width) {
      fillEnvelope(g, K.envelope(t.pcm, Math.max(0, from), Math.min(t.pcm.length, to), width), y, ratio, wave);
    } else {
      // Each sample held until the next, as the chip plays it, where the
      // page holds them or they are a few pixels wide; else a line through
      // the samples, as the browser plays a tone at its own rate.
      const steps = K.drawsSteps(width / ratio / span, K.bufferPlan(t.rate, t.pcm.length).factor > 1);
      g.strokeStyle = wave;
      g.lineWidth = 1.5 * ratio;
      g.beginPath();
      const first = Math.max(0, Math.floor(from));
      const last = Math.min(t.pcm.length - 1, Math.ceil(to));
      for (let i = first; i <= last; i++) {
        if (i === first) g.moveTo(x(i), y(t.pcm[i]));
        else g.lineTo(x(i), y(t.pcm[i]));
        if (steps) g.lineTo(x(i + 1), y(t.pcm[i]));
      }
      g.stroke();
      if (!steps && width / span >= 6) {
        g.fillStyle = wave;
        for (let i = first; i <= last; i++) {
          g.beginPath();
          g.arc(x(i), y(t.pcm[i]), 2.5 * ratio, 0, 2 * Math.PI);
          g.fill();
        }
      }
    }
    if (t.pen && t.selected !== undefined && t.selected >= from && t.selected < to) {
      // The sample the keys move.
      g.strokeStyle = css("--mark");
      g.lineWidth = 2 * ratio;
      g.strokeRect(x(t.selected), y(t.pcm[t.selected]) - 4 * ratio, Math.max(2 * ratio, x(t.selected + 1) - x(t.selected)), 8 * ratio);
    }
    const mark = (at, color, dashed) => {
      const px = Math.min(width - ratio, Math.max(ratio, x(at)));
      g.strokeStyle = color;
      g.lineWidth = 2 * ratio;
      g.setLineDash(dashed ? [5 * ratio, 4 * ratio] : []);
      g.beginPath();
      g.moveTo(px, 0);
      g.lineTo(px, height);
      g.stroke();
      g.setLineDash([]);
    };
    if (loopInside(t)) {
      mark(t.loopStart, css("--mark"), false);
      mark(t.loopEnd, css("--mark"), false);
    }
    if (t.size >= from && t.size <= to) mark(t.size, css("--end"), true);
    drawRuler(t);
    drawStrip(t);
    drawSplice(t);
    drawCycles(t);
    placeHandles(t);
  }
  // A short loop (a single cycle, a wavetable) drawn as it plays, again and
  // again, so that its seam shows between the repeats.
  const REPEATS = 4;
  function drawCycles(t) {
    const canvas = t.dom.cycles;
    if (!canvas) return;
    const shown = loopInside(t) && t.loopEnd - t.loopStart <= 4096;
    t.dom.cyclesBox.hidden = !shown;
    if (!shown) return;
    const { g, width, height, ratio } = surface(canvas);
    const length = t.loopEnd - t.loopStart;
    const total = length * REPEATS;
    const x = (k) => (k / total) * width;
    const y = (v) => ((255 - v) / 255) * (height - 2) + 1;
    centreLine(g, width, y(128), ratio);
    const wave = css("--wave");
    if (total > width) {
      g.fillStyle = wave;
      // Each column from the last value of the one before it: the trace
      // stays joined where the wave jumps between columns (a square).
      for (let c = 0; c < width; c++) {
        let lo = 255, hi = 0;
        const a = Math.floor((c * total) / width), b = Math.max(a + 1, Math.floor(((c + 1) * total) / width));
        for (let k = Math.max(0, a - 1); k < b; k++) {
          const v = t.pcm[t.loopStart + (k % length)];
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
        g.fillRect(c, y(hi), 1, Math.max(ratio, y(lo) - y(hi)));
      }
    } else {
      g.strokeStyle = wave;
      g.lineWidth = 1.5 * ratio;
      g.beginPath();
      for (let k = 0; k < total; k++) {
        const v = t.pcm[t.loopStart + (k % length)];
        if (k === 0) g.moveTo(x(k), y(v));
        else g.lineTo(x(k), y(v));
        g.lineTo(x(k + 1), y(v));
      }
      g.stroke();
    }
    g.strokeStyle = css("--mark");
    g.setLineDash([4 * ratio, 3 * ratio]);
    for (let r = 1; r < REPEATS; r++) {
      g.beginPath();
      g.moveTo(x(r * length), 0);
      g.lineTo(x(r * length), height);
      g.stroke();
    }
    g.setLineDash([]);
    const whole = t.loopStart === 0 && t.loopEnd === t.size;
    t.dom.cyclesCaption.textContent = (whole ? "The whole tone is its loop, a single cycle: " : "The loop, ") +
      K.counted(length, "sample") + ", played " + REPEATS +
      " times over; dashed, each seam.";
  }
  // While zoomed in, the whole tone in a thin strip under the ruler, with
  // the loop and the part shown marked: where the view is, and a way back.
  function drawStrip(t) {
    const strip = t.dom.strip;
    strip.hidden = t.view.to - t.view.from >= t.size;
    if (strip.hidden) return;
    const { g, width, height, ratio } = surface(strip);
    const x = (s) => (s / t.size) * width;
    const y = (v) => ((255 - v) / 255) * (height - 2) + 1;
    if (!t.stripEnvelope || t.stripEnvelope.width !== width) {
      t.stripEnvelope = { width, env: K.envelope(t.pcm, 0, t.pcm.length, width) };
    }
    if (loopInside(t)) {
      g.fillStyle = css("--loop");
      g.fillRect(x(t.loopStart), 0, x(t.loopEnd) - x(t.loopStart), height);
    }
    fillEnvelope(g, t.stripEnvelope.env, y, ratio, css("--faint"));
    const left = x(t.view.from);
    const shown = Math.max(2 * ratio, x(t.view.to) - left);
    g.strokeStyle = css("--mark");
    g.lineWidth = 2 * ratio;
    g.strokeRect(left + ratio, ratio, shown - 2 * ratio, height - 2 * ratio);
  }
  // A press on the strip centres the view there; dragging moves it along.
  function dragStrip(t, event) {
    event.preventDefault();
    const strip = t.dom.strip;
    if (strip.setPointerCapture) strip.setPointerCapture(event.pointerId);
    const move = (e) => {
      const rect = strip.getBoundingClientRect();
      const at = ((e.clientX - rect.left) / Math.max(1, rect.width)) * t.size;
      const span = t.view.to - t.view.from;
      setView(t, at - span / 2, at + span / 2);
    };
    const done = () => {
      strip.removeEventListener("pointermove", move);
      strip.removeEventListener("pointerup", done);
      strip.removeEventListener("pointercancel", done);
    };
    strip.addEventListener("pointermove", move);
    strip.addEventListener("pointerup", done);
    strip.addEventListener("pointercancel", done);
    move(event);
  }
  function drawRuler(t) {
    const canvas = t.dom.ruler;
    const { g, width, ratio } = surface(canvas);
    const from = t.view.from / t.rate;
    const to = t.view.to / t.rate;
    const ruler = K.rulerTicks(from, to, Math.max(2, Math.floor(canvas.clientWidth / 90)));
    g.fillStyle = css("--dim");
    g.strokeStyle = css("--dim");
    g.font = 11 * ratio + "px system-ui, sans-serif";
    g.textBaseline = "top";
    for (const tick of ruler.ticks || []) {
      const px = ((tick - from) / (to - from)) * width;
      g.fillRect(px, 0, ratio, 5 * ratio);
      const label = K.formatTick(tick, ruler.step);
      const w = g.measureText(label).width;
      g.fillText(label, Math.min(width - w, Math.max(0, px - w / 2)), 7 * ratio);
    }
  }
  // The seam: the samples just before the loop end, then those from the
  // loop start on, as they are played, with the samples just before the
  // start and just after the end shown faint behind them.
  function drawSplice(t) {
    if (!t.dom.splice) return;
    const { g, width, height, ratio } = surface(t.dom.splice);
    if (!loopInside(t)) {
      t.dom.spliceCaption.textContent = "The seam shows when the tone has a loop inside its data.";
      return;
    }
    const W = Math.min(t.seamWidth, t.loopEnd - t.loopStart);
    const x = (k) => ((k + W) / (2 * W)) * width;  // k from -W to W, 0 at the seam
    const y = (v) => ((255 - v) / 255) * (height - 2) + 1;
    const at = (i) => (i >= 0 && i < t.pcm.length ? t.pcm[i] : null);
    const line = (sample, color, widthPx) => {
      g.strokeStyle = color;
      g.lineWidth = widthPx * ratio;
      g.beginPath();
      let started = false;
      for (let k = -W; k < W; k++) {
        const v = sample(k);
        if (v === null) { started = false; continue; }
        if (!started) g.moveTo(x(k), y(v));
        else g.lineTo(x(k), y(v));
        started = true;
      }
      g.stroke();
    };
    centreLine(g, width, y(128), ratio);
    line((k) => at(k < 0 ? t.loopStart + k : t.loopEnd + k), css("--faint"), 1);
    line((k) => at(k < 0 ? t.loopEnd + k : t.loopStart + k), css("--wave"), 2);
    g.strokeStyle = css("--mark");
    g.lineWidth = 2 * ratio;
    g.beginPath();
    g.moveTo(x(0), 0);
    g.lineTo(x(0), height);
    g.stroke();
    const jump = K.seamStep(t.pcm, t.loopStart, t.loopEnd);
    t.dom.spliceCaption.textContent = "The seam: " + W + " samples before the loop end, then " + W +
      " from the loop start, as played; faint, the samples that would follow without the loop. Step at the seam: " +
      jump + (jump === 1 ? " level" : " levels") + ".";
  }
