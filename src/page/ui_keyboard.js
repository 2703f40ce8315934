// The bank page, the keyboard of two octaves. (Part of the page's one
// script: see ui_tones.js.)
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
