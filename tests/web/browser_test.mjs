// SPDX-License-Identifier: GPL-2.0-or-later
// The page in real browsers (Debian's chromium, headless, and firefox-esr
// where it is installed), driven through puppeteer-core: key scripts typed
// as keyboard events with the canvas read back and compared frame for frame
// with zarnedit-replay's screens for the same scripts; a game folder opened
// and saved through the File System Access API (a folder of the origin
// private file system) and through the download fallback, with the saved
// bytes compared with the desktop editor's; the text-mode message and the
// bell; and, reported, the page's size, the time to its first frame, the
// time a key takes and the CPU it uses while it waits.
//
// usage: node browser_test.mjs --site DIR --replay PROGRAM --demo DIR [--report FILE] [--bench BENCH_ENTRY_BROWSER]
//        [--screenshot PNG]
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith('--') ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []));
for (const needed of ['site', 'replay', 'demo']) {
  if (!options[needed]) {
    console.error('usage: node browser_test.mjs --site DIR --replay PROGRAM --demo DIR [--report FILE] [--bench BENCH_ENTRY_BROWSER] [--screenshot PNG]');
    process.exit(64);
  }
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-web-'));
const failures = [];
const report = [];

function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// --- The desktop side: zarnedit-replay on a fresh copy of a game folder.
function copyGame(from, name) {
  const dir = path.join(scratch, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  for (const file of fs.readdirSync(from)) fs.copyFileSync(path.join(from, file), path.join(dir, file));
  return dir;
}

function replay(scriptFile, game) {
  const shots = path.join(scratch, `${path.basename(game)}-shots`);
  fs.rmSync(shots, { recursive: true, force: true });
  fs.mkdirSync(shots);
  const run = spawnSync(path.resolve(options.replay), ['--shots', shots, '--raw', scriptFile], { cwd: game });
  const frame = (name) => fs.readFileSync(path.join(shots, `${name}.raw`));
  return { status: run.status, stdout: run.stdout.toString('latin1'), beeps: (run.stderr.toString().match(/^beep$/gm) || []).length, frame };
}

function folderBytes(dir) {
  return Object.fromEntries(fs.readdirSync(dir).sort().map((name) => [name, fs.readFileSync(path.join(dir, name)).toString('base64')]));
}

// --- Key scripts, as zarnedit-replay reads them, typed as physical keys.
const named = {
  Enter: 'Enter', Esc: 'Escape', Tab: 'Tab', Backspace: 'Backspace', Space: 'Space', Up: 'ArrowUp', Down: 'ArrowDown',
  Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', Insert: 'Insert', Delete: 'Delete',
};
for (let f = 1; f <= 12; f++) named[`F${f}`] = `F${f}`;
const shifted = '~!@#$%^&*()_+{}|:"<>?';
const unshifted = '`1234567890-=[]\\;\',./';
const punctuation = {
  '`': 'Backquote', '-': 'Minus', '=': 'Equal', '[': 'BracketLeft', ']': 'BracketRight', '\\': 'Backslash',
  ';': 'Semicolon', "'": 'Quote', ',': 'Comma', '.': 'Period', '/': 'Slash', ' ': 'Space',
};

// The physical key (KeyboardEvent.code) and Shift for one typed character
// on a US keyboard.
function keyOfCharacter(c) {
  if (/[a-z]/.test(c)) return { code: `Key${c.toUpperCase()}`, shift: false };
  if (/[A-Z]/.test(c)) return { code: `Key${c}`, shift: true };
  if (/[0-9]/.test(c)) return { code: `Digit${c}`, shift: false };
  const i = shifted.indexOf(c);
  const base = i >= 0 ? unshifted[i] : c;
  if (/[0-9]/.test(base)) return { code: `Digit${base}`, shift: true };
  if (!punctuation[base]) throw new Error(`cannot type ${JSON.stringify(c)}`);
  return { code: punctuation[base], shift: i >= 0 };
}

// The script as a list of steps: {keys: [[modifier codes], code]} or {shot}.
// Shift+Space, the Hangul switch, is typed alternately as the Korean
// keyboard's Hangul key and as Shift with Space, and byte:212 as the Hanja
// key: the window gives the same key codes for them. `taps` types the two
// Korean keys as Right Alt and Right Ctrl tapped alone instead, which give
// them too.
function parseScript(text, taps = false) {
  const steps = [];
  let hangulSwitches = 0;
  const tokens = text.match(/"(?:[^"\\]|\\.)*"|\S+/g) || [];
  for (const token of tokens) {
    if (token.startsWith('"')) {
      for (const c of token.slice(1, -1).replace(/\\(.)/g, '$1')) {
        const key = keyOfCharacter(c);
        steps.push({ keys: [key.shift ? ['ShiftLeft'] : [], key.code] });
      }
    } else if (named[token]) {
      steps.push({ keys: [[], named[token]] });
    } else if (token === 'Shift+Space') {
      steps.push({ keys: hangulSwitches++ % 2 === 0 ? [[], taps ? 'AltRight' : 'Lang1'] : [['ShiftLeft'], 'Space'] });
    } else if (token === 'Alt+B') {
      steps.push({ keys: [['AltLeft'], 'KeyB'] });
    } else if (token === 'byte:212') {
      steps.push({ keys: [[], taps ? 'ControlRight' : 'Lang2'] });  // the Hanja key
    } else if (token.startsWith('shot:')) {
      steps.push({ shot: token.slice(5) });
    } else {
      throw new Error(`the browser test cannot type ${token}`);
    }
  }
  return steps;
}

const modifierBit = { ShiftLeft: 8, ShiftRight: 8, AltLeft: 1, AltRight: 1, ControlLeft: 2, ControlRight: 2 };
const keyOf = { Lang1: 'HangulMode', Lang2: 'HanjaMode', Space: ' ', ShiftLeft: 'Shift', AltLeft: 'Alt', ArrowUp: 'ArrowUp' };

// One key through the browser's input pipeline, with the modifiers held.
async function press(cdp, held, code) {
  let modifiers = 0;
  for (const m of held) modifiers |= modifierBit[m];
  const key = keyOf[code] || (code.startsWith('Key') || code.startsWith('Digit') ? code.slice(-1).toLowerCase() : code);
  let down = 0;
  for (const m of held) {
    down |= modifierBit[m];
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', code: m, key: keyOf[m] || m, modifiers: down });
  }
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', code, key, modifiers });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, modifiers });
  for (const m of [...held].reverse()) {
    down &= ~modifierBit[m];
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code: m, key: keyOf[m] || m, modifiers: down });
  }
}

