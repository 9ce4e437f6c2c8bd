// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the editor: the canvas and its scaling, the keyboard
// queue the program reads, the bell, the text mode, and the game folder
// (the demo built in, or the user's own, read into the in-memory file
// system and written back when the editor changes a file).
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const text = document.getElementById('text');
  const statusLine = document.getElementById('status');
  const folderLine = document.getElementById('folder');
  const openButton = document.getElementById('open');
  const picker = document.getElementById('pick');

  const status = (korean, english) => { statusLine.textContent = `${korean} / ${english}`; };

  // --- Scaling: the largest whole multiple of 640 x 480 in device pixels
  // that fits the stage, so that every pixel of the screen is a square of
  // whole device pixels; never below 1, where the stage scrolls instead.
  function fit() {
    const stage = canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth * ratio, h = stage.clientHeight * ratio;
    const scale = Math.max(1, Math.floor(Math.min(w / 640, h / 480)));
    canvas.style.width = `${(640 * scale) / ratio}px`;
    canvas.style.height = `${(480 * scale) / ratio}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // Leaving the page with values not saved (the title's * marks them, as
  // the window's does): the browser asks first, as the window asks before
  // it closes. A page cannot show its own question there, only the browser's.
  window.addEventListener('beforeunload', (event) => {
    if (!document.title.startsWith('*')) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // --- Keyboard: events wait in a queue until the program takes them.
  const queue = [];
  let wake = null;
  let restart = false;
  const state = { folder: null, waiting: false, pushed: 0, taken: 0, busyMs: 0, frames: 0, firstFrameMs: null, beeps: 0, ended: null, looks: 0 };

  // The program has dealt with every key and waits for the next one.
  // workStart is when the page received the first event since the program
  // last settled that the program had to deal with: the time from there to
  // the next settle (the key handlers, the program resumed, its drawing put
  // on the canvas) is what keys cost (state.busyMs). The wait for the
  // browser's next frame that shows the canvas is not counted.
  let workStart = null;
  const settled = () => state.waiting && !restart && !queue.length;
  const settledWaiters = [];
  // Resolves when the program has next dealt with every key given to it, at
  // once if it has; what follows runs before the program goes on.
  function whenSettled() {
    return settled() ? Promise.resolve() : new Promise((resolve) => settledWaiters.push(resolve));
  }
  // The canvas as it is when the program first settles after `n` keyboard
  // events in all (taken, or key-ups it has no use for), read at that
  // moment (a cursor that blinks later does not show).
  const captures = [];
  function captureAfter(n) {
    return new Promise((resolve) => captures.push({ n, resolve }));
  }
  function takeCaptures() {
    for (let i = captures.length - 1; i >= 0; i--) {
      if (state.taken + queue.length < captures[i].n) continue;
      captures[i].resolve(context.getImageData(0, 0, 640, 480).data);
      captures.splice(i, 1);
    }
  }

  function wakeProgram() {
    if (wake) { const w = wake; wake = null; w(); }
  }

  // --- Looks at the user's folder (one opened through the File System
  // Access API), for files another program changed there: before a key
  // that may save (S, and Y, which answers the editor's question whether
  // to save over such a file), when the page comes back into view or gains
  // the focus, and every few seconds while the editor waits. A look is
  // made only while the program waits (waitForEvent), and the keys behind
  // it wait for it, so the editor sees the folder as it was when the key
  // came.
  const LookEveryMs = 3000;
  let lookWanted = false;
  function wantLook() {
    if (!current || current.kind !== 'handle') return;
    lookWanted = true;
    wakeProgram();
  }
  const savingKey = (e) => e.code === 'KeyS' || e.code === 'KeyY';
  window.addEventListener('focus', wantLook);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') wantLook(); });
  setInterval(() => { if (state.waiting && document.visibilityState === 'visible') wantLook(); }, LookEveryMs);

  // Keys the browser keeps: function keys the editor does not read, and
  // every combination with Ctrl or the system key (tabs, windows, copying).
  function browserKeeps(e) {
    if (e.ctrlKey || e.metaKey) return !/^Control/.test(e.code);
    return e.code === 'F5' || e.code === 'F11' || e.code === 'F12';
  }

  function keyName(e) {
    return e.code && e.code !== 'Unidentified' ? e.code : e.key;
  }

  // The key-up of a key other than a modifier gives the program nothing
  // (only modifiers are held, tapped or typed codes with, and the next
  // event brings the modifiers' state again): it counts as taken at once.
  const modifierName = /^(Shift|Control|Alt|Meta|OS)/;

  function push(e, down, start) {
    const flags = 1 | (down ? 2 : 0) | (e.repeat ? 4 : 0) | (e.shiftKey ? 8 : 0) | (e.ctrlKey ? 16 : 0) |
      (e.altKey ? 32 : 0) | (e.getModifierState('CapsLock') ? 64 : 0) | (e.getModifierState('NumLock') ? 128 : 0);
    const name = keyName(e);
    state.pushed++;
    if (!down && !modifierName.test(name)) {
      state.taken++;
      if (settled()) takeCaptures();
      return;
    }
    queue.push({ name, flags });
    if (workStart === null && state.waiting) workStart = start;
    if (down && savingKey(e)) wantLook();
    wakeProgram();
  }

  // The editor has the keyboard while its screen or text has the focus, or
  // nothing on the page has (the screen may just have given way to text).
  const hasKeyboard = () => [canvas, text, document.body, null].includes(document.activeElement);
  window.addEventListener('keydown', (e) => {
    const start = performance.now();
    if (!hasKeyboard() || browserKeeps(e)) return;
    e.preventDefault();
    push(e, true, start);
  });
  window.addEventListener('keyup', (e) => {
    const start = performance.now();
    if (!hasKeyboard()) return;
    if (!browserKeeps(e)) e.preventDefault();
    push(e, false, start);
  });
  for (const element of [canvas, text]) {
    element.addEventListener('blur', () => {
      queue.push({ name: '', flags: 1 | 256 });
      state.pushed++;
      wakeProgram();
    });
    element.addEventListener('mousedown', () => element.focus());
  }

  // --- The bell: a short square wave.
  let audio = null;
  function beep() {
    state.beeps++;
    try {
      audio = audio || new AudioContext();
      const osc = audio.createOscillator(), gain = audio.createGain(), t = audio.currentTime;
      osc.type = 'square';
      osc.frequency.value = 800;
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(0.1, t + 0.002);
      gain.gain.setValueAtTime(0.1, t + 0.098);
      gain.gain.linearRampToValueAtTime(0, t + 0.1);
      osc.connect(gain).connect(audio.destination);
      osc.start(t);
      osc.stop(t + 0.1);
    } catch (error) {
      // No audio on this page (no device, or not allowed yet): no sound.
    }
  }

  // --- Game folders. `current` is the folder the editor runs in; `next`
  // the one it starts in after a restart.
  const demo = { path: '/demo', label: '데모 게임 / Demo game', kind: 'demo' };
  let current = null, next = demo, serial = 0;

  function readInto(path, name, bytes) {
    Module.FS.writeFile(`${path}/${name}`, bytes);
  }

  // Files larger than this stay out of the page's memory: a game folder may
  // hold the game's own data beside ZARN.CFG and the save files, which are
  // far smaller (a definition may have at most 4 MiB).
  const LargestFile = 32 * 1024 * 1024;
  const skipped = [];
  function tooLarge(name, size) {
    if (size <= LargestFile) return false;
    skipped.push(name);
    return true;
  }
  function reportSkipped() {
    if (!skipped.length) return;
    status(`32 MiB보다 큰 화일은 읽지 않았습니다: ${skipped.join(', ')}`, `files over 32 MiB left out: ${skipped.join(', ')}`);
    skipped.length = 0;
  }

  // Starts the program over on `folder` once the caller is done, so that
  // what the page says about the folder comes before what the editor then
  // says (that it has ended, say).
  function startOver(folder) {
    next = folder;
    restart = true;
    folderLine.textContent = folder.label;
    if (document.activeElement !== text) canvas.focus();
    queueMicrotask(wakeProgram);
  }

  // A name the folder may hold: one file directly in it.
  const plainName = (name) => name !== '' && name !== '.' && name !== '..' && !/[\/\\\0]/.test(name);

  // A folder opened through the File System Access API: its files are read
  // now and changed ones written back in place through `dir`.
  async function openHandle(dir) {
    const path = `/games/${++serial}`;
    Module.FS.mkdirTree(path);
    const seen = new Map();
    for await (const entry of dir.values()) {
      if (entry.kind !== 'file' || !plainName(entry.name)) continue;
      const file = await entry.getFile();
      seen.set(entry.name, { modified: file.lastModified, size: file.size });
      if (tooLarge(entry.name, file.size)) continue;
      readInto(path, entry.name, new Uint8Array(await file.arrayBuffer()));
    }
    startOver({ path, label: dir.name, kind: 'handle', dir, seen });
    status('폴더를 열었습니다', 'folder opened');
    reportSkipped();
  }

  // A folder picked with <input webkitdirectory>: its files (those directly
  // in it) are read now; changed save files are offered as downloads.
  async function openFiles(files) {
    const path = `/games/${++serial}`;
    Module.FS.mkdirTree(path);
    let label = '';
    for (const file of files) {
      const parts = (file.webkitRelativePath || file.name).split('/');
      if (parts.length > 2 || !plainName(parts[parts.length - 1])) continue;
      if (parts.length === 2) label = parts[0];
      if (tooLarge(file.name, file.size)) continue;
      readInto(path, parts[parts.length - 1], new Uint8Array(await file.arrayBuffer()));
    }
    startOver({ path, label: `${label} (내려받기 / downloads)`, kind: 'download' });
    status('폴더를 열었습니다', 'folder opened');
    reportSkipped();
  }

  openButton.addEventListener('click', async () => {
    if (!window.showDirectoryPicker) { picker.click(); return; }
    try {
      await openHandle(await window.showDirectoryPicker({ mode: 'readwrite' }));
    } catch (error) {
      if (error.name !== 'AbortError') status('폴더를 열 수 없습니다', `cannot open the folder: ${error.message}`);
    }
  });
  picker.addEventListener('change', () => { if (picker.files.length) openFiles(picker.files); });

  async function writeInPlace(folder, name, bytes) {
    const before = folder.seen.get(name);
    let handle = null;
    try {
      handle = await folder.dir.getFileHandle(name);
    } catch (error) {
      if (error.name !== 'NotFoundError') throw error;
    }
    if (handle && before) {
      const now = await handle.getFile();
      if (now.lastModified !== before.modified || now.size !== before.size) {
        status(`${name}: 디스크의 화일이 바뀌어 쓰지 않았습니다`, `${name} changed on disk since it was read; not written`);
        return;
      }
    }
    handle = handle || await folder.dir.getFileHandle(name, { create: true });
    // The browser puts what a writable stream wrote in place when it is
    // closed, all of it or nothing.
    const writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
    const file = await handle.getFile();
    folder.seen.set(name, { modified: file.lastModified, size: file.size });
    status(`${name} 저장함`, `${name} saved`);
  }

  function download(name, bytes) {
    // The backup copy stays the user's own file: only the changed file goes.
    if (/\.bak$/i.test(name)) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    status(`${name} 내려받기`, `${name} downloaded`);
  }

  // --- What the program calls (display/web_backend.cpp, app/zarnedit_web.cpp).
  // Reads in again the files of the user's folder that changed on the disk
  // since the page last read or wrote them; returns how many.
  async function look() {
    let read = 0;
    try {
      for await (const entry of current.dir.values()) {
        if (entry.kind !== 'file' || !plainName(entry.name)) continue;
        const file = await entry.getFile();
        const before = current.seen.get(entry.name);
        if (before && before.modified === file.lastModified && before.size === file.size) continue;
        current.seen.set(entry.name, { modified: file.lastModified, size: file.size });
        if (tooLarge(entry.name, file.size)) continue;
        readInto(current.path, entry.name, new Uint8Array(await file.arrayBuffer()));
        read++;
      }
    } catch (error) {
      status('폴더를 읽지 못했습니다', `cannot read the folder: ${error.message}`);
    }
    reportSkipped();
    state.looks++;
    return read;
  }

  // The picture of the screen in the program's memory, seen through one
  // ImageData made once (again only when that memory has grown, which
  // leaves the old view empty).
  let picture = null;

  const page = {
    draw(buffer, at, rects) {
      if (!picture || picture.data.buffer !== buffer) {
        picture = new ImageData(new Uint8ClampedArray(buffer, at, 640 * 480 * 4), 640, 480);
      }
      for (const [x, y, w, h] of rects) context.putImageData(picture, 0, 0, x, y, w, h);
      if (state.frames++ === 0) {
        state.firstFrameMs = performance.now();
        status('준비됨', 'ready');
      }
    },
    nextEvent() {
      if (lookWanted) return null;  // the program waits for the look first
      const event = queue.shift();
      if (!event) return null;
      state.taken++;
      if (workStart === null) workStart = performance.now();
      return event;
    },
    // Calls `done` with the number of files a look read in again once an
    // event or a restart request waits or `ms` milliseconds (never, for a
    // negative `ms`) have passed: at once if one waits already, else from
    // the handler that queues it, so that the program resumes within it.
    waitForEvent(ms, done) {
      const go = () => {
        if (!lookWanted) {
          done(0);
          return;
        }
        lookWanted = false;
        look().then(done);
      };
      if (queue.length || restart || lookWanted) {
        go();
        return;
      }
      wake = go;
      if (ms >= 0) setTimeout(wakeProgram, ms);
    },
    restartRequested: () => restart,
    takeRestart() { restart = false; },
    setWaiting(waiting) {
      state.waiting = waiting;
      if (!settled()) return;
      if (workStart !== null) state.busyMs += performance.now() - workStart;
      workStart = null;
      settledWaiters.splice(0).forEach((resolve) => resolve());
      takeCaptures();
    },
    showScreen(shown) {
      const focused = hasKeyboard();
      canvas.hidden = !shown;
      text.hidden = shown;
      if (shown) text.textContent = '';
      if (focused) (shown ? canvas : text).focus();
    },
    beep,
    writeText(bytes) { text.textContent += String.fromCharCode(...bytes); },
    takeFolder() {
      current = next;
      state.folder = current.path;
      state.ended = null;
      text.textContent = '';
      return current.path;
    },
    async writeBack(name, bytes) {
      if (!plainName(name)) return;
      try {
        if (current.kind === 'handle') await writeInPlace(current, name, bytes);
        if (current.kind === 'download') download(name, bytes);
      } catch (error) {
        status(`${name}: 저장하지 못했습니다`, `${name}: cannot write: ${error.message}`);
      }
    },
    ended(code) {
      state.ended = code;
      status('편집기가 끝났습니다. 아무 키나 누르면 다시 시작합니다',
             'the editor has ended; press any key to start it again');
    },
  };

  window.Module = { page, canvas, print: (s) => console.log(s), printErr: (s) => console.warn(s) };
  // For tests and for anyone scripting the page.
  window.zarnedit = { state, queue, openHandle, openFiles, whenSettled, captureAfter };
  canvas.focus();
})();
