// The browser test's driver: page_check.py puts it inside the bank page's
// own script (before its last line), where it reaches the page's state, and
// reads the report it leaves in window.korvexSelftest. The page that users
// get carries none of it.
  async function selftest() {
    const settle = () => new Promise((resolve) => setTimeout(resolve, 30));
    const report = { tones: tones.length, tiles: document.querySelectorAll("li.tile").length, steps: {} };
    // The overview alone, before a tone is chosen.
    report.overviewHeight = document.documentElement.scrollHeight;
    report.widest = document.documentElement.scrollWidth;
    let first = null;
    try {
      // Every tone, of any size, opens its editor, one at a time: waveform,
      // loop editor, seam view and keyboard.
      report.editors = 0;
      for (const t of tones) {
        location.hash = "#tone-" + t.number;
        await settle();
        const shown = document.querySelectorAll("section.tone:not([hidden])");
        if (shown.length === 1 && shown[0] === t.section && t.dom.canvas && t.dom.start && t.dom.splice && t.dom.key24 &&
            document.getElementById("overview").hidden) report.editors++;
      }
      report.sections = document.querySelectorAll("section.tone").length;
      first = tones.find((t) => loopInside(t)) || tones[0];
      location.hash = "#tone-" + first.number;
      await settle();
      audio();
      // Each rate plays: the buffer is built, and a sound starts.
      report.plays = {};
      for (const t of tones) {
        const button = t.dom.playLoop[0] || t.rowPlay;
        toggle(button, t, true);
        report.plays[t.number] = { pressed: button.getAttribute("aria-pressed"), error: t.errors[0].textContent,
          bufferRate: t.buffers ? t.buffers.buffer.sampleRate : 0 };
        toggle(button, t, true);
        report.plays[t.number].after = button.getAttribute("aria-pressed");
      }
      if (first) {
        const once = first.dom.playLoop[0];
        toggle(once, first, true);
        report.steps.stopAll = sounds.size;
        document.getElementById("stop-all").click();
        report.steps.afterStopAll = sounds.size;
        // A keyboard nudge of the loop end: one sample.
        if (!loopInside(first)) first.dom.addLoop.click();
        const end = first.loopEnd;
        first.dom.end.focus();
        first.dom.end.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true }));
        report.steps.nudge = [end, first.loopEnd, first.dom.end.getAttribute("aria-valuenow")];
        first.dom.end.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", shiftKey: true, bubbles: true }));
        report.steps.shiftNudge = first.loopEnd;
        // A drag of the loop start, by pointer events, to the tone's middle.
        snapping = false;
        const rect = first.dom.canvas.getBoundingClientRect();
        const target = Math.round(first.loopEnd / 2);
        const x = rect.left + xOf(first, target);
        const handle = first.dom.start;
        const options = (cx) => ({ pointerId: 7, clientX: cx, clientY: rect.top + 10, bubbles: true, isPrimary: true });
        handle.setPointerCapture = () => {};
        handle.dispatchEvent(new PointerEvent("pointerdown", options(rect.left + xOf(first, first.loopStart))));
        handle.dispatchEvent(new PointerEvent("pointermove", options(x)));
        handle.dispatchEvent(new PointerEvent("pointerup", options(x)));
        report.steps.drag = [target, first.loopStart];
        snapping = true;
        report.steps.undo = first.undo.length;
        undo(first, true);
        report.steps.undone = [first.loopStart, first.loopEnd];
        undo(first, false);
        report.steps.redone = [first.loopStart, first.loopEnd];
        const suggestion = Array.from(document.querySelectorAll("#tone-" + first.number + " button"))
          .find((b) => b.textContent === "Try suggestion 1");
        if (suggestion) {
          suggestion.click();
          report.steps.suggestion = [first.loopStart, first.loopEnd, first.suggestions[0][0], first.suggestions[0][1]];
          stopAll();
        }
        setView(first, 0, first.size);
        const wholeStrip = first.dom.strip.hidden;
        zoomToSeam(first);
        report.steps.zoom = [first.view.from, first.view.to];
        // The strip shows while zoomed; a press on its first tenth moves
        // the view to the tone's start.
        const seamView = [first.view.from, first.view.to];
        const strip = first.dom.strip.getBoundingClientRect();
        first.dom.strip.setPointerCapture = () => {};
        const press = { pointerId: 8, clientX: strip.left + strip.width * 0.05, clientY: strip.top + 2, bubbles: true };
        first.dom.strip.dispatchEvent(new PointerEvent("pointerdown", press));
        first.dom.strip.dispatchEvent(new PointerEvent("pointerup", press));
        report.steps.strip = [wholeStrip, first.dom.strip.hidden, first.view.to - first.view.from === seamView[1] - seamView[0],
          Math.round(first.view.from)];
        zoomToSeam(first);
        // The seam view shows more and fewer samples.
        const wider = Array.from(first.dom.seamTools.children);
        wider[0].click();
        const widened = first.seamWidth;
        wider[1].click();
        wider[1].click();
        report.steps.seam = [widened, first.seamWidth, first.dom.spliceCaption.textContent.slice(0, 40)];
        wider[0].click();
        // Loop points typed in: a start past the end is held one before it.
        const typed = (field, value) => {
          field.value = String(value);
          field.dispatchEvent(new Event("change", { bubbles: true }));
          return [first.loopStart, first.loopEnd];
        };
        report.steps.typed = [typed(first.dom.startField, 100), typed(first.dom.endField, 1200),
          typed(first.dom.startField, 5000)];
        undo(first, true);
        undo(first, true);
        undo(first, true);
        // What the loop's text says of three periods of the tone.
        typed(first.dom.startField, 100);
        typed(first.dom.endField, 100 + 3 * Math.round(first.rate / 400));
        report.steps.periods = first.dom.loop.textContent.replace(/^.*; /, "");
        undo(first, true);
        undo(first, true);
        // A crossfade of the seam changes the samples before the loop end,
        // and undo gives them back.
        typed(first.dom.endField, first.loopStart + 1013);
        const unfaded = first.pcm.slice();
        first.dom.fadeField.value = "16";
        first.dom.fade.click();
        const fadedAt = [];
        first.pcm.forEach((v, i) => { if (v !== unfaded[i]) fadedAt.push(i); });
        const fadedEdited = document.getElementById("edited").textContent;
        undo(first, true);
        // Undone alike: Redo stands enabled, and the samples are no edit now.
        report.steps.fadeUndo = [fadedEdited, first.dom.redo.disabled, document.getElementById("edited").textContent];
        undo(first, false);
        undo(first, true);
        // A loop from the tone's start has nothing to fade from: said, and disabled.
        const keptStart = first.loopStart;
        typed(first.dom.startField, 0);
        report.steps.fadeFromStart = [first.dom.fade.disabled, first.dom.fadeWhy.textContent];
        typed(first.dom.startField, keptStart);
        undo(first, true);
        undo(first, true);
        report.steps.crossfade = [fadedAt.length > 0 && fadedAt[0] >= first.loopEnd - 16 &&
          fadedAt[fadedAt.length - 1] < first.loopEnd, first.pcm.every((v, i) => v === unfaded[i])];
        undo(first, true);
        // Ctrl+Z in a loop point's field is the field's own: the loop stays.
        const kept = [first.loopStart, first.loopEnd, first.undo.length];
        first.dom.startField.focus();
        first.dom.startField.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true }));
        report.steps.fieldKeys = first.loopStart === kept[0] && first.loopEnd === kept[1] && first.undo.length === kept[2] &&
          kept[2] > 0;
        // The loop alone plays from the loop start.
        toggle(first.dom.playInLoop, first, true, first.loopStart);
        const alone = sounds.get(first.dom.playInLoop);
        report.steps.loopAlone = [first.dom.playInLoop.getAttribute("aria-pressed"), alone ? alone.offset : -1];
        stopAll();
        // Loop and Remove loop hide themselves: the focus goes to the other.
        first.dom.removeLoop.focus();
        first.dom.removeLoop.click();
        const afterRemove = document.activeElement === first.dom.addLoop;
        first.dom.addLoop.click();
        report.steps.focus = [afterRemove, document.activeElement === first.dom.removeLoop];
        undo(first, true);
        undo(first, true);
        // The note keys play over a loop point; Z moves the keys, and a key
        // that had the focus hands it on.
        first.dom.end.focus();
        const noteKey = new KeyboardEvent("keydown", { key: "a", bubbles: true });
        first.dom.end.dispatchEvent(noteKey);
        const played = [...sounds.values()].some((sound) => sound.tone === first);
        first.dom.end.dispatchEvent(new KeyboardEvent("keyup", { key: "a", bubbles: true }));
        first.dom.key5.focus();
        first.dom.key5.dispatchEvent(new KeyboardEvent("keydown", { key: "z", bubbles: true }));
        report.steps.keys = [played, document.activeElement === first.dom.key5];
        first.dom.key5.dispatchEvent(new KeyboardEvent("keydown", { key: "x", bubbles: true }));
        stopAll();
        // Labels that fit their keys at this width.
        report.cutLabels = [...first.section.querySelectorAll(".key")].filter((k) => k.scrollWidth > k.clientWidth + 1).length;
        // Back to the overview: at the tile of the tone left.
        location.hash = "#";
        await settle();
        const tile = document.activeElement;
        report.steps.back = tile && tile.getAttribute("href") === "#tone-" + first.number;
        location.hash = "#tone-" + first.number;
        await settle();
        window.korvexSeamSection = first.dom.canvas.closest(".editor");
      }
      // What the played tones keep for their sound: the frames of their buffers.
      report.audioBytes = tones.reduce((sum, t) => sum + (t.buffers ? t.buffers.buffer.length * 4 : 0), 0);
      report.loops = tones.map((t) => [t.number, t.loopStart, t.loopEnd]);
      const saved = savedBank();
      let text = "";
      for (let i = 0; i < saved.length; i += 0x8000) text += String.fromCharCode.apply(null, saved.subarray(i, i + 0x8000));
      report.bank = btoa(text);
      report.list = String.fromCharCode.apply(null, savedList());
    } catch (error) {
      report.error = String(error && error.stack || error);
    }
    return report;
  }
  // Tones made, replaced and removed through the page's own controls, then
  // the three saves: the bank, the list and the tones, as base64.
  window.korvexStructure = async () => {
    const settle = () => new Promise((resolve) => setTimeout(resolve, 30));
    const b64 = (bytes) => {
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const set = (id, value) => {
      const field = document.getElementById(id);
      field.value = String(value);
      field.dispatchEvent(new Event("change", { bubbles: true }));
    };
    const report = {};
    try {
      location.hash = "#";
      await settle();
      // A square of 25 % duty, 32 samples, in the first empty slot, at A4.
      const slot = Math.min(...empty.map((e) => e.n));
      set("new-slot", slot);
      set("new-shape", "square");
      set("new-duty", 25);
      set("new-length", 32);
      report.said = document.getElementById("new-said").textContent;
      makeButton.click();
      await settle();
      const made = byNumber.get(slot);
      report.made = [slot, made.size, made.rate, made.loopStart, made.loopEnd, Array.from(made.pcm.slice(0, 9))];
      report.madeSeam = K.seamStep(made.pcm, 0, made.size);
      // A saw of 64 samples in tone 7's place, then undone and redone.
      location.hash = "#tone-7";
      await settle();
      set("replace-7-shape", "saw");
      set("replace-7-length", 64);
      set("replace-7-rate", 16384);
      const seven = byNumber.get(7);
      [...seven.section.querySelectorAll("button")].find((b) => b.textContent === "Replace the tone").click();
      await settle();
      const replaced = [seven.size, seven.rate];
      undo(seven, true);
      const undone = [seven.size, seven.rate];
      undo(seven, false);
      report.replaced = [replaced, undone, [seven.size, seven.rate]];
      // Tone 1 removed, restored, removed again.
      location.hash = "#tone-1";
      await settle();
      [...byNumber.get(1).section.querySelectorAll("button")].find((b) => b.textContent === "Remove tone 1").click();
      await settle();
      const restoreButton = [...document.querySelectorAll("button")].find((b) => b.textContent === "Restore tone 1");
      restoreButton.click();
      const restored = byNumber.has(1);
      location.hash = "#tone-1";
      await settle();
      byNumber.get(1).dom.remove.click();
      await settle();
      report.removed = [restored, byNumber.has(1)];
      // Tone 8 (10 samples) drawn with the pencil from sample 2 to 5 at 200,
      // undone and redone; then its sample 6 raised by 16 from the keys.
      location.hash = "#tone-8";
      await settle();
      const eight = byNumber.get(8);
      const before = Array.from(eight.pcm);
      // (The controls as a user finds them: in the open editor.)
      [...eight.section.querySelectorAll("button")].find((b) => b.textContent === "Pencil").click();
      const rect = eight.dom.canvas.getBoundingClientRect();
      const at = (sample, value) => ({ pointerId: 9, bubbles: true, clientX: rect.left + ((sample + 0.5) / eight.size) * rect.width,
        clientY: rect.top + 1 + ((255 - value) / 255) * (rect.height - 2) });
      eight.dom.canvas.setPointerCapture = () => {};
      eight.dom.canvas.dispatchEvent(new PointerEvent("pointerdown", at(2, 200)));
      eight.dom.canvas.dispatchEvent(new PointerEvent("pointermove", at(5, 200)));
      eight.dom.canvas.dispatchEvent(new PointerEvent("pointerup", at(5, 200)));
      const drawn = Array.from(eight.pcm);
      undo(eight, true);
      const undrawn = Array.from(eight.pcm);
      undo(eight, false);
      const stage = eight.dom.canvas.closest(".stage");
      stage.focus();
      stage.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }));
      stage.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowUp", shiftKey: true, bubbles: true }));
      report.drawn = [before, drawn, undrawn.every((v, i) => v === before[i]), Array.from(eight.pcm), eight.loopStart, eight.loopEnd];
      report.edited = document.getElementById("edited").textContent;
      report.bank = b64(savedBank());
      report.list = b64(savedList());
      report.tones = savedTones().map((file) => [file.name, b64(file.bytes)]);
    } catch (error) {
      report.error = String(error && error.stack || error);
    }
    return report;
  };
  window.korvexSelftest = window.korvexNoSelftest ? Promise.resolve({}) : selftest();