// --- The page.
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
  const file = path.join(options.site, path.normalize(name));
  if (!file.startsWith(path.resolve(options.site)) || !fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
options.site = path.resolve(options.site);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });

// Every address the pages asked for: all of them must be the site's own.
const requests = [];

// A fresh page on the demo game, with the editor's first frame drawn.
async function openPage() {
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.zarnedit && zarnedit.state.frames > 0 && zarnedit.state.waiting);
  await page.click('#screen');
  const cdp = await page.createCDPSession();
  return { page, cdp };
}

// The canvas as colour indices (255 for a colour outside the palette), read
// when the program has dealt with every key: at once if it has, or at the
// moment it first settles after a capture armed with armCapture.
async function settledFrame(page) {
  const base64 = await page.evaluate(async () => {
    const rgba = await (window.armedCapture ||
      zarnedit.whenSettled().then(() => document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data));
    window.armedCapture = null;
    const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555,
      0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
    const index = new Map(palette.map((rgb, i) => [rgb, i]));
    const out = new Uint8Array(640 * 480);
    for (let p = 0; p < out.length; p++) {
      const i = index.get((rgba[4 * p] << 16) | (rgba[4 * p + 1] << 8) | rgba[4 * p + 2]);
      out[p] = i === undefined ? 255 : i;
    }
    let s = '';
    for (let p = 0; p < out.length; p += 8192) s += String.fromCharCode(...out.subarray(p, p + 8192));
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

function sameFrame(actual, expected, what) {
  let differ = 0, first = -1;
  for (let p = 0; p < expected.length; p++) {
    if (actual[p] !== (expected[p] & 15)) {
      if (first < 0) first = p;
      differ++;
    }
  }
  const where = first < 0 ? '' : ` (${differ} pixels differ, first at x=${first % 640} y=${Math.floor(first / 640)})`;
  check(differ === 0 && actual.length === expected.length, `${what}: canvas equals the replay's frame${where}`);
}

// Asks the page for the frame of the moment the program settles after the
// key about to be pressed with `held` modifiers (each key goes down and up).
async function armCapture(page, held) {
  await page.evaluate((events) => {
    window.armedCapture = zarnedit.captureAfter(zarnedit.state.pushed + events);
  }, 2 * (held.length + 1));
}

// The same through the browser's automation keyboard (WebDriver BiDi input
// actions in Firefox), where there is no CDP.
function keyboardOf(page) {
  const name = (code) => (code === 'Space' ? ' ' : code);  // the one key it knows by its character only
  return {
    send: async (method, event) => {
      if (event.type === 'keyUp') await page.keyboard.up(name(event.code));
      else await page.keyboard.down(name(event.code));
    },
  };
}

// Types the steps; the last key before a shot and the script's last key
// arm a capture, so that settledFrame gives the frame they left.
async function typeScript(page, cdp, steps, onShot) {
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i];
    if (step.shot) {
      await onShot(step.shot, await settledFrame(page));
      continue;
    }
    if (i + 1 === steps.length || steps[i + 1].shot) await armCapture(page, step.keys[0]);
    await press(cdp, step.keys[0], step.keys[1]);
  }
}

// 1. Key scripts against the replay harness, frame for frame.
const scripts = fs.readdirSync(path.join(here, 'scripts')).filter((f) => f.endsWith('.keys')).sort();
for (const file of scripts) {
  const name = file.replace(/\.keys$/, '');
  const scriptFile = path.join(here, 'scripts', file);
  const desktop = replay(scriptFile, copyGame(options.demo, name));
  check(desktop.status === 3, `${name}: the replay ran through the script (status ${desktop.status})`);
  const { page, cdp } = await openPage();
  await typeScript(page, cdp, parseScript(fs.readFileSync(scriptFile, 'utf8')), async (shot, frame) => {
    sameFrame(frame, desktop.frame(shot), `${name} at ${shot}`);
  });
  sameFrame(await settledFrame(page), desktop.frame('final'), `${name} at the end`);
  const beeps = await page.evaluate(() => zarnedit.state.beeps);
  check(beeps === desktop.beeps, `${name}: ${beeps} beeps in the page, ${desktop.beeps} from the replay`);
  // The window title is the page's: values changed and not saved (as the
  // value dialog script leaves them, and the save script does not) mark it.
  const title = await page.title();
  const marked = { value_hangul: true, save: false }[name];
  check(title.endsWith(' - zarnedit') && title.includes('달무리') && (marked === undefined || title.startsWith('*') === marked),
        `${name}: the page's title is the window's: ${title}`);
  // Leaving the page asks first exactly when values are not saved.
  if (marked !== undefined) {
    let asked = false;
    page.on('dialog', async (dialog) => {
      asked = asked || dialog.type() === 'beforeunload';
      await dialog.accept();
    });
    await page.close({ runBeforeUnload: true });
    await new Promise((r) => setTimeout(r, 500));
    check(asked === marked, `${name}: leaving the page ${marked ? 'asks first' : 'asks nothing'} (${asked ? 'asked' : 'did not ask'})`);
  }
  if (!page.isClosed()) await page.close();
}

// 1b. The keys the editor reads stay with the page (no help page, no focus
// moving on, no going back); the browser keeps its own (here F12).
{
  const { page, cdp } = await openPage();
  await page.evaluate(() => {
    window.kept = {};
    window.addEventListener('keydown', (e) => { window.kept[e.code] = !e.defaultPrevented; });
  });
  const keys = ['F1', 'Tab', 'Backspace', 'Space', 'ArrowDown', 'Slash', 'Quote', 'F12'];
  for (const code of keys) await press(cdp, [], code);
  const kept = await page.evaluate(() => window.kept);
  for (const code of keys) {
    check(kept[code] === (code === 'F12'), `${code}: ${kept[code] ? 'left to the browser' : 'kept from the browser'}`);
  }
  check(await page.evaluate(() => document.activeElement.id) === 'screen', 'the screen still has the keyboard after Tab');
  await page.close();
}

// 1c. The page as an app: the screen at the largest whole multiple of its
// pixels that fits, scrolled where the window is smaller than it, and the
// version, the licence and the source named beside it. With --screenshot,
// the page on the entry list at 2x, for the README.
{
  const { page, cdp } = await openPage();
  const shownAt = async (width, height) => {
    await page.setViewport({ width, height });
    await new Promise((r) => setTimeout(r, 100));
    return page.evaluate(() => {
      const stage = document.getElementById('stage'), screen = document.getElementById('screen');
      return { w: screen.getBoundingClientRect().width, h: screen.getBoundingClientRect().height,
        fits: screen.getBoundingClientRect().width <= stage.clientWidth && screen.getBoundingClientRect().height <= stage.clientHeight,
        scrolls: stage.scrollWidth > stage.clientWidth || stage.scrollHeight > stage.clientHeight };
    });
  };
  for (const [width, height, scale] of [[800, 600, 1], [1400, 1000, 1], [1700, 1100, 2], [2400, 1600, 3], [500, 400, 1]]) {
    const shown = await shownAt(width, height);
    const scrolls = scale === 1 && !shown.fits;
    check(shown.w === 640 * scale && shown.h === 480 * scale && shown.scrolls === scrolls && (shown.fits || scale === 1),
          `at ${width}x${height} the screen is shown at ${scale}x${scrolls ? ', scrolled' : ''} (${JSON.stringify(shown)})`);
  }
  const about = await page.$eval('#about', (e) => ({ text: e.textContent, links: [...e.querySelectorAll('a')].map((a) => a.getAttribute('href')) }));
  const version = execFileSync(path.resolve(options.replay), ['--version']).toString().match(/[0-9]+\.[0-9]+\.[0-9]+/)[0];
  check(about.text.includes(`zarnedit ${version}`) && about.text.includes('GPL-2.0-or-later') && about.links.includes('LICENSE.txt') &&
        about.links.some((href) => /^https?:\/\//.test(href)), `the side text names the version, the licence and the source: ${JSON.stringify(about)}`);
  const licence = await page.evaluate(async () => (await fetch('LICENSE.txt')).text());
  check(/GNU GENERAL PUBLIC LICENSE/.test(licence), 'the licence comes with the page');
  if (options.screenshot) {
    await shownAt(1700, 1100);
    await press(cdp, [], 'Enter');
    await settledFrame(page);
    await page.screenshot({ path: options.screenshot });
  }
  await page.close();
}

// A game folder in the origin private file system, filled from `from`.
async function privateFolder(page, name, from) {
  const files = from ? Object.fromEntries(fs.readdirSync(from).map((f) => [f, fs.readFileSync(path.join(from, f)).toString('base64')])) : {};
  await page.evaluate(async (name, files) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(name, { recursive: true }).catch(() => {});
    const dir = await root.getDirectoryHandle(name, { create: true });
    for (const [file, base64] of Object.entries(files)) {
      const writable = await (await dir.getFileHandle(file, { create: true })).createWritable();
      await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await writable.close();
    }
  }, name, files);
}

async function privateFolderBytes(page, name) {
  return page.evaluate(async (name) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    const out = {};
    for await (const entry of dir.values()) {
      const bytes = new Uint8Array(await (await entry.getFile()).arrayBuffer());
      out[entry.name] = btoa(String.fromCharCode(...bytes));
    }
    return Object.fromEntries(Object.entries(out).sort());
  }, name);
}

async function openPrivateFolder(page, name) {
  await page.evaluate(async (name) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    await zarnedit.openHandle(dir);
  }, name);
}

