// The bank page: an overview of the tones (each with its numbers, a small
// waveform and a player), and one tone's editor at a time, chosen there or
// by #tone-N in the address: its waveform drawn at the width it is shown
// (zoomed and panned down to single samples, drawn as steps where the chip
// holds them), a player whose buttons toggle, and a loop editor: loop
// points dragged on the waveform or moved by keys, snapped to zero
// crossings, heard live while a loop plays, with a view of the seam, the
// pitch the loop gives, suggestions from korvex's loop finder, a crossfade,
// undo, a keyboard of two octaves, and the bank and its list saved back.
// The script is one closure over the page's state, kept in files by
// concern and joined in this order when the program is built: ui_tones.js
// (this file: the state, the tones and small helpers), ui_sound.js,
// ui_drawing.js, ui_loop_editor.js, ui_keyboard.js, ui_pen.js,
// ui_editor.js, ui_saves.js, ui_waves.js, ui_overview.js (which closes it).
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
