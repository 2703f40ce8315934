// The bank page: an overview of the tones (each with its numbers, a small
// waveform and a player), and one tone's editor at a time, chosen there or
// by #tone-N in the address: its waveform drawn at the width it is shown
// (zoomed and panned down to single samples, drawn as steps where the chip
// holds them), a player whose buttons toggle, and a loop editor: loop
// points dragged on the waveform or moved by keys, snapped to zero
// crossings, heard live while a loop plays, with a view of the seam, the
// pitch the loop gives, suggestions from korvex's loop finder, a crossfade,
// undo, a keyboard of two octaves, and the bank and its list saved back.
(function () {
  "use strict";
  const K = window.KorvexCore;
  const facts = JSON.parse(document.getElementById("bank-facts").textContent);
  const bank = K.decodeBase64(document.getElementById("bank-bytes").textContent.trim());
  // The bank as the page got it: what an edit is told against.
  const original = bank.slice();

  // ---- the tones --------------------------------------------------------
  const tones = [];
  const empty = [];
  facts.slots.forEach((slot, n) => {
    const [top, size, loopStart, loopEnd, rate] = slot;
    if (rate === 0) {
      empty.push({ n, size });
      return;
    }
    const start = K.HEADER_BYTES + top;
    const available = Math.max(0, Math.min(size, bank.length - start));
    tones.push({
      number: n, top, size, rate, loopStart, loopEnd,
      pcm: bank.subarray(start, start + available),
      suggestions: facts.suggestions[String(n)] || [],
      undo: [], redo: [], view: { from: 0, to: Math.max(1, size) }, seamWidth: 48,
      dom: {}, buffers: null, section: null, errors: [], octave: 0, made: false, replaced: false,
    });
  });
  const byNumber = new Map(tones.map((t) => [t.number, t]));
  const hasLoop = (t) => t.loopStart !== K.NO_LOOP || t.loopEnd !== K.NO_LOOP;
  const loopInside = (t) => t.loopStart !== K.NO_LOOP && t.loopEnd !== K.NO_LOOP && t.loopStart < t.loopEnd &&
    t.loopEnd <= t.size;

  const el = (tag, attributes, ...children) => {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (value === false || value === null || value === undefined) continue;
      if (key === "class") node.className = value;
      else if (key === "text") node.textContent = value;
      else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value === true ? "" : value);
    }
    for (const child of children) if (child !== null && child !== undefined) node.append(child);
    return node;
  };
  const announcer = document.getElementById("announce");
  const announce = (text) => { announcer.textContent = text; };

  // The tone's period where its loop begins, kept while only the end
  // moves. While the page is first drawn it is left for later (`later`):
  // every tone's is found once the page shows.
  function periodOf(t, later) {
    if (t.period && t.period.at === t.loopStart) return t.period.value;
    if (later) return null;
    t.period = { at: t.loopStart, value: K.tonePeriod(t.pcm, t.loopStart, 2048, 1024) };
    return t.period.value;
  }
  function loopText(t, later) {
    if (!hasLoop(t)) return "none";
    const points = "start " + (t.loopStart === K.NO_LOOP ? "none" : K.formatPoint(t.loopStart)) + ", end " +
      (t.loopEnd === K.NO_LOOP ? "none" : K.formatPoint(t.loopEnd));
    if (!loopInside(t)) return points + ": outside its data, not drawn and not looped";
    const length = t.loopEnd - t.loopStart;
    const pitch = K.loopPitch(t.rate, length);
    const text = points + "; " + K.counted(length, "sample") + ", " + K.formatDuration(length / t.rate) +
      (pitch ? "; as one cycle " + K.formatPitch(pitch) : "");
    // How many of the tone's own periods the loop holds.
    const period = periodOf(t, later);
    if (!period || Math.abs(length / period.period - 1) < 0.05) return text;
    return text + "; " + K.formatPeriods(length, period, t.rate);
  }

  // A word about the tone beside it, in the overview and in its editor.
  function say(t, text) {
    for (const p of t.errors) p.textContent = text;
  }

  // ---- sound --------------------------------------------------------------
  let context = null;
  const sounds = new Map();  // button -> { source, tone, started, looped, rate }
  function audio() {
    if (!context) context = new AudioContext();
    if (context.state === "suspended") context.resume();
    return context;
  }
  // The tone as an AudioBuffer at a rate the browser takes, built from the
  // PCM the page carries.
  function bufferOf(t) {
    if (t.buffers) return t.buffers;
    const plan = K.bufferPlan(t.rate, t.pcm.length);
    const frames = Math.max(1, t.pcm.length * plan.factor);
    const buffer = audio().createBuffer(1, frames, plan.bufferRate);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < t.pcm.length; i++) {
      const v = (t.pcm[i] - 128) / 128;
      for (let k = 0; k < plan.factor; k++) data[i * plan.factor + k] = v;
    }
    t.buffers = { buffer, plan };
    return t.buffers;
  }
  // A slow tone played as it goes: each output frame takes the sample that
  // sounds then, held as the chip holds it, through the loop end and then
  // round the loop (its points read as they are, so a moved loop follows),
  // so that no buffer of millions of frames is ever made.
  function streamOf(ctx, t, looped, transpose, offset) {
    const node = ctx.createScriptProcessor(4096, 1, 1);
    const step = (t.rate * transpose) / ctx.sampleRate;
    const source = { loop: looped, position: offset, onended: null, ended: false };
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer.getChannelData(0);
      for (let i = 0; i < out.length; i++) {
        if (source.loop && loopInside(t) && source.position >= t.loopEnd) {
          source.position = t.loopStart + ((source.position - t.loopStart) % (t.loopEnd - t.loopStart));
        }
        const at = Math.floor(source.position);
        if (at >= t.pcm.length) {
          out[i] = 0;
          if (!source.ended) {
            source.ended = true;
            setTimeout(() => { if (source.onended) source.onended(); }, 0);
          }
          continue;
        }
        out[i] = (t.pcm[at] - 128) / 128;
        source.position += step;
      }
    };
    // Silence in, so that the node is pulled by the graph.
    const feed = ctx.createConstantSource();
    feed.offset.value = 0;
    feed.connect(node);
    source.connect = (destination) => node.connect(destination);
    source.start = () => feed.start();
    source.stop = () => {
      node.onaudioprocess = null;
      try { feed.stop(); } catch (error) { /* never started */ }
      feed.disconnect();
      node.disconnect();
    };
    return source;
  }
  function setLoopOn(source, t, plan) {
    source.loop = true;
    source.loopStart = (t.loopStart * plan.factor) / plan.bufferRate;
    source.loopEnd = (t.loopEnd * plan.factor) / plan.bufferRate;
  }
  function stop(button) {
    const sound = sounds.get(button);
    if (!sound) return;
    sounds.delete(button);
    try { sound.source.stop(); } catch (error) { /* already ended */ }
    button.setAttribute("aria-pressed", "false");
    if (sound.tone.dom.playhead) sound.tone.dom.playhead.hidden = true;
    announce("Tone " + sound.tone.number + " stopped");
  }
  function stopAll() {
    for (const button of Array.from(sounds.keys())) stop(button);
    announce("All tones stopped");
  }
  // Plays `t` from its start, or from sample `from` (looped as the driver
  // loops: through the loop end, then the loop again and again),
  // `semitones` from its own pitch.
  function start(button, t, looped, semitones, from) {
    for (const [other, sound] of sounds) if (sound.tone === t) stop(other);
    try {
      const ctx = audio();
      const loops = looped && loopInside(t);
      const offset = loops && from ? from : 0;
      const transpose = Math.pow(2, (semitones || 0) / 12);
      const streamed = K.bufferPlan(t.rate, t.pcm.length).streamed;
      let source;
      // Samples of the tone a second, for the playhead.
      const speed = t.rate * transpose;
      if (streamed) {
        source = streamOf(ctx, t, loops, transpose, offset);
      } else {
        const { buffer, plan } = bufferOf(t);
        source = ctx.createBufferSource();
        source.buffer = buffer;
        source.playbackRate.value = plan.playbackRate * transpose;
        if (loops) setLoopOn(source, t, plan);
      }
      source.connect(ctx.destination);
      const sound = { source, tone: t, started: ctx.currentTime, looped: loops, offset, semitones: semitones || 0,
        speed, streamed };
      sounds.set(button, sound);
      source.onended = () => { if (sounds.get(button) === sound) stop(button); };
      if (streamed) source.start();
      else {
        const plan = t.buffers.plan;
        source.start(0, (offset * plan.factor) / plan.bufferRate);
      }
      button.setAttribute("aria-pressed", "true");
      say(t, "");
      announce("Tone " + t.number + (loops ? " playing looped" : " playing"));
      requestAnimationFrame(movePlayheads);
    } catch (error) {
      say(t, "Could not play this tone: " + error.message);
      announce("Tone " + t.number + " could not be played");
    }
  }
  function toggle(button, t, looped, from) {
    if (sounds.has(button)) stop(button);
    else start(button, t, looped, 0, from);
  }
  function movePlayheads() {
    if (!context || sounds.size === 0) return;
    for (const sound of sounds.values()) {
      const t = sound.tone;
      if (!t.dom.playhead) continue;
      const frames = sound.offset + (context.currentTime - sound.started) * sound.speed;
      const at = sound.streamed ? sound.source.position : K.playPosition(frames, t.size, t.loopStart, t.loopEnd, sound.looped);
      const x = xOf(t, at);
      t.dom.playhead.hidden = x < 0 || x > t.dom.canvas.clientWidth;
      t.dom.playhead.style.left = x + "px";
    }
    requestAnimationFrame(movePlayheads);
  }
  // A loop moved while it sounds: the sound follows at once.
  function followLoop(t) {
    for (const sound of sounds.values()) {
      if (sound.tone !== t || !sound.looped) continue;
      if (sound.streamed) sound.source.loop = loopInside(t);
      else if (loopInside(t)) setLoopOn(sound.source, t, t.buffers.plan);
      else sound.source.loop = false;
    }
  }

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
      for (let c = 0; c < width; c++) {
        let lo = 255, hi = 0;
        const a = Math.floor((c * total) / width), b = Math.max(a + 1, Math.floor(((c + 1) * total) / width));
        for (let k = a; k < b; k++) {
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

  // ---- the page ------------------------------------------------------------
  const KEYS = "awsedftgyhujk";  // one octave on a computer keyboard, C to C; with Shift the next
  let focusedTone = null;

  // ---- the keyboard ----------------------------------------------------------
  // The tone's own pitch as a note: from its period where its loop begins
  // (or at its start), else from a loop of one cycle; null when it has none.
  function ownNote(t) {
    let period = loopInside(t) ? periodOf(t) : K.tonePeriod(t.pcm, 0, 2048, 1024);
    let length = period ? period.period : null;
    if (!length && loopInside(t)) length = t.loopEnd - t.loopStart;
    return length > 1 ? K.nearestNote(t.rate / length) : null;
  }
  // Two octaves of keys from the C at or below the tone's own note (moved
  // by whole octaves), each named by its note, the own note marked; a key
  // plays the tone looped as many semitones from its own pitch.
  function buildKeys(t) {
    const d = t.dom;
    for (const button of Array.from(sounds.keys())) if (button.classList.contains("key")) stop(button);
    const known = ownNote(t);
    const own = known === null ? 60 : known;
    const base = Math.floor(own / 12) * 12 + 12 * t.octave;
    d.keys.textContent = "";
    const rows = [el("div", { class: "octave" }), el("div", { class: "octave" })];
    for (let n = 0; n <= 24; n++) {
      const midi = base + n;
      const semitones = midi - own;
      const black = [1, 3, 6, 8, 10].includes(((midi % 12) + 12) % 12);
      const label = K.noteName(midi);
      const shortcut = n <= 12 ? KEYS[n].toUpperCase() : "Shift+" + KEYS[n - 12].toUpperCase();
      const isOwn = known !== null && midi === known;
      // The label in parts, so that a narrow keyboard shows the letters
      // alone and each C with its octave (its name stays the key's label).
      const letter = label.charAt(0), sharp = black ? label.charAt(1) : "", octave = label.slice(black ? 2 : 1);
      const isC = ((midi % 12) + 12) % 12 === 0;
      const key = el("button", { type: "button", class: "key" + (black ? " black" : "") + (isOwn ? " own" : "") + (isC ? " c" : ""),
        "aria-label": label + (isOwn ? ", the tone's own pitch" : ", " + Math.abs(semitones) + " semitone" +
          (Math.abs(semitones) === 1 ? "" : "s") + (semitones < 0 ? " down" : " up")),
        "aria-keyshortcuts": shortcut },
      el("span", { class: "letter", text: letter }), sharp ? el("span", { text: sharp }) : null,
      el("span", { class: "oct", text: octave }));
      key.semitones = semitones;
      const down = (e) => { e.preventDefault(); start(key, t, true, key.semitones); };
      const up = () => stop(key);
      key.addEventListener("pointerdown", down);
      key.addEventListener("pointerup", up);
      key.addEventListener("pointerleave", up);
      key.addEventListener("keydown", (e) => { if ((e.key === " " || e.key === "Enter") && !e.repeat) down(e); });
      key.addEventListener("keyup", (e) => { if (e.key === " " || e.key === "Enter") up(); });
      rows[n < 12 ? 0 : 1].append(key);
      d["key" + n] = key;
    }
    d.keys.append(...rows);
    d.keyboardCaption.textContent = "Keys " + K.noteName(base) + " to " + K.noteName(base + 24) +
      (known === null ? "; the tone has no clear pitch, so C4 plays it as it is." : "; marked, the tone's own pitch, " +
        K.noteName(known) + ".") + " A to K play the lower octave, Shift with them the upper; Z and X move them.";
  }
  function shiftOctave(t, by) {
    const next = Math.max(-4, Math.min(4, t.octave + by));
    if (next === t.octave) return;
    t.octave = next;
    // A key that had the focus hands it to the key in its place.
    let focused = -1;
    for (let n = 0; n <= 24; n++) if (t.dom["key" + n] && t.dom["key" + n] === document.activeElement) focused = n;
    buildKeys(t);
    if (focused >= 0 && t.dom["key" + focused]) t.dom["key" + focused].focus();
    announce("Tone " + t.number + ": keys " + K.noteName(Math.floor((ownNote(t) ?? 60) / 12) * 12 + 12 * t.octave) + " on");
  }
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

  // Leaving a tone's editor gives back what it holds (its elements and
  // canvases, its players, its sound buffer): one editor's worth of memory
  // however many tones are visited. The tone's loop, edits, undo and view
  // stay with the tone.
  function closeEditor(t) {
    for (const [button, sound] of [...sounds]) if (sound.tone === t && t.section.contains(button)) stop(button);
    t.section.remove();
    t.errors = t.errors.filter((p) => p !== t.dom.error);
    t.section = null;
    t.dom = { playLoop: [] };
    if (![...sounds.values()].some((sound) => sound.tone === t)) t.buffers = null;
  }
  function toneSection(t) {
    const d = t.dom;
    const duration = K.formatDuration(t.size / t.rate);
    const section = el("section", { class: "tone", id: "tone-" + t.number, "aria-labelledby": "title-" + t.number,
      "data-number": t.number });
    const numbers = el("dl", {},
      el("dt", { text: "top" }), el("dd", { text: K.hex(t.top) }),
      el("dt", { text: "size" }), el("dd", { text: K.formatSize(t.size) }),
      el("dt", { text: "rate" }), el("dd", { text: K.grouped(t.rate) + " Hz" }),
      el("dt", { text: "duration" }), el("dd", { text: duration }),
      el("dt", { text: "loop" }), d.loop = el("dd"));
    const once = el("button", { type: "button", "aria-pressed": "false", class: "play",
      onclick: (e) => toggle(e.currentTarget, t, false) }, "Play tone " + t.number);
    const looped = el("button", { type: "button", "aria-pressed": "false", class: "play",
      onclick: (e) => toggle(e.currentTarget, t, true) }, "Play tone " + t.number + " looped");
    d.playLoop = [looped];
    // The loop alone, from its start: the seam heard without the attack.
    d.playInLoop = el("button", { type: "button", "aria-pressed": "false", class: "play",
      onclick: (e) => toggle(e.currentTarget, t, true, t.loopStart) }, "Play the loop of tone " + t.number);
    d.error = el("p", { class: "error", role: "status" });
    t.errors.push(d.error);
    const at = tones.indexOf(t);
    const previous = tones[at - 1], next = tones[at + 1];
    const nav = el("nav", { class: "tone-nav", "aria-label": "Tones" },
      el("a", { href: "#", text: "All tones" }),
      previous ? el("a", { href: "#tone-" + previous.number, text: "\u2190 Tone " + previous.number, "aria-keyshortcuts": "[" }) : null,
      next ? el("a", { href: "#tone-" + next.number, text: "Tone " + next.number + " \u2192", "aria-keyshortcuts": "]" }) : null);
    section.append(nav, el("h2", { id: "title-" + t.number, text: "Tone " + t.number, tabindex: "-1" }), numbers,
      el("div", { class: "buttons" }, once, looped, d.playInLoop), d.error);
    d.canvas = el("canvas", { class: "wave", "aria-hidden": "true" });
    d.playhead = el("div", { class: "playhead", hidden: true });
    d.start = el("div", { class: "handle start", role: "slider", tabindex: "0", "aria-label": "Loop start of tone " + t.number,
      onkeydown: (e) => keyOnHandle(e, t, "start"), onpointerdown: (e) => drag(t, "start", e) });
    d.end = el("div", { class: "handle end", role: "slider", tabindex: "0", "aria-label": "Loop end of tone " + t.number,
      onkeydown: (e) => keyOnHandle(e, t, "end"), onpointerdown: (e) => drag(t, "end", e) });
    const stage = el("div", { class: "stage", tabindex: "0", role: "group",
      "aria-label": "Waveform of tone " + t.number + ": + and \u2212 zoom, arrows pan, 0 shows it whole" },
      d.canvas, d.playhead, d.start, d.end);
    stage.addEventListener("keydown", (e) => {
      if (e.target !== stage) return;
      if (t.pen && penKey(t, e)) {
        e.preventDefault();
        return;
      }
      if (e.key === "+" || e.key === "=") zoom(t, 0.5);
      else if (e.key === "-") zoom(t, 2);
      else if (e.key === "0") setView(t, 0, t.size);
      else if (e.key === "ArrowLeft") pan(t, -0.25);
      else if (e.key === "ArrowRight") pan(t, 0.25);
      else return;
      e.preventDefault();
    });
    stage.addEventListener("wheel", (e) => {
      e.preventDefault();
      const rect = d.canvas.getBoundingClientRect();
      if (Math.abs(e.deltaX) > Math.abs(e.deltaY) || e.shiftKey) pan(t, (e.deltaX || e.deltaY) / 500);
      else zoom(t, Math.pow(2, e.deltaY / 200), sampleAt(t, e.clientX - rect.left));
    }, { passive: false });
    // A press on the waveform near a loop point drags it; a pinch zooms.
    const pointers = new Map();
    d.canvas.addEventListener("pointerdown", (e) => {
      pointers.set(e.pointerId, e.clientX);
      if (pointers.size === 2) return;
      if (t.pen && drawable(t)) {
        penDown(t, e);
        return;
      }
      if (!loopInside(t)) return;
      const rect = d.canvas.getBoundingClientRect();
      const x = e.clientX - rect.left;
      const near = (v) => Math.abs(xOf(t, v) - x);
      const which = near(t.loopStart) <= near(t.loopEnd) ? "start" : "end";
      if (near(which === "start" ? t.loopStart : t.loopEnd) <= 12) drag(t, which, e);
    });
    d.canvas.addEventListener("pointermove", (e) => {
      if (t.stroke && t.stroke.pointer === e.pointerId) {
        penMove(t, e);
        return;
      }
      if (pointers.size !== 2 || !pointers.has(e.pointerId)) return;
      const [a, b] = Array.from(pointers.values());
      pointers.set(e.pointerId, e.clientX);
      const [c, f] = Array.from(pointers.values());
      const before = Math.abs(a - b), after = Math.abs(c - f);
      if (before > 4 && after > 4) zoom(t, before / after);
    });
    const forget = (e) => {
      pointers.delete(e.pointerId);
      if (t.stroke && t.stroke.pointer === e.pointerId) penUp(t);
    };
    d.canvas.addEventListener("pointerup", forget);
    d.canvas.addEventListener("pointercancel", forget);
    d.ruler = el("canvas", { class: "ruler", "aria-hidden": "true" });
    d.strip = el("canvas", { class: "strip", "aria-hidden": "true", hidden: true,
      onpointerdown: (e) => dragStrip(t, e) });
    d.zoomText = el("span", { class: "dim" });
    const tool = (label, action, attributes) => el("button", Object.assign({ type: "button", onclick: action }, attributes || {}), label);
    // Each of these two hides itself: the focus moves to the other, which
    // takes its place, never to the page's body.
    d.addLoop = tool("Loop", () => {
      const s = Math.floor(t.size / 2);
      setLoop(t, K.snapToCrossing(t.pcm, s, Math.floor(t.size / 4)), t.size);
      announce("Tone " + t.number + " loop " + loopText(t));
      if (!d.removeLoop.hidden) d.removeLoop.focus();
    });
    d.removeLoop = tool("Remove loop", () => {
      setLoop(t, K.NO_LOOP, K.NO_LOOP);
      announce("Tone " + t.number + " has no loop");
      if (!d.addLoop.hidden) d.addLoop.focus();
    });
    d.undo = tool("Undo", () => undo(t, true), { "aria-keyshortcuts": "Control+Z" });
    d.redo = tool("Redo", () => undo(t, false), { "aria-keyshortcuts": "Control+Shift+Z" });
    const tools = el("div", { class: "tools" },
      tool("Zoom in", () => zoom(t, 0.5)), tool("Zoom out", () => zoom(t, 2)), tool("Whole tone", () => setView(t, 0, t.size)),
      tool("\u25c0", () => pan(t, -0.5), { "aria-label": "Pan left" }), tool("\u25b6", () => pan(t, 0.5), { "aria-label": "Pan right" }),
      tool("Seam", () => zoomToSeam(t), { title: "Zoom into the loop end" }), d.zoomText);
    // The loop points typed in, in samples.
    const field = (which) => el("input", { type: "number", min: "0", max: String(t.size), step: "1", inputmode: "numeric",
      id: "loop-" + which + "-" + t.number, class: "point",
      onchange: (e) => {
        const value = Number(e.currentTarget.value);
        if (e.currentTarget.value.trim() === "" || !Number.isInteger(value)) describe(t);
        else movePoint(t, which, value, true);
        e.currentTarget.value = String(which === "start" ? t.loopStart : t.loopEnd);
        announce("Tone " + t.number + " loop " + loopText(t));
      } });
    d.startField = field("start");
    d.endField = field("end");
    d.fields = el("span", { class: "fields" },
      el("label", { for: d.startField.id, text: "Loop start" }), d.startField,
      el("label", { for: d.endField.id, text: "end" }), d.endField);
    d.fadeField = el("input", { type: "number", min: "1", max: "1000000", step: "1", value: "64", class: "fade",
      id: "fade-" + t.number });
    d.fade = tool("Crossfade the seam", () => {
      const asked = Math.floor(Number(d.fadeField.value));
      if (!(asked >= 1)) {
        announce("Tone " + t.number + ": a crossfade takes 1 sample or more");
        d.fadeWhy.textContent = "A crossfade takes 1 sample or more.";
        return;
      }
      crossfadeSeam(t, asked);
    },
      { title: "Blend the samples before the loop end into those before its start (undo takes it back)" });
    d.fades = el("span", { class: "fields" },
      el("label", { for: d.fadeField.id, text: "Crossfade samples" }), d.fadeField, d.fade,
      d.fadeWhy = el("span", { class: "dim", id: "fade-why-" + t.number }));
    d.fade.setAttribute("aria-describedby", d.fadeWhy.id);
    const edits = el("div", { class: "tools" }, d.addLoop, d.removeLoop, d.undo, d.redo, d.fields, d.fades);
    const drawing = el("div", { class: "tools" }, d.pencil, d.line, d.penText);
    // A wave in the tone's place (undone as any edit), or the tone removed.
    const replacer = waveMaker("replace-" + t.number, (pcm, rate) => {
      t.undo.push([t.loopStart, t.loopEnd, null, { pcm: t.pcm, rate: t.rate, replaced: t.replaced }]);
      t.redo.length = 0;
      setWave(t, pcm, rate, !t.made);
      t.loopStart = 0;
      t.loopEnd = pcm.length;
      reopen(t);
      announce("Tone " + t.number + ": a new wave of " + K.counted(pcm.length, "sample") + " at " + K.grouped(rate) + " Hz");
    }, "Replace the tone");
    d.remove = tool("Remove tone " + t.number, () => removeTone(t));
    // Drawing: the pencil sets samples where they show as steps, the line
    // draws a straight run; on the waveform, arrows choose a sample and up
    // and down move it by one level (Shift: 16).
    const pen = (kind) => tool(kind === "pencil" ? "Pencil" : "Line", () => {
      t.pen = t.pen === kind ? null : kind;
      if (t.pen && t.selected === undefined) t.selected = Math.max(0, Math.floor(t.view.from));
      sayPen(t);
      draw(t);
    }, { "aria-pressed": "false" });
    d.pencil = pen("pencil");
    d.line = pen("line");
    d.penText = el("span", { class: "dim", role: "status" });
    const reshaping = el("details", { class: "replace" }, el("summary", { text: "Replace with a wave, or remove the tone" }),
      replacer.box, el("div", { class: "tools" }, d.remove));
    const suggested = el("div", { class: "tools suggestions" });
    t.suggestions.forEach(([s, e, error, periods, quietDb], k) => {
      const quality = K.formatSuggestion(s, e, error, periods, quietDb);
      const described = "suggestion-" + t.number + "-" + k;
      suggested.append(el("span", { class: "suggestion" }, tool("Try suggestion " + (k + 1), () => {
        setLoop(t, s, e);
        const button = d.playLoop[0];
        if (!sounds.has(button)) start(button, t, true, 0);
        announce("Tone " + t.number + ": suggestion " + (k + 1) + ", loop " + loopText(t));
      }, { "aria-describedby": described }), el("span", { class: "dim", id: described, text: quality })));
    });
    if (t.suggestions.length === 0 && t.size >= 64) {
      suggested.append(el("p", { class: "dim", text: "No good loop found: the tone has no steady part to loop." }));
    }
    d.cycles = el("canvas", { class: "cycles", "aria-hidden": "true" });
    d.cyclesCaption = el("p", { class: "dim caption" });
    d.cyclesBox = el("div", { class: "cycles-box" }, d.cycles, d.cyclesCaption);
    d.splice = el("canvas", { class: "splice", "aria-hidden": "true" });
    d.spliceCaption = el("p", { class: "dim caption" });
    // How many samples the seam view shows on either side: 8 to 4096.
    const seamWidth = (factor) => {
      t.seamWidth = Math.max(8, Math.min(4096, t.seamWidth * factor));
      drawSplice(t);
    };
    d.splice.addEventListener("wheel", (e) => {
      if (!loopInside(t)) return;
      e.preventDefault();
      seamWidth(e.deltaY > 0 ? 2 : 0.5);
    }, { passive: false });
    d.seamTools = el("div", { class: "tools" },
      tool("Wider seam", () => seamWidth(2), { title: "More samples on either side of the seam (or the wheel)" }),
      tool("Narrower seam", () => seamWidth(0.5), { title: "Fewer samples on either side of the seam" }));
    d.keys = el("div", { class: "keys", role: "group", "aria-label": "Keyboard of tone " + t.number });
    d.octaveDown = tool("Octave down", () => shiftOctave(t, -1), { "aria-keyshortcuts": "Z" });
    d.octaveUp = tool("Octave up", () => shiftOctave(t, 1), { "aria-keyshortcuts": "X" });
    d.keyboardCaption = el("p", { class: "dim caption" });
    const keyboard = el("div", { class: "keyboard" }, el("div", { class: "tools" }, d.octaveDown, d.octaveUp, d.keyboardCaption),
      d.keys);
    section.append(el("div", { class: "editor" }, stage, d.ruler, d.strip, tools, drawing, edits,
      t.size >= 64 ? suggested : null, reshaping,
      el("div", { class: "seam" }, d.splice, el("div", {}, d.spliceCaption, d.seamTools)), d.cyclesBox, keyboard));
    buildKeys(t);
    section.addEventListener("focusin", () => { focusedTone = t; });
    section.addEventListener("pointerdown", () => { focusedTone = t; });
    return section;
  }

  // A tone's small waveform in the overview: its envelope at the width shown.
  function drawMini(t) {
    const canvas = t.mini;
    if (!canvas || canvas.clientWidth === 0) return;
    const { g, width, height, ratio } = surface(canvas);
    const y = (v) => ((255 - v) / 255) * (height - 2) + 1;
    if (loopInside(t)) {
      g.fillStyle = css("--loop");
      g.fillRect((t.loopStart / t.size) * width, 0, ((t.loopEnd - t.loopStart) / t.size) * width, height);
    }
    if (t.pcm.length > 0) fillEnvelope(g, K.envelope(t.pcm, 0, t.pcm.length, width), y, ratio, css("--wave"));
  }
  let openTone = () => {};

  // What Save bank will carry: the tones whose loop moved or whose samples
  // changed.
  function markEdited() {
    const edits = [];
    for (const t of tones) {
      if (t.made) {
        edits.push("tone " + t.number + " (new)");
        continue;
      }
      const moved = t.loopStart !== facts.slots[t.number][2] || t.loopEnd !== facts.slots[t.number][3];
      const what = [moved ? "loop" : null, t.replaced ? "a new wave" : t.samplesEdited ? "samples" : null].filter(Boolean);
      if (what.length > 0) edits.push("tone " + t.number + " (" + what.join(", ") + ")");
    }
    for (const t of removedTones) if (!t.made) edits.push("tone " + t.number + " (removed)");
    edits.sort((a, b) => Number(a.split(" ")[1].replace(/\D.*/, "")) - Number(b.split(" ")[1].replace(/\D.*/, "")));
    document.getElementById("edited").textContent = edits.length === 0 ? "No loop edited yet." : "Edited: " + edits.join(", ") + ".";
    const save = document.getElementById("save-tones");
    if (save) save.disabled = tones.every((t) => !t.made && !t.replaced && !t.samplesEdited);
  }

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = el("a", { href: url, download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  // The bank Save bank gives: where tones were made, replaced or removed,
  // as the link builds it from the saved list and tones (back to back in
  // slot order); otherwise the bank as it came, its loops and samples
  // as edited.
  function savedBank() {
    if (removedTones.length > 0 || tones.some((t) => t.made || t.replaced)) {
      return K.buildBank(tones.map((t) => ({ number: t.number, pcm: t.pcm, rate: t.rate, loopStart: t.loopStart,
        loopEnd: t.loopEnd })));
    }
    const loops = {};
    for (const t of tones) loops[t.number] = { start: t.loopStart, end: t.loopEnd };
    return K.rebuildBank(bank, loops);
  }
  // Every tone the page changed or made, as korvex U names and writes it.
  function savedTones() {
    return tones.filter((t) => t.made || t.replaced || t.samplesEdited).map((t) => K.toneFile(t.number, t.pcm));
  }
  function savedList() {
    return K.lziBytes(facts.base, tones.map((t) => ({ number: t.number, rate: t.rate, loopStart: t.loopStart, loopEnd: t.loopEnd })));
  }

  // ---- tones made, replaced and removed --------------------------------
  let tiles = null, overview = null, editor = null, emptyNote = null, restore = null;
  const removedTones = [];
  function tileOf(t) {
    const play = el("button", { type: "button", "aria-pressed": "false", class: "play tile-play",
      "aria-label": "Play tone " + t.number + (loopInside(t) ? " looped" : ""), onclick: (e) => toggle(e.currentTarget, t, true) },
    "\u25b6");
    const error = el("p", { class: "error", role: "status" });
    t.errors = [error];
    t.mini = el("canvas", { class: "mini", "aria-hidden": "true" });
    t.tile = el("li", { class: "tile" },
      el("div", { class: "tile-head" }, el("a", { href: "#tone-" + t.number, class: "tile-name", text: "Tone " + t.number }), play),
      t.mini,
      el("p", { class: "tile-facts", text: K.formatSize(t.size).replace(/ \(.*\)/, "") + " \u00b7 " + K.grouped(t.rate) + " Hz \u00b7 " +
        K.formatDuration(t.size / t.rate) }),
      el("p", { class: "tile-facts" }, "loop ", el("span", { id: "row-loop-" + t.number })), error);
    t.dom.playLoop = [];
    t.rowPlay = play;
    return t.tile;
  }
  // The tone into its place in slot order: the list, its tile, its number.
  function placeTone(t) {
    const at = tones.findIndex((other) => other.number > t.number);
    const next = at < 0 ? null : tones[at];
    tones.splice(at < 0 ? tones.length : at, 0, t);
    byNumber.set(t.number, t);
    const place = empty.findIndex((e) => e.n === t.number);
    if (place >= 0) empty.splice(place, 1);
    tiles.insertBefore(tileOf(t), next ? next.tile : null);
    describe(t);
    sayEmpty();
  }
  function sayEmpty() {
    const withData = empty.filter((e) => e.size > 0);
    emptyNote.hidden = empty.length === 0;
    emptyNote.textContent = empty.length === 0 ? "" : "Empty: tone" + (empty.length === 1 ? " " : "s ") +
      K.ranges(empty.map((e) => e.n).sort((a, b) => a - b)).join(", ") +
      (withData.length === 0 ? "." : "; of these, rate 0 with data (never played): " +
        withData.map((e) => e.n + " (" + K.formatSize(e.size) + ")").join(", ") + ".");
    let size = 0;
    for (const t of tones) size += t.pcm.length;
    document.getElementById("summary").textContent = tones.length + (tones.length === 1 ? " tone, " : " tones, ") +
      K.formatSize(removedTones.length > 0 || tones.some((t) => t.made || t.replaced) ? size : facts.dataSize) + " of data";
    if (slotChoice) {
      slotChoice.textContent = "";
      for (const e of [...empty].sort((a, b) => a.n - b.n)) slotChoice.append(el("option", { value: e.n, text: "Tone " + e.n }));
      makeButton.disabled = empty.length === 0;
    }
    markEdited();
  }
  function newTone(number, pcm, rate) {
    return { number, top: 0, size: pcm.length, rate, loopStart: 0, loopEnd: pcm.length, pcm, suggestions: [],
      undo: [], redo: [], view: { from: 0, to: Math.max(1, pcm.length) }, seamWidth: 48, dom: {}, buffers: null,
      section: null, errors: [], octave: 0, made: true, replaced: false };
  }
  function setWave(t, pcm, rate, replaced) {
    t.pcm = pcm;
    t.size = pcm.length;
    t.rate = rate;
    t.replaced = replaced;
    t.suggestions = [];
    t.view = { from: 0, to: Math.max(1, pcm.length) };
    samplesChanged(t);
  }
  // The editor made anew, for a tone whose size or rate changed.
  function reopen(t) {
    const open = !!t.section;
    if (open) closeEditor(t);
    if (t.tile) {
      const old = t.tile;
      old.replaceWith(tileOf(t));
    }
    describe(t);
    if (open) route();
  }
  function removeTone(t) {
    for (const [button, sound] of [...sounds]) if (sound.tone === t) stop(button);
    if (t.section) closeEditor(t);
    t.tile.remove();
    tones.splice(tones.indexOf(t), 1);
    byNumber.delete(t.number);
    removedTones.push(t);
    empty.push({ n: t.number, size: 0 });
    sayEmpty();
    // Removing is undone from the overview.
    const back = el("button", { type: "button", onclick: () => {
      back.remove();
      removedTones.splice(removedTones.indexOf(t), 1);
      empty.splice(empty.findIndex((e) => e.n === t.number), 1);
      placeTone(t);
      announce("Tone " + t.number + " restored");
    } }, "Restore tone " + t.number);
    restore.append(back);
    announce("Tone " + t.number + " removed; Restore tone " + t.number + " on the overview brings it back");
    location.hash = "#";
  }

  // The wave maker: a single cycle of a shape, its length, level and rate
  // (or the note it sounds at its length), heard while it is shaped.
  let slotChoice = null, makeButton = null;
  function waveMaker(idPrefix, action, actionLabel) {
    const id = (name) => idPrefix + "-" + name;
    const field = (name, label, attributes) => {
      const input = el("input", Object.assign({ id: id(name), class: "wave-field" }, attributes));
      return [input, el("label", { for: input.id, text: label }), input];
    };
    const shape = el("select", { id: id("shape") }, ...["square", "triangle", "saw", "sine", "noise", "harmonics"].map(
      (name) => el("option", { value: name, text: name })));
    const [duty, ...dutyParts] = field("duty", "Duty %", { type: "number", min: "0", max: "100", step: "any", value: "50" });
    const [length, ...lengthParts] = field("length", "Length", { type: "number", min: "1", max: String(K.MAX_WAVE), step: "1", value: "32" });
    const [level, ...levelParts] = field("level", "Level %", { type: "number", min: "0", max: "100", step: "1", value: "100" });
    const [harmonics, ...harmonicParts] = field("harmonics", "Harmonic levels", { type: "text", value: "1, 0.5, 0.33, 0.25" });
    const [seed, ...seedParts] = field("seed", "Noise seed", { type: "number", min: "1", step: "1", value: "1" });
    const [note, ...noteParts] = field("note", "Note (MIDI, 60 is C4)", { type: "number", min: "0", max: "127", step: "1", value: "69" });
    const [rate, ...rateParts] = field("rate", "or rate (Hz)", { type: "number", min: "1", max: "65535", step: "1", value: "" });
    const said = el("p", { class: "dim", id: id("said"), role: "status" });
    const spec = () => ({ shape: shape.value, length: Number(length.value), duty: Number(duty.value) / 100,
      level: Number(level.value) / 100, seed: Number(seed.value), harmonics: harmonics.value.split(/[ ,;]+/).filter(Boolean).map(Number) });
    const made = () => {
      const pcm = K.makeWave(spec());
      const typed = Math.floor(Number(rate.value));
      const fromNote = K.rateForNote(Number(note.value), pcm.length);
      const hz = typed >= 1 && typed <= 65535 ? typed : fromNote.rate;
      said.textContent = K.counted(pcm.length, "sample") + " at " + K.grouped(hz) + " Hz" +
        (typed >= 1 ? "" : ": " + K.noteName(Number(note.value)) + (fromNote.cents === 0 ? "" : ", " +
          K.formatSigned(fromNote.cents, 1).replace("+", "") + " cents off")) + ", looped whole.";
      return { pcm, rate: hz };
    };
    // A wave of its own, not in the bank, heard while it is shaped.
    const preview = { number: -1, top: 0, rate: 8000, loopStart: 0, loopEnd: 1, size: 1, pcm: new Uint8Array(1), dom: {},
      buffers: null, errors: [] };
    const hear = el("button", { type: "button", "aria-pressed": "false", class: "play" }, "Hear the wave");
    const reshape = () => {
      const wave = made();
      Object.assign(preview, { pcm: wave.pcm, rate: wave.rate, size: wave.pcm.length, loopEnd: wave.pcm.length, buffers: null });
      if (sounds.has(hear)) start(hear, preview, true, 0);
    };
    hear.addEventListener("click", () => {
      reshape();
      toggle(hear, preview, true);
    });
    const go = el("button", { type: "button", onclick: () => { stop(hear); const wave = made(); action(wave.pcm, wave.rate); } },
      actionLabel);
    const box = el("div", { class: "wave-maker tools" }, el("label", { for: shape.id, text: "Shape" }), shape, ...dutyParts,
      ...lengthParts, ...levelParts, ...harmonicParts, ...seedParts, ...noteParts, ...rateParts, hear, go, said);
    box.addEventListener("input", reshape);
    box.addEventListener("change", reshape);
    made();
    return { box, go };
  }
  function newTonePanel() {
    slotChoice = el("select", { id: "new-slot" });
    const maker = waveMaker("new", (pcm, rate) => {
      const number = Number(slotChoice.value);
      if (!(number >= 0) || byNumber.has(number)) return;
      const t = newTone(number, pcm, rate);
      placeTone(t);
      announce("Tone " + number + " made: " + K.counted(pcm.length, "sample") + " at " + K.grouped(rate) + " Hz");
      location.hash = "#tone-" + number;
    }, "Make the tone");
    makeButton = maker.go;
    return el("details", { class: "new-tone" }, el("summary", { text: "Make a tone in an empty slot" }),
      el("div", { class: "tools" }, el("label", { for: slotChoice.id, text: "Slot" }), slotChoice), maker.box);
  }

  let route = () => {};
  function build() {
    document.getElementById("summary").textContent = tones.length + (tones.length === 1 ? " tone, " : " tones, ") +
      K.formatSize(facts.dataSize) + " of data";
    const controls = document.getElementById("controls");
    controls.append(
      el("button", { type: "button", id: "stop-all", onclick: stopAll }, "Stop all"),
      el("button", { type: "button", id: "save-bank", onclick: () => download(savedBank(), facts.name, "application/octet-stream") },
        "Save bank"),
      el("button", { type: "button", id: "save-list", onclick: () => download(savedList(), facts.listName, "text/plain") },
        "Save list"),
      el("button", { type: "button", id: "save-tones", disabled: true,
        title: "Every tone changed or made here, as korvex U writes it (TEMP_nnn.PC8), for korvex L with the saved list",
        onclick: () => { for (const file of savedTones()) download(file.bytes, file.name, "application/octet-stream"); } },
      "Save tones"),
      el("label", {}, el("input", { type: "checkbox", id: "snap", checked: true,
        onchange: (e) => { snapping = e.currentTarget.checked; } }), " Snap loop points to zero crossings when dragging"));
    // The overview: a tile for each tone, its numbers, a small waveform and
    // a player; its name opens its editor.
    tiles = el("ol", { class: "tiles", "aria-label": "The tones" });
    for (const t of tones) tiles.append(tileOf(t));
    const main = document.getElementById("tones");
    overview = el("div", { id: "overview" }, el("h2", { class: "overview-title", text: "The tones" }), tiles);
    main.append(overview);
    emptyNote = el("p", { class: "empty" });
    restore = el("div", { class: "tools" });
    overview.append(emptyNote, restore, newTonePanel());
    sayEmpty();
    editor = el("div", { id: "editor" });
    main.append(editor);
    for (const t of tones) describe(t, true);
    const drawMinis = () => {
      if (overview.hidden) return;
      for (const t of tones) drawMini(t);
    };
    // The tone the address names, or the overview: the back button and
    // links move between them.
    route = () => {
      const match = /^#tone-(\d+)$/.exec(location.hash);
      const t = match ? byNumber.get(Number(match[1])) : null;
      const left = tones.find((other) => other.section && other !== t);
      for (const other of tones) if (other.section && other !== t) closeEditor(other);
      overview.hidden = !!t;
      if (!t) {
        drawMinis();
        // Back on the overview at the tile of the tone just left, as the
        // back button keeps the place.
        const tile = left && document.querySelector('a.tile-name[href="#tone-' + left.number + '"]');
        if (tile) {
          tile.scrollIntoView({ block: "center" });
          tile.focus({ preventScroll: true });
        }
        return;
      }
      if (!t.section) {
        t.section = toneSection(t);
        t.dom.playLoop.push(t.rowPlay);
        editor.append(t.section);
      }
      t.section.hidden = false;
      focusedTone = t;
      describe(t);
      setView(t, t.view.from, t.view.to);
      buildKeys(t);
      window.scrollTo(0, 0);
      document.getElementById("title-" + t.number).focus({ preventScroll: true });
    };
    window.addEventListener("hashchange", route);
    route();
    openTone = (t) => { location.hash = "#tone-" + t.number; };
    new ResizeObserver(() => {
      drawMinis();
      for (const t of tones) if (t.section && !t.section.hidden) draw(t);
    }).observe(main);
    matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
      drawMinis();
      for (const t of tones) draw(t);
    });
    markEdited();
  }

  // The note key an event names: A to K the lower octave, with Shift the
  // upper; -1 for none.
  function noteKey(e) {
    const n = e.key && e.key.length === 1 ? KEYS.indexOf(e.key.toLowerCase()) : -1;
    if (n < 0) return -1;
    return e.shiftKey ? Math.min(24, n + 12) : n;
  }
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") { stopAll(); return; }
    // A text field keeps its own keys: its undo, its arrows, Home and End.
    if (e.target.closest && e.target.closest("input")) return;
    const t = focusedTone;
    if (!t || !t.section || t.section.hidden) return;
    if ((e.ctrlKey || e.metaKey) && (e.key === "z" || e.key === "Z" || e.key === "y")) {
      e.preventDefault();
      undo(t, (e.key === "z" || e.key === "Z") && !e.shiftKey);
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const at = tones.indexOf(t);
    if (e.key === "[" && at > 0) { openTone(tones[at - 1]); return; }
    if (e.key === "]" && at + 1 < tones.length) { openTone(tones[at + 1]); return; }
    // A loop point keeps its own keys (arrows, Home, End, Page Up and Down);
    // the note keys and Z/X play on over it.
    if (e.key === "z" || e.key === "Z") { shiftOctave(t, -1); return; }
    if (e.key === "x" || e.key === "X") { shiftOctave(t, 1); return; }
    const n = noteKey(e);
    const key = n >= 0 ? t.dom["key" + n] : null;
    if (key && !e.repeat) start(key, t, true, key.semitones);
  });
  document.addEventListener("keyup", (e) => {
    const t = focusedTone;
    if (!t) return;
    // Shift may be let go before the letter: both octaves' keys stop.
    const n = e.key && e.key.length === 1 ? KEYS.indexOf(e.key.toLowerCase()) : -1;
    if (n < 0) return;
    for (const k of [n, n + 12]) if (t.dom["key" + k]) stop(t.dom["key" + k]);
  });

  build();

})();