const saveScript = path.join(here, 'scripts', 'save.keys');
const saveSteps = parseScript(fs.readFileSync(saveScript, 'utf8'));

// 2. Saving through the File System Access API, byte for byte as the
// desktop editor saves with the same keys.
{
  const desktopGame = copyGame(options.demo, 'fsa-desktop');
  replay(saveScript, desktopGame);
  const { page, cdp } = await openPage();
  await privateFolder(page, 'game', options.demo);
  await openPrivateFolder(page, 'game');
  await typeScript(page, cdp, saveSteps, async () => {});
  await settledFrame(page);
  const saved = await privateFolderBytes(page, 'game');
  const expected = folderBytes(desktopGame);
  check(JSON.stringify(Object.keys(saved)) === JSON.stringify(Object.keys(expected)),
        `folder save: the folder holds ${Object.keys(saved)} as the desktop's holds ${Object.keys(expected)}`);
  for (const file of Object.keys(expected)) {
    check(saved[file] === expected[file], `folder save: ${file} as the desktop editor leaves it${saved[file] === expected[file] ? '' : ` (${saved[file]} vs ${expected[file]})`}`);
  }
  check(expected['DALMURI1.SAV'] !== folderBytes(options.demo)['DALMURI1.SAV'], 'folder save: the keys change the save file');

  // The folder's names in lower case, as another system may leave them: the
  // editor finds them by the DOS rules and saves into them, as the desktop.
  const lower = path.join(scratch, 'lower');
  fs.mkdirSync(lower, { recursive: true });
  for (const file of fs.readdirSync(options.demo)) fs.copyFileSync(path.join(options.demo, file), path.join(lower, file.toLowerCase()));
  await press(cdp, [], 'Escape');
  await privateFolder(page, 'lower', lower);
  await openPrivateFolder(page, 'lower');
  await settledFrame(page);
  await typeScript(page, cdp, saveSteps, async () => {});
  await settledFrame(page);
  const savedLower = await privateFolderBytes(page, 'lower');
  check(savedLower['dalmuri1.sav'] === expected['DALMURI1.SAV'] && !('DALMURI1.SAV' in savedLower),
        `lower-case names: dalmuri1.sav saved as the desktop saves DALMURI1.SAV (${Object.keys(savedLower)})`);

  // The same edits once more, with the save file changed on the disk by
  // another program while the editor runs.
  await press(cdp, [], 'Escape');
  await privateFolder(page, 'game2', options.demo);
  await openPrivateFolder(page, 'game2');
  await settledFrame(page);
  const onDisk = async () => page.evaluate(async () => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('game2');
    return [...new Uint8Array(await (await (await dir.getFileHandle('DALMURI1.SAV')).getFile()).arrayBuffer())];
  });
  // What the editor sees: the file in the page's memory.
  const inPage = async () => page.evaluate(() => [...Module.FS.readFile(`${zarnedit.state.folder}/DALMURI1.SAV`)]);
  const otherProgram = (fill) => page.evaluate(async (fill) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('game2');
    const writable = await (await dir.getFileHandle('DALMURI1.SAV')).createWritable();
    await writable.write(new Uint8Array(80).fill(fill));
    await writable.close();
  }, fill);
  const filled = (fill) => JSON.stringify(new Array(80).fill(fill));
  const until = async (what, ms) => {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
      if (await what()) return true;
    }
    return false;
  };
  // The frame the key left.
  const typeKeys = async (...codes) => {
    let frame = null;
    for (const code of codes) {
      const held = code === 'KeyS' || code === 'KeyY' || code === 'KeyN' ? ['ShiftLeft'] : [];
      await armCapture(page, held);
      await press(cdp, held, code);
      frame = await settledFrame(page);
    }
    return frame;
  };
  // The editor's question whether to save over a changed file is a red
  // popup over the list.
  const reds = (frame) => frame.reduce((n, c) => n + (c === 4 ? 1 : 0), 0);
  await typeScript(page, cdp, saveSteps.slice(0, -1), async () => {});
  const redsBefore = reds(await settledFrame(page));
  const asks = (frame) => reds(frame) > redsBefore + 1000;
  // Changed after the page's last look, while the page writes the save
  // back: the page does not write over it and says so.
  await page.evaluate(() => {
    const writeBack = Module.page.writeBack;
    Module.page.writeBack = async (name, bytes) => {
      const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('game2');
      const writable = await (await dir.getFileHandle('DALMURI1.SAV')).createWritable();
      await writable.write(new Uint8Array(80).fill(7));
      await writable.close();
      Module.page.writeBack = writeBack;
      return writeBack(name, bytes);
    };
  });
  await page.evaluate(() => {
    const line = document.getElementById('status');
    window.statuses = [];
    new MutationObserver(() => window.statuses.push(line.textContent)).observe(line, { childList: true, subtree: true, characterData: true });
  });
  const savedFrame = await typeKeys('KeyS');
  check(!asks(savedFrame) && JSON.stringify(await onDisk()) === filled(7),
        'changed after the last look: the page does not write over the file');
  const said = await page.evaluate(() => window.statuses.join(' | '));
  check(/DALMURI1\.SAV changed on disk/.test(said), `changed after the last look: the page says which file it left alone: ${said}`);
  // Changed before S: the page looks at the folder first, so the editor
  // asks, as on the desktop; N keeps the other program's file.
  await otherProgram(7);
  check(asks(await typeKeys('KeyS')), 'changed before S: the editor asks before saving over it');
  await typeKeys('KeyN');
  check(JSON.stringify(await onDisk()) === filled(7), 'changed before S: N leaves the file as the other program wrote it');
  // Changed while the editor waits: the page reads it in again within a
  // few seconds, without a key.
  await otherProgram(8);
  check(await until(async () => JSON.stringify(await inPage()) === filled(8), 10000),
        'changed during the wait: the page reads the file in again while the editor waits');
  check(asks(await typeKeys('KeyS')), 'changed during the wait: S asks');
  await typeKeys('KeyN');
  // Changed while the page is out of sight: no look then; one as soon as it
  // is back in front.
  const elsewhere = await browser.newPage();
  await elsewhere.bringToFront();
  await otherProgram(9);
  await new Promise((r) => setTimeout(r, 4000));
  check(JSON.stringify(await inPage()) === filled(8), 'changed out of sight: the hidden page does not look');
  await page.bringToFront();
  check(await until(async () => JSON.stringify(await inPage()) === filled(9), 1500),
        'changed out of sight: the page reads the file in again when it is back in front');
  await elsewhere.close();
  // S and Y write the edited values into the other program's file and leave
  // its other bytes.
  check(asks(await typeKeys('KeyS')), 'changed out of sight: S asks');
  await typeKeys('KeyY');
  const merged = await onDisk();
  const edited = [...fs.readFileSync(path.join(desktopGame, 'DALMURI1.SAV'))];
  check(merged.every((b, i) => b === edited[i] || b === 9) && merged[0] === 9 && merged[22] === 42 &&
        merged[23] + 256 * merged[24] === 777, `changed on disk: S and Y write the edited values into it: ${merged}`);
  // A folder that also holds a large file of the game's own: the editor
  // runs on it without reading that file into the page.
  await privateFolder(page, 'large', options.demo);
  await page.evaluate(async () => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('large');
    const writable = await (await dir.getFileHandle('GAME.DAT', { create: true })).createWritable();
    await writable.write(new Uint8Array(33 * 1024 * 1024));
    await writable.close();
  });
  await openPrivateFolder(page, 'large');
  await settledFrame(page);
  const large = await page.evaluate(() => [document.getElementById('status').textContent,
    Module.FS.readdir(zarnedit.state.folder)]);
  check(/GAME\.DAT/.test(large[0]) && !large[1].includes('GAME.DAT') && large[1].includes('ZARN.CFG'),
        `large file: left out and named (${large[0]}; read: ${large[1]})`);

  // A definition whose entry 3 sits at position 0: Enter on the first save
  // file ends in the fatal-error screen, on the page as the desktop writes
  // it, with its bell.
  const broken = copyGame(options.demo, 'broken');
  const cfg = fs.readFileSync(path.join(broken, 'ZARN.CFG')).toString('latin1').split('\r\n');
  cfg[23] = '0';  // the position line of entry 3 (four header lines, ten save names, four lines an entry)
  fs.writeFileSync(path.join(broken, 'ZARN.CFG'), Buffer.from(cfg.join('\r\n'), 'latin1'));
  const enterScript = path.join(scratch, 'enter.keys');
  fs.writeFileSync(enterScript, 'Enter');
  const fatal = replay(enterScript, copyGame(broken, 'broken-desktop'));
  await privateFolder(page, 'broken', broken);
  await openPrivateFolder(page, 'broken');
  await settledFrame(page);
  const beepsBeforeFatal = await page.evaluate(() => zarnedit.state.beeps);
  await press(cdp, [], 'Enter');
  await page.waitForFunction(() => zarnedit.state.ended !== null);
  const fatalText = await page.$eval('#text', (e) => e.textContent);
  check(fatal.status === 2 && /Error code/.test(fatal.stdout) && fatalText === fatal.stdout,
        `fatal error: the page shows ${JSON.stringify(fatalText)}`);
  check((await page.evaluate(() => zarnedit.state.beeps)) - beepsBeforeFatal === fatal.beeps, 'fatal error: the bell');

  // A folder without ZARN.CFG: the text-mode message on the page, as the
  // desktop writes it, with its bell.
  fs.mkdirSync(path.join(scratch, 'nothing'), { recursive: true });
  const empty = replay(saveScript, copyGame(path.join(scratch, 'nothing'), 'empty'));
  await privateFolder(page, 'empty', null);
  const beepsBefore = await page.evaluate(() => zarnedit.state.beeps);
  await openPrivateFolder(page, 'empty');
  await page.waitForFunction(() => zarnedit.state.ended !== null);
  const shown = await page.$eval('#text', (e) => e.textContent);
  check(shown === empty.stdout && shown.length > 0, `missing definition: the page shows ${JSON.stringify(shown)}`);
  check(await page.$eval('#screen', (e) => e.hidden), 'missing definition: the canvas gives way to the text');
  check((await page.evaluate(() => zarnedit.state.beeps)) - beepsBefore === empty.beeps, 'missing definition: the bell');
  // The page says last what the editor did with the folder, after its own
  // word that the folder was opened.
  const lastSaid = await page.$eval('#status', (e) => e.textContent);
  check(/the editor has ended/.test(lastSaid), `missing definition: the status line says the editor has ended: ${lastSaid}`);
  await page.close();
}

