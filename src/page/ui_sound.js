// The bank page, its sound: each tone as a buffer or a stream, the players
// and their playheads. (Part of the page's one script: see ui_tones.js.)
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
