// Driving the browser build in headless Chromium over the DevTools protocol: a folder to serve
// (the site's program and page with the show's data), a local server, the browser and its tabs.
// Shared by the browser tests and the browser benchmark; nothing here downloads anything.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

export const chromium = process.env.VELTURNA_CHROMIUM || '/usr/bin/chromium';
export const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velturna-web-'));

// A folder to serve: the site's program and page, the show's data and the fonts, with the list
// of files the page loads. `leaveOut` names data files to drop: from the folder only (the page
// finds one missing) or from the list too (the player finds one missing).
export function assemble(site, data, name, { missingFromFolder = [], missingEverywhere = [] } = {}) {
  const root = path.join(work, name);
  fs.mkdirSync(path.join(root, 'data'), { recursive: true });
  for (const file of ['index.html', 'page.js', 'velturna-web.js', 'velturna-web.wasm'])
    fs.symlinkSync(path.resolve(site, file), path.join(root, file));
  fs.symlinkSync(path.resolve(site, 'fonts'), path.join(root, 'fonts'));
  const listed = [];
  for (const file of fs.readdirSync(path.join(site, 'fonts')).sort())
    listed.push(`${fs.statSync(path.join(site, 'fonts', file)).size} fonts/${file}`);
  for (const file of fs.readdirSync(data).sort()) {
    const full = path.resolve(data, file);
    if (!fs.statSync(full).isFile() || missingEverywhere.includes(file)) continue;
    listed.push(`${fs.statSync(full).size} data/${file}`);
    if (!missingFromFolder.includes(file)) fs.symlinkSync(full, path.join(root, 'data', file));
  }
  fs.writeFileSync(path.join(root, 'data', 'files.txt'), listed.join('\n') + '\n');
  return root;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
export function serve() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const file = path.join(work, decodeURIComponent(url.pathname));
    if (!file.startsWith(work) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// One browser for every case; each case gets a tab of its own. `switches`: more of Chromium's
// command line (a browser without WebGL, say).
export async function launch(switches = []) {
  const child = spawn(chromium, [...switches,
    '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--no-default-browser-check', `--user-data-dir=${path.join(work, 'profile')}`, '--remote-debugging-port=0',
    'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${text.slice(-500)}`)));
  });
  const socket = new WebSocket(address);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error('no DevTools connection'));
  });
  let nextId = 0;
  const waiting = new Map();
  const listeners = [];
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.id !== undefined && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  };
  const send = (method, params = {}, sessionId) =>
    new Promise((resolve, reject) => {
      const id = ++nextId;
      waiting.set(id, { resolve, reject });
      socket.send(JSON.stringify({ id, method, params, sessionId }));
    });
  return { child, socket, send, listeners };
}

export async function openTab(browser, url) {
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const console = [];
  browser.listeners.push((message) => {
    if (message.sessionId !== sessionId) return;
    if (message.method === 'Runtime.consoleAPICalled')
      console.push(`${message.params.type}: ${message.params.args.map((a) => a.value ?? a.description).join(' ')}`);
  });
  const send = (method, params) => browser.send(method, params, sessionId);
  await send('Runtime.enable');
  await send('Page.enable');
  await send('Page.navigate', { url });
  const evaluate = async (expression) => {
    const result = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(result.exceptionDetails)}`);
    return result.result.value;
  };
  const close = () => browser.send('Target.closeTarget', { targetId });
  return { send, evaluate, console, close };
}

// A real click (a user gesture, which the browser's sound rule asks for) on the element's middle.
export async function click(tab, id) {
  const [x, y] = await tab.evaluate(`(() => { const e = document.getElementById('${id}');
    e.scrollIntoView({ block: 'center' });
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await tab.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
}

// An expression for the page canvas's pixels as RGBA bytes, whichever context it has (a 2-D one,
// or WebGL's, which keeps its drawing buffer): drawn onto a scratch canvas and read there.
export function canvasPixels(width, height) {
  return `(() => {
    const scratch = document.createElement('canvas');
    scratch.width = ${width}; scratch.height = ${height};
    const c = scratch.getContext('2d');
    c.drawImage(document.getElementById('screen'), 0, 0);
    return c.getImageData(0, 0, ${width}, ${height}).data;
  })()`;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export async function waitFor(tab, expression, seconds) {
  for (let waited = 0; waited < seconds * 10; ++waited) {
    try {
      if (await tab.evaluate(expression)) return true;
    } catch {
      // The page may be between documents.
    }
    await sleep(100);
  }
  return false;
}

// Ends the browser (waiting for it, since it writes its profile as it goes) and the server, and
// removes the served folders.
export async function close(browser, server) {
  browser.socket.close();
  if (browser.child.exitCode === null && browser.child.signalCode === null) {
    const ended = new Promise((resolve) => browser.child.once('exit', resolve));
    browser.child.kill();
    await ended;
  }
  server.close();
  // Chromium's helper processes can outlive the browser's own by a moment and still write into
  // the profile; a folder left behind in the temporary directory is no failure of the page.
  try {
    fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (error) {
    console.log(`note: ${work} not removed (${error.code})`);
  }
}