// 3. The download fallback: the folder picked with <input webkitdirectory>,
// S downloads the changed save file and nothing else.
{
  const desktopGame = copyGame(options.demo, 'download-desktop');
  replay(saveScript, desktopGame);
  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const { page, cdp } = await openPage();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const picked = copyGame(options.demo, 'picked');
  const input = await page.$('#pick');
  // Chromium takes a folder for a webkitdirectory input and lists it as a user's pick would.
  await input.uploadFile(picked);
  await page.waitForFunction(() => document.getElementById('folder').textContent.includes('downloads'));
  await page.click('#screen');
  await typeScript(page, cdp, saveSteps, async () => {});
  await settledFrame(page);
  const target = path.join(downloads, 'DALMURI1.SAV');
  for (let i = 0; i < 100 && !fs.existsSync(target); i++) await new Promise((r) => setTimeout(r, 50));
  check(fs.existsSync(target) && fs.readFileSync(target).equals(fs.readFileSync(path.join(desktopGame, 'DALMURI1.SAV'))),
        'download: the changed save file comes down as the desktop editor saves it');
  check(fs.readdirSync(downloads).every((f) => !/\.bak$/i.test(f)), `download: no backup copy among ${fs.readdirSync(downloads)}`);
  check(fs.readFileSync(path.join(picked, 'DALMURI1.SAV')).equals(fs.readFileSync(path.join(options.demo, 'DALMURI1.SAV'))),
        'download: the picked files stay as they were');
  await page.close();
}

