// The bank page, one tone's editor: made when the tone opens, removed when
// it closes. (Part of the page's one script: see ui_tones.js.)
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
    const drawing = el("div", { class: "tools" }, d.pencil, d.line, d.penText);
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
