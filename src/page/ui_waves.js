// The bank page, tones made, replaced and removed, and the wave maker.
// (Part of the page's one script: see ui_tones.js.)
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
    const recipe = () => ({ shape: shape.value, length: Number(length.value), duty: Number(duty.value) / 100,
      level: Number(level.value) / 100, seed: Number(seed.value), harmonics: harmonics.value.split(/[ ,;]+/).filter(Boolean).map(Number) });
    const made = () => {
      const pcm = K.makeWave(recipe());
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
