// The page around the player: reads the command line from the address, loads the program and the
// show's data (with progress), waits for a click (browsers start sound only after one), then
// starts the player, whose host draws on the canvas on the animation frames, keeps the clock on
// performance.now() and plays the music through Web Audio. Still mode draws one frame for tests
// and thumbnails. The device (GL on WebGL 2 where there is one and it is not a CPU rasteriser,
// else software; `device=` forces one) is settled before anything touches the canvas: a canvas
// keeps its first context type.
'use strict';
(() => {
  const canvas = document.getElementById('screen');
  const panel = document.getElementById('panel');
  const status = document.getElementById('status');
  const startButton = document.getElementById('start');
  const messageLine = document.getElementById('message');

  // What tests and curious people can read from the console.
  const state = (window.velturna = {
    state: 'loading', frames: 0, soundFrames: 0, message: '', firstFrameMs: null, loadedBytes: 0, startedAt: null,
  });
  const stderrLines = [];

  function fail(text) {
    if (state.state === 'failed') return;
    state.state = 'failed';
    state.message = text;
    console.error('velturna: ' + text);
    document.body.classList.remove('still');
    panel.hidden = false;
    status.hidden = true;
    startButton.hidden = true;
    messageLine.textContent = text;
    messageLine.hidden = false;
  }
  window.addEventListener('error', (event) => fail(String(event.message || event.error)));
  window.addEventListener('unhandledrejection', (event) => fail(String(event.reason)));

  // The player's command line as address parameters.
  const params = new URLSearchParams(location.search);
  const bad = [];
  function integer(name, fallback, low, high) {
    const text = params.get(name);
    if (text === null) return fallback;
    const value = Number(text);
    if (!Number.isInteger(value) || value < low || value > high) {
      bad.push(`${name}=${text} (a whole number from ${low} to ${high})`);
      return fallback;
    }
    return value;
  }
  const still = params.get('still') === '1';
  // Music mode: the start button plays this one file of the show's (data/tiny.mod), no show.
  const musicFile = params.get('music');
  const width = integer('width', 1024, 16, 4096);
  const height = integer('height', 768, 16, 4096);
  const bitsPerPixel = integer('bpp', 32, 1, 64) === 32 ? 32 : 16;
  const offset = integer(still ? 'tick' : 'offset', 0, 0, 1000000);
  const fullScreenAtStart = (params.get('mode') || 'window').toLowerCase() !== 'window';
  const deviceAsked = (params.get('device') || 'auto').toLowerCase();
  if (!['auto', 'gl', 'software'].includes(deviceAsked)) bad.push(`device=${params.get('device')} (gl, software or auto)`);
  canvas.width = width;
  canvas.height = height;
  if (still) {
    document.body.classList.add('still');
    panel.hidden = true;
  }
  if (bad.length) {
    fail('bad address parameter: ' + bad.join(', '));
    return;
  }

  let module = null;

  // Whether the browser makes WebGL 2 contexts, asked of a canvas of its own (the page's canvas
  // must get its context from the device that draws): { missing: why not } or { renderer }.
  function probeWebgl2() {
    const probe = document.createElement('canvas');
    let why = '';
    probe.addEventListener('webglcontextcreationerror', (event) => { why = event.statusMessage || ''; });
    let context = null;
    try {
      context = probe.getContext('webgl2');
    } catch (error) {
      why = error.message || String(error);
    }
    if (!context) return { missing: why || 'the browser makes no WebGL 2 context' };
    const names = context.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(context.getParameter(names ? names.UNMASKED_RENDERER_WEBGL : context.RENDERER) || '');
    const lose = context.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return { missing: null, renderer };
  }
  // As on the desktop: a GL that is itself a CPU rasteriser (a browser without a usable graphics
  // card) draws the show slower than the software device, so the automatic choice passes it by.
  const softwareRenderer = /swiftshader|llvmpipe|softpipe|swrast|software rasterizer|lavapipe/i;
  let useGl = false;
  if (deviceAsked !== 'software' && !bad.length) {
    const { missing, renderer } = probeWebgl2();
    useGl = missing === null;
    if (useGl && deviceAsked === 'auto' && softwareRenderer.test(renderer)) {
      useGl = false;
      console.log(`velturna: WebGL 2 is a software rasteriser (${renderer}); the software device draws`);
    } else if (!useGl) {
      const text = `no WebGL 2: ${missing}; the show plays on the software device`;
      state.webgl2 = false;
      console.error('velturna: ' + text);
      messageLine.textContent = text;
      messageLine.hidden = false;
    }
  }
  state.device = useGl ? 'gl' : 'software';

  async function fetchBytes(path) {
    let response;
    try {
      response = await fetch(path);
    } catch (error) {
      throw new Error(`${path}: cannot be fetched (${error.message})`);
    }
    if (!response.ok) throw new Error(`${path}: missing (HTTP ${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Every file the show reads, listed with its size by scripts/web, into the virtual file
  // system at the same path; the status line counts the bytes.
  async function loadData() {
    const list = new TextDecoder().decode(await fetchBytes('data/files.txt'));
    const files = list.split('\n').filter((line) => line.trim()).map((line) => {
      const space = line.indexOf(' ');
      return { size: Number(line.slice(0, space)), path: line.slice(space + 1) };
    });
    const total = files.reduce((sum, file) => sum + file.size, 0) || 1;
    const loaded = [];
    let next = 0;
    async function worker() {
      while (next < files.length) {
        const file = files[next++];
        const bytes = await fetchBytes(file.path);
        state.loadedBytes += bytes.length;
        status.textContent = `Loading… ${Math.floor((100 * state.loadedBytes) / total)} %`;
        loaded.push({ path: file.path, bytes });
      }
    }
    await Promise.all([worker(), worker(), worker(), worker()]);
    return loaded;
  }

  function install(files) {
    for (const file of files) {
      const folder = '/' + file.path.split('/').slice(0, -1).join('/');
      module.FS.mkdirTree(folder);
      module.FS.writeFile('/' + file.path, file.bytes);
    }
  }

  // The line that says why the show stopped: the first the player wrote since `from`, past the
  // summary line the load phase adds.
  function failureLine(from) {
    const lines = stderrLines.slice(from);
    const line = lines.find((text) => !text.includes('load phase failed')) || lines[0];
    return (line || 'the show could not start').replace(/^velturna: /, '');
  }

  // Sound: the page makes the audio context on the start click (browsers let sound start only
  // after a gesture) and asks it to run, but never waits for it: without a gesture the browser
  // may keep it suspended for good, and the picture must not wait on it. The program's sound
  // output plays into this context; sound joins whenever the context runs.
  function soundMessage(text) {
    console.error('velturna: ' + text);
    messageLine.textContent = text;
    messageLine.hidden = false;
  }
  function openSound() {
    let context;
    try {
      context = new AudioContext({ sampleRate: 44100 });
    } catch (error) {
      soundMessage(`sound refused: ${error.message || error}; the show plays in silence`);
      return;
    }
    module.audioContext = context;
    let refused = false;
    const refuse = (why) => {
      if (refused || context.state === 'running' || state.state !== 'playing') return;
      refused = true;
      soundMessage(`sound refused: ${why}; the show plays in silence`);
    };
    context.onstatechange = () => {
      if (context.state === 'running' && refused) messageLine.hidden = true;
    };
    context.resume().catch((error) => refuse(error.message || String(error)));
    setTimeout(() => refuse(`the browser keeps it ${context.state}`), 2000);
  }

  function closeSound() {
    if (module.audioContext) module.audioContext.close().catch(() => {});
    module.audioContext = null;
  }

  let escapePressed = false;
  let startLine = 0;
  // The program says the show is over (Module.onShowEnded): the end screen, or the reason when
  // it ended with an error.
  function showEnded(code) {
    if (state.state !== 'playing') return;
    closeSound();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (code !== 0) {
      fail(failureLine(startLine));
      return;
    }
    state.state = 'ended';
    canvas.hidden = true;
    panel.hidden = false;
    status.hidden = false;
    status.textContent = escapePressed ? 'The show was ended with Escape.' : 'The show is over.';
    startButton.hidden = true;
  }

  // The player's command line from the address: script, width, height, bits per pixel, mode,
  // start offset in ticks.
  function start() {
    startButton.hidden = true;
    status.hidden = true;
    state.state = 'playing';
    state.startedAt = performance.now();
    startLine = stderrLines.length;
    openSound();
    module.callMain(['show', String(width), String(height), String(bitsPerPixel), fullScreenAtStart ? 'fullscreen' : 'window',
      String(offset)]);
    // The show never reached its frames (it said why on stderr).
    if (!module.framesRunning && state.state === 'playing') showEnded(1);
  }

  function startMusic() {
    startButton.hidden = true;
    state.state = 'playing';
    state.startedAt = performance.now();
    startLine = stderrLines.length;
    openSound();
    if (module.ccall('VelturnaPlayMusic', 'number', ['string'], [musicFile]) !== 0) {
      closeSound();
      fail(failureLine(startLine));
      return;
    }
    status.textContent = `Playing ${musicFile}.`;
  }

  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && state.state === 'playing') escapePressed = true;
  }, true);

  async function main() {
    const pageStart = performance.now();
    const moduleReady = createVelturna({
      canvas,
      print: (text) => console.log(text),
      printErr: (text) => {
        stderrLines.push(text);
        console.warn(text);
      },
      onShowEnded: (code) => showEnded(code),
    });
    const files = await loadData();
    module = await moduleReady;
    install(files);
    module._VelturnaUseDevice(useGl ? 1 : 0);
    // What tests and the benchmark read: frames shown, sound frames played and how many of them
    // were not silent, how far the music heard is behind the clock (null while unknown), and the
    // audio context (a test stalls the sound with it).
    Object.defineProperty(state, 'frames', { get: () => module.framesShown || 0 });
    Object.defineProperty(state, 'soundFrames', { get: () => module.soundFramesPlayed || 0 });
    Object.defineProperty(state, 'audibleSoundFrames', { get: () => module.soundFramesAudible || 0 });
    Object.defineProperty(state, 'musicLagMs', { get: () => module.musicLagMs ?? null });
    Object.defineProperty(state, 'audioContext', { get: () => module.audioContext || null });
    if (still) {
      status.textContent = 'Preparing the still…';
      await new Promise((resolve) => setTimeout(resolve, 0));  // let the line show
      if (module._VelturnaStill(width, height, bitsPerPixel, offset, useGl ? 1 : 0) !== 0) {
        fail(failureLine(0));
        return;
      }
      state.firstFrameMs = performance.now() - pageStart;
      state.state = 'still';
      document.title = `velturna: still ${offset}`;
      return;
    }
    state.state = 'ready';
    status.textContent = musicFile ? `Ready to play ${musicFile}.` : 'Ready. Escape ends the show; F toggles full screen.';
    startButton.hidden = false;
    startButton.addEventListener('click', () => {
      startButton.disabled = true;
      if (musicFile) startMusic();
      else start();
    }, { once: true });
  }

  main().catch((error) => fail(error.message || String(error)));
})();
