// The show in a real browser: headless Chromium (SwiftShader, no sound card) drives the page the
// browser build made, served from 127.0.0.1, over the DevTools protocol.
//   node --experimental-websocket browser_test.mjs SITE DATA TOOL
// SITE: the built site (build-web/site); DATA: the show's data (build/data); TOOL: velturna-tool,
// whose software render is what the still frames are held against. Exit 77 skips (no site).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { assemble, canvasPixels, chromium, click, close, launch, openTab, serve, sleep, waitFor, work } from './browser.mjs';

const [site, data, tool] = process.argv.slice(2);
if (!site || !data || !tool) {
  console.error('usage: browser_test.mjs SITE DATA TOOL');
  process.exit(2);
}
if (!fs.existsSync(path.join(site, 'velturna-web.wasm'))) {
  console.log(`skipped: no browser build in ${site} (scripts/web makes it)`);
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(77);
}
if (!fs.existsSync(chromium)) {
  console.log(`skipped: no ${chromium}`);
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(77);
}

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launch();
try {
  // Still frames across the show against the software device's render of the same tick: the
  // software device's within rounding, the GL device's within the GL device's own agreement
  // tolerance (its pixel rules are the same; its blends round on the GPU).
  const still = assemble(site, data, 'still');
  const [w, h] = [320, 240];
  for (const tick of [100, 1500, 3300, 5200, 7600]) {
    const reference = path.join(work, `reference-${tick}`);
    const render = spawnSync(path.resolve(tool), ['render', '--from', String(tick), '--to', String(tick + 1), '--fps', '20',
      '--size', `${w}x${h}`, '--out', reference + '/'], { cwd: path.dirname(path.resolve(data)), encoding: 'utf8' });
    const png = fs.existsSync(reference) && fs.readdirSync(reference).find((f) => f.endsWith('.png'));
    if (render.status !== 0 || !png) {
      check(false, `still ${tick}: the software render failed: ${render.stderr}`);
      continue;
    }
    fs.copyFileSync(path.join(reference, png), path.join(still, `reference-${tick}.png`));
    for (const device of ['software', 'gl']) {
      const what = `still ${tick} (${device})`;
      const tab = await openTab(browser, `${base}/still/index.html?width=${w}&height=${h}&tick=${tick}&still=1&device=${device}`);
      const drawn = await waitFor(tab, `document.title === 'velturna: still ${tick}' || velturna.state === 'failed'`, 120);
      const state = await tab.evaluate('velturna.state + " " + velturna.message + " " + velturna.device');
      check(drawn && state.startsWith('still') && state.endsWith(device),
        `${what}: drawn (${state}; ${tab.console.slice(-3).join(' | ')})`);
      if (drawn && state.startsWith('still')) {
        const layout = await tab.evaluate(`(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          const e = document.documentElement;
          const scrolls = e.scrollWidth > innerWidth || e.scrollHeight > innerHeight;
          return [r.left, r.top, r.width, r.height, scrolls ? 'scroll bars' : 'no scroll bars',
                  document.getElementById('panel').hidden ? 'no panel' : 'a panel'].join(' ');
        })()`);
        check(layout === `0 0 ${w} ${h} no scroll bars no panel`, `${what}: only the canvas, at the top left (${layout})`);
        const error = await tab.evaluate(`(async () => {
          const image = new Image();
          image.src = 'reference-${tick}.png';
          await image.decode();
          const scratch = document.createElement('canvas');
          scratch.width = ${w}; scratch.height = ${h};
          const c = scratch.getContext('2d');
          c.drawImage(image, 0, 0);
          const want = c.getImageData(0, 0, ${w}, ${h}).data;
          const got = ${canvasPixels(w, h)};
          let sum = 0;
          for (let i = 0; i < want.length; i += 4)
            sum += Math.abs(want[i] - got[i]) + Math.abs(want[i + 1] - got[i + 1]) + Math.abs(want[i + 2] - got[i + 2]);
          return sum / (${w} * ${h} * 3 * 255);
        })()`);
        check(error <= 0.01, `${what}: mean absolute error ${(100 * error).toFixed(4)} % of full scale (at most 1 %)`);
      }
      await tab.close();
    }
  }

  // Playing on either device (software is the page's own choice here, where WebGL 2 is
  // SwiftShader): the start button starts sound and picture; Escape ends on the end screen.
  for (const [device, address] of [['gl', '&device=gl'], ['software', '']]) {
    const tab = await openTab(browser, `${base}/still/index.html?width=320&height=240&offset=600${address}`);
    const ready = await waitFor(tab, `velturna.state === 'ready' || velturna.state === 'failed'`, 120);
    const chosen = await tab.evaluate('velturna.state + " on " + velturna.device');
    check(ready && chosen === `ready on ${device}`, `play (${device}): ready with a start button (${chosen})`);
    await click(tab, 'start');
    // The load phase shows its progress on the canvas, then the music starts with the show.
    await waitFor(tab, `velturna.soundFrames > 0`, 120);
    const picture = `(() => { const d = ${canvasPixels(320, 240)};
      let h = 0; for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) | 0; return h; })()`;
    const first = await tab.evaluate(`[velturna.soundFrames, velturna.frames, ${picture}]`);
    await sleep(3000);
    const later = await tab.evaluate(`[velturna.soundFrames, velturna.frames, ${picture}]`);
    const message = await tab.evaluate('document.getElementById("message").textContent');
    check(later[0] > first[0], `play (${device}): the sound position advances (${first[0]} -> ${later[0]} frames) ${message}`);
    check(later[1] > first[1] && later[2] !== first[2], `play (${device}): the picture moves (${first[1]} -> ${later[1]} frames)`);
    // F toggles full screen both ways while the show plays on.
    const pressF = async () => {
      for (const type of ['keyDown', 'keyUp'])
        await tab.send('Input.dispatchKeyEvent', { type, key: 'f', code: 'KeyF', windowsVirtualKeyCode: 70 });
    };
    await pressF();
    const entered = await waitFor(tab, `document.fullscreenElement === document.getElementById('screen')`, 10);
    await pressF();
    const left = await waitFor(tab, `document.fullscreenElement === null`, 10);
    check(entered && left && (await tab.evaluate(`velturna.state`)) === 'playing', `F (${device}): full screen on and off again`);
    await tab.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
    await tab.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
    const ended = await waitFor(tab, `velturna.state === 'ended'`, 20);
    const screen = await tab.evaluate(`document.getElementById('status').textContent + ' / canvas hidden: ' + document.getElementById('screen').hidden`);
    check(ended && screen.includes('ended'), `Escape (${device}): the end screen (${screen})`);
    await tab.close();
  }

  // Module music: the page's music mode plays the generator's tiny module, and what the output
  // plays is music, not silence.
  {
    const tab = await openTab(browser, `${base}/still/index.html?music=data/tiny.mod`);
    const ready = await waitFor(tab, `velturna.state === 'ready' || velturna.state === 'failed'`, 120);
    await click(tab, 'start');
    const started = await waitFor(tab, `velturna.soundFrames > 0 || velturna.state === 'failed'`, 30);
    await sleep(2000);
    const [played, audible, state] = await tab.evaluate(
      `[velturna.soundFrames, velturna.audibleSoundFrames, velturna.state + ' ' + velturna.message]`);
    check(ready && started && state.startsWith('playing') && played >= 44100 && audible >= 44100 / 2,
      `module music: ${audible} of ${played} frames played are not silent (${state}; ${tab.console.slice(-3).join(' | ')})`);
    await tab.close();
  }

  // The music keeps time with the clock: the sound stalled for 400 ms (its context suspended)
  // while the clock runs on leaves the music heard behind, and a little over a second later the
  // music is moved back to the clock's position (the lag is the player's own measure: a frame's
  // tick against what is heard as the frame begins). What the page says of what is heard jitters by
  // a few tens of milliseconds from buffer to buffer and sits up to a frame's wait off, so a
  // second's samples are judged by their median, within 100 ms, with none far out. On the software device, whose frames come quicker here.
  {
    const tab = await openTab(browser, `${base}/still/index.html?width=320&height=240&offset=600&device=software`);
    const ready = await waitFor(tab, `velturna.state === 'ready' || velturna.state === 'failed'`, 120);
    await click(tab, 'start');
    const heard = ready && (await waitFor(tab, `velturna.musicLagMs !== null`, 120));
    // Past the page's check that the sound started, so the stall is not taken for a refusal.
    await sleep(1500);
    // Sampled in the page, so that the samples' times are the page's own, however late the
    // browser says the context resumed.
    await tab.evaluate(`window.lags = []; window.lagSampler = setInterval(() =>
      lags.push([performance.now(), velturna.musicLagMs]), 50)`);
    await sleep(1000);
    // A browser under load can leave the context running through a suspend (its time moves on),
    // which stalls nothing: the stall is made again, up to three times, until the context held.
    let firstStallAt = null;
    let stalledAt = 0;
    let stall = '';
    for (let attempt = 1; attempt <= 3; ++attempt) {
      const [at, held, times] = await tab.evaluate(`(async () => {
        const context = velturna.audioContext;
        const at = performance.now();
        await context.suspend();
        const suspended = context.currentTime;
        await new Promise((resolve) => setTimeout(resolve, 400));
        const moved = context.currentTime - suspended;
        await context.resume();
        return [at, moved < 0.1, 'moved ' + moved.toFixed(3) + ' s while suspended, ' + Math.round(performance.now() - at) + ' ms'];
      })()`);
      firstStallAt ??= at;
      stalledAt = at;
      stall += `${attempt > 1 ? '; ' : ''}stall ${attempt}: ${times}`;
      if (held) break;
      await sleep(1000);
    }
    await sleep(4000);
    const lags = await tab.evaluate('clearInterval(lagSampler), lags');
    const median = (list) => {
      const sorted = list.map(([, ms]) => ms ?? Infinity).sort((a, b) => a - b);
      return sorted[sorted.length >> 1];
    };
    const onClock = (list) =>
      list.length > 0 && Math.abs(median(list)) <= 100 && list.every(([, ms]) => ms !== null && Math.abs(ms) <= 150);
    const before = lags.filter(([at]) => at < firstStallAt);
    const after = lags.filter(([at]) => at >= stalledAt);
    const end = lags[lags.length - 1][0];
    const shown = (list) =>
      list.filter((_, i) => i % 2 === 0).map(([at, ms]) => `${Math.round(at - stalledAt)}:${ms === null ? 'null' : Math.round(ms)}`).join(' ');
    check(heard && onClock(before), `re-sync: the music heard is on the clock before the stall (${shown(before)})`);
    check(Math.max(...after.map(([, ms]) => ms ?? 0)) >= 300, `re-sync: the stall leaves the music behind (${shown(after)}; ${stall})`);
    check(onClock(lags.filter(([at]) => at > end - 1000)), `re-sync: the music is back on the clock (${shown(after)})`);
    await tab.close();
  }

  // A start the browser does not count as a gesture keeps the sound suspended: the picture plays
  // anyway and the page says the sound was refused.
  {
    const tab = await openTab(browser, `${base}/still/index.html?width=320&height=240&offset=600`);
    await waitFor(tab, `velturna.state === 'ready' || velturna.state === 'failed'`, 120);
    await tab.evaluate(`document.getElementById('start').click()`);
    const moving = await waitFor(tab, `velturna.frames > 5`, 30);
    const said = await waitFor(tab, `!document.getElementById('message').hidden`, 10);
    const message = await tab.evaluate('document.getElementById("message").textContent');
    check(moving && said && message.startsWith('sound refused'), `start without a gesture: the picture plays, "${message}"`);
    await tab.close();
  }

  // A missing data file: said once, on the page and in the console, naming the file. The page
  // finds a listed file missing before the start; the player finds an unlisted one when it loads.
  const files = fs.readdirSync(data).filter((f) => f.endsWith('.lws')).sort();
  for (const [name, options, file, startFirst] of [
    ['missing-download', { missingFromFolder: [files[0]] }, files[0], false],
    ['missing-to-player', { missingEverywhere: [files[0]] }, files[0], true],
  ]) {
    assemble(site, data, name, options);
    const tab = await openTab(browser, `${base}/${name}/index.html?width=320&height=240`);
    if (startFirst && (await waitFor(tab, `velturna.state === 'ready'`, 120))) await click(tab, 'start');
    const failed = await waitFor(tab, `velturna.state === 'failed'`, 120);
    const shown = await tab.evaluate(`document.getElementById('message').hidden ? '' : document.getElementById('message').textContent`);
    const logged = tab.console.filter((line) => line.startsWith('error:') && !line.includes('sound refused'));
    check(failed && shown.includes(file) && logged.length === 1 && logged[0].includes(file),
      `${name}: "${shown}" on the page, ${JSON.stringify(logged)} in the console`);
    await tab.close();
  }
} finally {
  await close(browser, server);
}