// 4. Figures: time to the first frame, the CPU while waiting, and the time
// a key takes in the page beside the same key natively, measured in turn in
// each of several rounds, so that each ratio is one of the same moment on
// this machine. A key's time in the page runs from its keydown handler's
// start to the moment the program, its changed pixels put on the canvas,
// waits again (the page's state.busyMs): the handler, the program resumed
// from its wait, the key's work and drawing. Not counted: the wait for the
// browser's next frame, which shows the canvas, and the program's return to
// its wait after the drawing.
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values, digits) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${median(values).toFixed(digits)} (${sorted[0].toFixed(digits)}-${sorted[sorted.length - 1].toFixed(digits)})`;
};
// Each key's time in microseconds in a native benchmark's lines of ratios
// ("NAME  T us  R x the ..."), by name, and the anchor's ("(T us)" ending
// the line above them) as `anchor`.
function nativeFigures(program, filter) {
  const out = execFileSync(path.resolve(program), [`--benchmark_filter=${filter}`], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  const figures = Object.fromEntries([...out.matchAll(/^(\w+)\s+([0-9.]+) us\s+[0-9.]+ x /gm)].map((m) => [m[1], Number(m[2])]));
  const anchor = out.match(/\(([0-9.]+) us\)$/m);
  return { ...figures, anchor: anchor ? Number(anchor[1]) : NaN };
}
{
  const { page, cdp } = await openPage();
  const first = await page.evaluate(() => zarnedit.state.firstFrameMs);
  await cdp.send('Performance.enable');
  const busy = async (ms) => {
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metric();
    await new Promise((r) => setTimeout(r, ms));
    const after = await metric();
    return (after.TaskDuration - before.TaskDuration) / ((after.Timestamp - before.Timestamp) || ms / 1000);
  };
  const menu = await busy(3000);
  for (const code of ['Enter', 'Enter']) await press(cdp, [], code);  // slot 1, then the first entry's dialog
  await settledFrame(page);
  const dialog = await busy(3000);
  await press(cdp, [], 'Escape');
  await settledFrame(page);
  // The same list in a folder opened through the File System Access API,
  // in a page of its own.
  const folder = await openPage();
  await privateFolder(folder.page, 'figures', options.demo);
  await openPrivateFolder(folder.page, 'figures');
  await settledFrame(folder.page);
  await press(folder.cdp, [], 'Enter');
  await settledFrame(folder.page);
  // Keys from the first entry that redraw the whole list (Up wraps to the
  // last of the 24 entries, Down back to the first, 16 rows shown) and
  // keys that move the cursor within it (Down, then Up).
  const keys = 200;
  const wrapping = Array.from({ length: keys }, (_, k) => (k % 2 ? 'ArrowDown' : 'ArrowUp'));
  const moving = Array.from({ length: keys }, (_, k) => (k % 2 ? 'ArrowUp' : 'ArrowDown'));
  const perKey = async ({ page, cdp }, codes) => {
    await page.evaluate(() => { zarnedit.state.busyMs = 0; });
    for (const code of codes) await press(cdp, [], code);
    await settledFrame(page);
    return (await page.evaluate(() => zarnedit.state.busyMs)) * 1000 / codes.length;
  };
  const rounds = [];
  const native = options.bench && fs.existsSync(options.bench);
  for (let round = 0; round < 5; round++) {
    const figures = { list: await perKey({ page, cdp }, wrapping), move: await perKey({ page, cdp }, moving),
      folder: await perKey(folder, wrapping) };
    if (native) Object.assign(figures, nativeFigures(options.bench, 'BM_FullListRedraw|BM_CursorMove$|BM_ScreenCopy'));
    rounds.push(figures);
  }
  check(rounds.every((r) => r.folder > 0 && r.list > 0), 'figures: the keys were timed');
  const of = (name) => rounds.map((r) => r[name]);
  const ratios = (a, b) => rounds.map((r) => r[a] / r[b]);
  for (const file of ['zarnedit.wasm', 'zarnedit.js']) {
    const bytes = fs.readFileSync(path.join(options.site, file));
    report.push(`${file}: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} with gzip -9`);
  }
  report.push(`time from navigation to the first frame: ${first.toFixed(0)} ms`);
  report.push(`CPU while waiting in the menu: ${(menu * 100).toFixed(2)} % of a core`);
  report.push(`CPU while waiting in the value dialog (cursor blinking): ${(dialog * 100).toFixed(2)} % of a core`);
  report.push(`keys in ${rounds.length} rounds of ${keys}, each from its keydown handler to the program waiting again with the canvas drawn; medians (ranges); ratios of the same round:`);
  report.push('| figure | page, us | anchor, same run | ratio | goal |');
  report.push('|---|---|---|---|---|');
  if (native) {
    report.push(`| a key that redraws the whole list | ${spread(of('list'), 0)} | native BM_FullListRedraw ${spread(of('BM_FullListRedraw'), 2)} us | ${spread(ratios('list', 'BM_FullListRedraw'), 0)}x | <= 25x |`);
    report.push(`| a cursor-move key | ${spread(of('move'), 0)} | native BM_CursorMove ${spread(of('BM_CursorMove'), 2)} us | ${spread(ratios('move', 'BM_CursorMove'), 0)}x | <= 25x |`);
  }
  report.push(`| a key in an opened folder (File System Access API) | ${spread(of('folder'), 0)} | the same key on the demo ${spread(of('list'), 0)} us | ${spread(ratios('folder', 'list'), 2)}x | <= 1.5x |`);
  if (native) {
    report.push(`| full-screen redraw per key (native) | ${spread(of('BM_FullListRedraw'), 2)} | 640x480 memcpy ${spread(of('anchor'), 2)} us | ${spread(ratios('BM_FullListRedraw', 'anchor'), 2)}x | <= 1.2x |`);
  }
  await folder.page.close();
  await page.close();
}

await browser.close();

// 5. Firefox (Debian's firefox-esr, through WebDriver BiDi), where there is
// no File System Access API: the key scripts once more, frame for frame,
// with the Korean keys typed as Right Alt and Right Ctrl taps.
const firefoxPath = process.env.FIREFOX || '/usr/bin/firefox-esr';
if (fs.existsSync(firefoxPath)) {
  const firefox = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: true });
  for (const file of scripts) {
    const name = `firefox ${file.replace(/\.keys$/, '')}`;
    const scriptFile = path.join(here, 'scripts', file);
    const desktop = replay(scriptFile, copyGame(options.demo, 'firefox'));
    const page = await firefox.newPage();
    page.on('pageerror', (error) => failures.push(`${name}: page error: ${error.message}`));
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.zarnedit && zarnedit.state.frames > 0 && zarnedit.state.waiting);
    if (file === scripts[0]) check(await page.evaluate(() => !window.showDirectoryPicker), 'firefox: no File System Access API, so the folder upload');
    await page.click('#screen');
    await typeScript(page, keyboardOf(page), parseScript(fs.readFileSync(scriptFile, 'utf8'), true), async (shot, frame) => {
      sameFrame(frame, desktop.frame(shot), `${name} at ${shot}`);
    });
    sameFrame(await settledFrame(page), desktop.frame('final'), `${name} at the end`);
    await page.close();
  }
  await firefox.close();
} else {
  console.log(`skip firefox: ${firefoxPath} is not installed`);
}
server.close();
const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !/^(data|blob):/.test(url));
check(requests.length > 0 && foreign.length === 0, `the page asks for nothing from elsewhere (${foreign.join(' ') || `${requests.length} requests, all its own`})`);
for (const line of report) console.log(line);
if (options.report) fs.writeFileSync(options.report, report.join('\n') + '\n');
fs.rmSync(scratch, { recursive: true, force: true });
if (failures.length) {
  console.log(`${failures.length} failed:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log('all browser tests passed');
