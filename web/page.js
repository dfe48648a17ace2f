// The page around the player: reads the command line from the address, loads the program and the
// show's data (with progress), waits for a click (browsers start sound only after one), then runs
// the frame loop on requestAnimationFrame with the demo clock on performance.now() and the music
// pulled by a Web Audio node. Still mode draws one frame for tests and thumbnails.
'use strict';
(() => {
  const canvas = document.getElementById('screen');
  const panel = document.getElementById('panel');
  const status = document.getElementById('status');
  const startButton = document.getElementById('start');
  const messageLine = document.getElementById('message');
  const context2d = canvas.getContext('2d', { alpha: false });

  // What tests and curious people can read from the console.
  const state = (window.velturna = {
    state: 'loading', frames: 0, soundFrames: 0, message: '', firstFrameMs: null, loadedBytes: 0,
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
  const width = integer('width', 1024, 16, 4096);
  const height = integer('height', 768, 16, 4096);
  const bitsPerPixel = integer('bpp', 32, 1, 64) === 32 ? 32 : 16;
  const offset = integer(still ? 'tick' : 'offset', 0, 0, 1000000);
  const fullScreenAtStart = (params.get('mode') || 'window').toLowerCase() !== 'window';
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
  let imageData = null;

  function drawLastFrame() {
    const w = module._WebFrameWidth();
    const h = module._WebFrameHeight();
    if (!imageData || imageData.width !== w || imageData.height !== h) imageData = context2d.createImageData(w, h);
    const pixels = module._WebPixels();
    imageData.data.set(module.HEAPU8.subarray(pixels, pixels + w * h * 4));
    context2d.putImageData(imageData, 0, 0);
  }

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

  function startFailure() {
    const line = stderrLines.find((text) => !text.includes('load phase failed')) || stderrLines[0];
    return (line || 'the show could not start').replace(/^velturna: /, '');
  }

  // Sound: a script processor node pulling 16-bit stereo frames from the player's music. The
  // context is asked to run but never waited for: without a gesture the browser may keep it
  // suspended for good, and the picture must not wait on it. Sound joins when the context runs.
  let audio = null;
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
    const frames = 2048;
    const node = context.createScriptProcessor(frames, 0, 2);
    const buffer = module._malloc(frames * 4);
    node.onaudioprocess = (event) => {
      if (state.state !== 'playing') return;
      const count = event.outputBuffer.length;
      module._WebPullAudio(buffer, count);
      const samples = module.HEAP16.subarray(buffer >> 1, (buffer >> 1) + count * 2);
      const left = event.outputBuffer.getChannelData(0);
      const right = event.outputBuffer.getChannelData(1);
      for (let i = 0; i < count; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      state.soundFrames += count;
    };
    node.connect(context.destination);
    audio = { context, node, buffer };
    let refused = false;
    const refuse = (why) => {
      if (refused || context.state === 'running' || audio === null) return;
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
    if (!audio) return;
    audio.node.disconnect();
    audio.context.close().catch(() => {});
    module._free(audio.buffer);
    audio = null;
  }

  let frameRequest = 0;
  function end(reason) {
    if (state.state !== 'playing') return;
    state.state = 'ended';
    cancelAnimationFrame(frameRequest);
    closeSound();
    module._WebStop();
    if (document.fullscreenElement) document.exitFullscreen();
    canvas.hidden = true;
    panel.hidden = false;
    status.hidden = false;
    status.textContent = reason;
    startButton.hidden = true;
  }

  function play() {
    startButton.hidden = true;
    status.hidden = true;
    state.state = 'playing';
    const started = performance.now();
    const loop = () => {
      if (state.state !== 'playing') return;
      // The demo clock: ticks of 1/20 s since the click, from the start offset.
      const ticks = offset + (performance.now() - started) * 0.02;
      if (!module._WebFrame(ticks)) {
        const line = stderrLines.length ? stderrLines[stderrLines.length - 1] : '';
        end(line && module._WebExitCode() !== 1 ? line : 'The show is over.');
        return;
      }
      drawLastFrame();
      if (state.frames++ === 0) state.firstFrameMs = performance.now() - started;
      frameRequest = requestAnimationFrame(loop);
    };
    frameRequest = requestAnimationFrame(loop);
  }

  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      end('The show was ended with Escape.');
    } else if (event.key === 'f' || event.key === 'F') {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (state.state === 'playing') canvas.requestFullscreen().catch(() => {});
    }
  });

  async function main() {
    const pageStart = performance.now();
    const moduleReady = createVelturna({
      print: (text) => console.log(text),
      printErr: (text) => {
        stderrLines.push(text);
        console.warn(text);
      },
    });
    const files = await loadData();
    module = await moduleReady;
    install(files);
    status.textContent = 'Preparing the show…';
    await new Promise((resolve) => setTimeout(resolve, 0));  // let the line show
    if (module._WebStart(width, height, bitsPerPixel, offset, still ? 1 : 0) !== 0) {
      fail(startFailure());
      return;
    }
    if (still) {
      if (!module._WebFrame(offset)) {
        fail(startFailure());
        return;
      }
      drawLastFrame();
      state.firstFrameMs = performance.now() - pageStart;
      state.state = 'still';
      document.title = `velturna: still ${offset}`;
      return;
    }
    state.state = 'ready';
    status.textContent = 'Ready. Escape ends the show; F toggles full screen.';
    startButton.hidden = false;
    startButton.addEventListener('click', () => {
      startButton.disabled = true;
      if (fullScreenAtStart) canvas.requestFullscreen().catch(() => {});
      openSound();
      play();
    }, { once: true });
  }

  main().catch((error) => fail(error.message || String(error)));
})();