// A browser without WebGL: the page says so once, on the page and in the console, and the show
// plays on the software device all the same, even when the address asks for GL.
{
  const bare = await launch(['--disable-3d-apis']);
  const server = await serve();
  try {
    assemble(site, data, 'no-webgl');
    const tab = await openTab(bare, `http://127.0.0.1:${server.address().port}/no-webgl/index.html?width=320&height=240&offset=600&device=gl`);
    const ready = await waitFor(tab, `velturna.state === 'ready' || velturna.state === 'failed'`, 120);
    const shown = await tab.evaluate(`document.getElementById('message').hidden ? '' : document.getElementById('message').textContent`);
    const logged = tab.console.filter((line) => line.includes('no WebGL 2'));
    check(ready && shown.startsWith('no WebGL 2: ') && logged.length === 1,
      `no WebGL: "${shown}" on the page, ${JSON.stringify(logged)} in the console`);
    await click(tab, 'start');
    const moving = await waitFor(tab, `velturna.frames > 5 && velturna.state === 'playing'`, 120);
    const where = await tab.evaluate('velturna.state + " on " + velturna.device + ", " + velturna.frames + " frames"');
    check(moving && where.startsWith('playing on software'), `no WebGL: the show plays (${where})`);
    await tab.close();
  } finally {
    await close(bare, server);
  }
}
if (failures.length) {
  console.error(`${failures.length} browser check(s) failed`);
  process.exit(1);
}
console.log('every browser check passed');
