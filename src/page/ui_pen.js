// The bank page, drawing the wave: the pencil, the line and the keys.
// (Part of the page's one script: see ui_tones.js.)
  // ---- drawing the wave ---------------------------------------------------
  // Whether the view shows the samples as steps, where each can be drawn.
  function drawable(t) {
    const width = t.dom.canvas.clientWidth || 1;
    const span = t.view.to - t.view.from;
    return span <= width && K.drawsSteps(width / span, K.bufferPlan(t.rate, t.pcm.length).factor > 1);
  }
  function sayPen(t) {
    const d = t.dom;
    if (!d.pencil) return;
    d.pencil.setAttribute("aria-pressed", String(t.pen === "pencil"));
    d.line.setAttribute("aria-pressed", String(t.pen === "line"));
    d.penText.textContent = !t.pen ? "" : !drawable(t) ? "Zoom in until the samples show as steps to draw them." :
      "Sample " + K.grouped(t.selected) + ": " + t.pcm[t.selected] + (t.pen === "line" ? "; drag a straight run." : "; drag to draw.");
  }
  // Where a pointer is on the waveform: the sample under it and the level
  // its height gives.
  function penPoint(t, e) {
    const rect = t.dom.canvas.getBoundingClientRect();
    const width = rect.width || 1, height = rect.height || 1;
    const sample = Math.floor(t.view.from + ((e.clientX - rect.left) / width) * (t.view.to - t.view.from));
    const value = Math.round(255 - ((e.clientY - rect.top - 1) / Math.max(1, height - 2)) * 255);
    return { sample: Math.max(0, Math.min(t.pcm.length - 1, sample)), value: Math.max(0, Math.min(255, value)) };
  }
  // Sets the samples from `a` to `b` (each {sample, value}) on a straight run.
  function penRun(t, a, b) {
    const from = Math.min(a.sample, b.sample), to = Math.max(a.sample, b.sample);
    for (let i = from; i <= to; i++) {
      const k = to === from ? 1 : (i - a.sample) / (b.sample - a.sample);
      t.pcm[i] = Math.round(a.value + (b.value - a.value) * k);
    }
    t.stroke.low = Math.min(t.stroke.low, from);
    t.stroke.high = Math.max(t.stroke.high, to);
  }
  function penDown(t, e) {
    e.preventDefault();
    if (t.dom.canvas.setPointerCapture) t.dom.canvas.setPointerCapture(e.pointerId);
    const point = penPoint(t, e);
    t.stroke = { pointer: e.pointerId, before: t.pcm.slice(), anchor: point, last: point, low: point.sample,
      high: point.sample, heard: 0 };
    penRun(t, point, point);
    t.selected = point.sample;
    penChanged(t, false);
  }
  function penMove(t, e) {
    const point = penPoint(t, e);
    if (t.pen === "line") {
      // The run from where the press began, the samples it left as they were.
      t.pcm.set(t.stroke.before.subarray(t.stroke.low, t.stroke.high + 1), t.stroke.low);
      penRun(t, t.stroke.anchor, point);
    } else {
      penRun(t, t.stroke.last, point);
    }
    t.stroke.last = point;
    t.selected = point.sample;
    penChanged(t, false);
  }
  function penUp(t) {
    const stroke = t.stroke;
    t.stroke = null;
    let low = stroke.high + 1, high = stroke.low - 1;
    for (let i = stroke.low; i <= stroke.high; i++) {
      if (t.pcm[i] !== stroke.before[i]) {
        low = Math.min(low, i);
        high = Math.max(high, i);
      }
    }
    if (high >= low) {
      t.undo.push([t.loopStart, t.loopEnd, { at: low, bytes: stroke.before.slice(low, high + 1) }]);
      t.redo.length = 0;
      announce("Tone " + t.number + ": " + K.counted(high - low + 1, "sample") + " drawn");
    }
    penChanged(t, true);
  }
  // Drawn samples are heard at once while the tone plays (its sound made
  // anew a few times a second during a stroke, and at its end).
  function penChanged(t, done) {
    const now = performance.now();
    if (done || !t.stroke || now - t.stroke.heard > 120) {
      if (t.stroke) t.stroke.heard = now;
      samplesChanged(t);
      describe(t);
    } else {
      t.buffers = null;
      draw(t);
    }
    sayPen(t);
  }
  function penKey(t, e) {
    if (!drawable(t)) return false;
    const size = t.pcm.length;
    if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      t.selected = Math.max(0, Math.min(size - 1, t.selected + (e.key === "ArrowLeft" ? -1 : 1)));
      keepVisible(t, t.selected);
      sayPen(t);
      draw(t);
      return true;
    }
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return false;
    const by = (e.shiftKey ? 16 : 1) * (e.key === "ArrowUp" ? 1 : -1);
    const at = t.selected;
    const value = Math.max(0, Math.min(255, t.pcm[at] + by));
    if (value === t.pcm[at]) return true;
    t.undo.push([t.loopStart, t.loopEnd, { at, bytes: t.pcm.slice(at, at + 1) }]);
    t.redo.length = 0;
    t.pcm[at] = value;
    samplesChanged(t);
    describe(t);
    sayPen(t);
    announce("Tone " + t.number + ": sample " + K.grouped(at) + " now " + value);
    return true;
  }
