// The bank page, the overview's small waveforms and the saves: the bank,
// the list and the tones. (Part of the page's one script: see ui_tones.js.)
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
    const edits = [];  // [tone number, what]
    for (const t of tones) {
      if (t.made) {
        edits.push([t.number, "new"]);
        continue;
      }
      const moved = t.loopStart !== facts.slots[t.number][2] || t.loopEnd !== facts.slots[t.number][3];
      const what = [moved ? "loop" : null, t.replaced ? "a new wave" : t.samplesEdited ? "samples" : null].filter(Boolean);
      if (what.length > 0) edits.push([t.number, what.join(", ")]);
    }
    for (const t of removedTones) if (!t.made) edits.push([t.number, "removed"]);
    edits.sort((a, b) => a[0] - b[0]);
    document.getElementById("edited").textContent = edits.length === 0 ? "No loop edited yet." : "Edited: " + edits.map(([n, what]) => "tone " + n + " (" + what + ")").join(", ") + ".";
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
