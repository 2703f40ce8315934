// The bank page, the loop editor: loop points, undo, crossfades, the view's
// zoom and pan. (Part of the page's one script: see ui_tones.js.)
  // ---- the loop editor ---------------------------------------------------
  let snapping = true;
  function placeHandles(t) {
    for (const which of ["start", "end"]) {
      const handle = t.dom[which];
      if (!handle) continue;
      const visible = loopInside(t);
      handle.hidden = !visible;
      if (!visible) continue;
      const value = which === "start" ? t.loopStart : t.loopEnd;
      handle.style.left = Math.min(t.dom.canvas.clientWidth, Math.max(0, xOf(t, value))) + "px";
      handle.setAttribute("aria-valuenow", String(value));
      handle.setAttribute("aria-valuemin", String(which === "start" ? 0 : t.loopStart + 1));
      handle.setAttribute("aria-valuemax", String(which === "start" ? t.loopEnd - 1 : t.size));
      handle.setAttribute("aria-valuetext", K.counted(value, "sample") + ", " + K.formatDuration(value / t.rate));
    }
  }
  function describe(t, later) {
    const row = document.getElementById("row-loop-" + t.number);
    if (row) row.textContent = loopInside(t) ? K.grouped(t.loopStart) + "\u2013" + K.grouped(t.loopEnd) : hasLoop(t) ? "outside" : "none";
    if (!t.section) {
      markEdited();
      return;
    }
    t.dom.loop.textContent = loopText(t, later);
    t.dom.loop.classList.toggle("outside", hasLoop(t) && !loopInside(t));
    t.dom.addLoop.hidden = loopInside(t);
    t.dom.removeLoop.hidden = !hasLoop(t);
    t.dom.undo.disabled = t.undo.length === 0;
    t.dom.redo.disabled = t.redo.length === 0;
    if (t.dom.playLoop[0]) t.dom.playLoop[0].disabled = !loopInside(t);
    if (t.dom.playInLoop) t.dom.playInLoop.disabled = !loopInside(t);
    if (t.dom.seamTools) for (const button of t.dom.seamTools.children) button.disabled = !loopInside(t);
    if (t.dom.fades) {
      t.dom.fades.hidden = !loopInside(t);
      // A loop from the tone's first sample has nothing before it to fade from.
      const fromStart = loopInside(t) && t.loopStart === 0;
      t.dom.fade.disabled = fromStart;
      t.dom.fadeWhy.textContent = fromStart ? "Nothing before the loop start to fade from: the loop begins at the tone's first sample." : "";
    }
    if (t.dom.fields) {
      t.dom.fields.hidden = !loopInside(t);
      t.dom.startField.value = String(t.loopStart);
      t.dom.endField.value = String(t.loopEnd);
    }
    markEdited();
  }
  function setLoop(t, loopStart, loopEnd, record) {
    if (loopStart === t.loopStart && loopEnd === t.loopEnd) return;
    if (record !== false) {
      t.undo.push([t.loopStart, t.loopEnd]);
      t.redo.length = 0;
    }
    t.loopStart = loopStart;
    t.loopEnd = loopEnd;
    describe(t);
    draw(t);
    followLoop(t);
  }
  // An edit to undo is the loop as it was, and, for a crossfade, the
  // samples it changed as they were.
  function undo(t, back) {
    const from = back ? t.undo : t.redo;
    const to = back ? t.redo : t.undo;
    if (from.length === 0) return;
    const [s, e, patch, wave] = from.pop();
    to.push([t.loopStart, t.loopEnd, patch && { at: patch.at, bytes: t.pcm.slice(patch.at, patch.at + patch.bytes.length) },
      wave && { pcm: t.pcm, rate: t.rate, replaced: t.replaced }]);
    if (patch) {
      t.pcm.set(patch.bytes, patch.at);
      samplesChanged(t);
    }
    if (wave) {
      // A wave made in the tone's place, or the tone it replaced, back.
      setWave(t, wave.pcm, wave.rate, wave.replaced);
      t.loopStart = s;
      t.loopEnd = e;
      reopen(t);
    }
    setLoop(t, s, e, false);
    // (A crossfade leaves the loop where it was: the buttons and the edited
    // line are said anew all the same.)
    describe(t);
    announce((back ? "Undone: " : "Redone: ") + "tone " + t.number + (patch ? " samples and" : "") + " loop " + loopText(t));
  }
  // The tone's samples changed: its sound and drawings are made anew, and a
  // sound of it that plays goes on with the new samples.
  function samplesChanged(t) {
    if (!t.made && !t.replaced) {
      const was = original.subarray(K.HEADER_BYTES + t.top, K.HEADER_BYTES + t.top + t.pcm.length);
      t.samplesEdited = t.pcm.some((v, i) => v !== was[i]);
    }
    t.buffers = null;
    t.stripEnvelope = null;
    t.period = null;
    for (const [button, sound] of Array.from(sounds)) {
      if (sound.tone !== t) continue;
      const looped = sound.looped;
      stop(button);
      start(button, t, looped, sound.semitones || 0, looped ? t.loopStart : 0);
    }
    draw(t);
  }
  // Crossfades the seam of the tone's loop over `length` samples, as
  // korvex L --crossfade does.
  function crossfadeSeam(t, length) {
    if (!loopInside(t)) return;
    const n = K.crossfadeLength(length, t.loopStart, t.loopEnd);
    if (n === 0) return;
    const at = t.loopEnd - n;
    t.undo.push([t.loopStart, t.loopEnd, { at, bytes: t.pcm.slice(at, t.loopEnd) }]);
    t.redo.length = 0;
    K.crossfade(t.pcm, t.loopStart, t.loopEnd, n);
    samplesChanged(t);
    describe(t);
    announce("Tone " + t.number + ": " + K.crossfadeWords(n, length));
  }
  // Moves one loop point, kept inside the data and on its side of the other.
  function movePoint(t, which, value, record) {
    if (which === "start") setLoop(t, Math.max(0, Math.min(value, t.loopEnd - 1)), t.loopEnd, record);
    else setLoop(t, t.loopStart, Math.min(t.size, Math.max(value, t.loopStart + 1)), record);
  }
  function keyOnHandle(event, t, which) {
    const value = which === "start" ? t.loopStart : t.loopEnd;
    const step = event.shiftKey ? 100 : 1;
    let next = null;
    if (event.key === "ArrowLeft" || event.key === "ArrowDown") next = value - step;
    else if (event.key === "ArrowRight" || event.key === "ArrowUp") next = value + step;
    else if (event.key === "PageDown") next = value - 1000;
    else if (event.key === "PageUp") next = value + 1000;
    else if (event.key === "Home") next = which === "start" ? 0 : t.loopStart + 1;
    else if (event.key === "End") next = which === "start" ? t.loopEnd - 1 : t.size;
    if (next === null) return;
    event.preventDefault();
    movePoint(t, which, next, true);
    keepVisible(t, which === "start" ? t.loopStart : t.loopEnd);
  }
  function keepVisible(t, sample) {
    const span = t.view.to - t.view.from;
    if (sample >= t.view.from && sample <= t.view.to) return;
    setView(t, sample - span / 2, sample + span / 2);
  }
  // Dragging a loop point: from its handle, or from the waveform near one.
  function drag(t, which, event) {
    event.preventDefault();
    const target = event.currentTarget;
    target.setPointerCapture(event.pointerId);
    const before = [t.loopStart, t.loopEnd];
    const radius = Math.max(1, Math.round(((t.view.to - t.view.from) / Math.max(1, t.dom.canvas.clientWidth)) * 8));
    const move = (e) => {
      const rect = t.dom.canvas.getBoundingClientRect();
      let sample = Math.max(0, Math.min(t.size, sampleAt(t, e.clientX - rect.left)));
      if (snapping) sample = K.snapToCrossing(t.pcm, sample, radius);
      movePoint(t, which, sample, false);
    };
    const done = () => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", done);
      target.removeEventListener("pointercancel", done);
      if (before[0] !== t.loopStart || before[1] !== t.loopEnd) {
        t.undo.push(before);
        t.redo.length = 0;
        describe(t);
        announce("Tone " + t.number + " loop " + loopText(t));
      }
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", done);
    target.addEventListener("pointercancel", done);
    move(event);
  }

  // ---- zoom and pan --------------------------------------------------------
  function setView(t, from, to) {
    const shortest = Math.min(t.size, 8);
    let span = Math.max(shortest, Math.min(t.size, to - from));
    from = Math.max(0, Math.min(t.size - span, from));
    t.view = { from, to: from + span };
    if (!t.dom.zoomText) return;
    t.dom.zoomText.textContent = span >= t.size ? "whole tone" :
      K.grouped(Math.round(span)) + " of " + K.counted(t.size, "sample") + " shown";
    draw(t);
  }
  function zoom(t, factor, around) {
    const at = around === undefined ? (t.view.from + t.view.to) / 2 : around;
    const span = (t.view.to - t.view.from) * factor;
    const left = (at - t.view.from) / (t.view.to - t.view.from);
    setView(t, at - span * left, at - span * left + span);
  }
  function pan(t, fraction) {
    const span = t.view.to - t.view.from;
    setView(t, t.view.from + span * fraction, t.view.to + span * fraction);
  }
  function zoomToSeam(t) {
    if (!loopInside(t)) return;
    const span = Math.min(t.size, 96);
    setView(t, t.loopEnd - span / 2, t.loopEnd + span / 2);
  }
