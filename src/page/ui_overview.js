// The bank page, the overview and the routing between it and the editors,
// and the keys of the whole page; it closes the page's one script.
// (See ui_tones.js.)
  let route = () => {};
  function build() {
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
