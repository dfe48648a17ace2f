// Frames a second of the browser build in headless Chromium (SwiftShader; no graphics card), and
// the time from the start button to the first frame (the load phase's progress) and to the show's
// start (its music), at the sizes and on the devices given (default 640x480 and 1024x768, GL and
// software); times are to within a tenth of a second.
//   node --experimental-websocket bench/web_fps.mjs SITE DATA [SECONDS] [WxH...] [gl] [software]
import { assemble, click, close, launch, openTab, serve, sleep, waitFor } from '../tests/web/browser.mjs';

const [site, data, secondsText = '10', ...rest] = process.argv.slice(2);
const sizes = rest.filter((a) => /^\d+x\d+$/.test(a));
const devices = rest.filter((a) => a === 'gl' || a === 'software');
if (!site || !data || sizes.length + devices.length !== rest.length) {
  console.error('usage: web_fps.mjs SITE DATA [SECONDS] [WxH...] [gl] [software]');
  process.exit(2);
}
const seconds = Number(secondsText);
assemble(site, data, 'bench');
const server = await serve();
const browser = await launch();
try {
  const cases = (devices.length ? devices : ['gl', 'software'])
    .flatMap((device) => (sizes.length ? sizes : ['640x480', '1024x768']).map((size) => [device, size]));
  for (const [device, size] of cases) {
    const [w, h] = size.split('x').map(Number);
    const opened = Date.now();
    const tab = await openTab(browser,
      `http://127.0.0.1:${server.address().port}/bench/index.html?width=${w}&height=${h}&offset=600&device=${device}`);
    if (!(await waitFor(tab, `velturna.state === 'ready'`, 300))) throw new Error(`${size}: the page did not get ready`);
    const ready = (Date.now() - opened) / 1000;
    await click(tab, 'start');  // a gesture, so that the sound plays as it does for a viewer
    const clicked = Date.now();
    if (!(await waitFor(tab, `velturna.frames > 0`, 60))) throw new Error(`${size}: no frame after the start`);
    const first = Date.now() - clicked;
    // The load phase draws its progress; the show's own frames come with its music.
    if (!(await waitFor(tab, `velturna.soundFrames > 0 || velturna.state !== 'playing'`, 300)))
      throw new Error(`${size}: the show did not start`);
    const showStart = Date.now() - clicked;
    const before = await tab.evaluate('[velturna.frames, performance.now()]');
    await sleep(seconds * 1000);
    const after = await tab.evaluate('[velturna.frames, performance.now()]');
    const fps = ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
    console.log(`${size} ${device}: ${fps.toFixed(1)} frames/s; page ready (program and data loaded) ${ready.toFixed(1)} s; first frame ${first} ms and the show's start ${showStart} ms after the click`);
    await tab.close();
  }
} finally {
  await close(browser, server);
}
