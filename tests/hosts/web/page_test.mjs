// The web page in a real browser: headless Chromium from Debian, driven by
// puppeteer-core. For a table of documents and key scripts, the page's
// screen (its cells and attributes, read from the page) equals what
// `foliant shot --format json` gives for the same image and keys. The keys
// are typed as key events, so the page's key mapping is what is tested; the
// page's clock moves only when the test says, in the steps the key script's
// waits ask for.
//
// Usage: node page_test.mjs --foliant PATH --source DIR [--screenshot PNG]
// (--screenshot: the guide's page on a desktop and on a phone, side by side,
// as the README shows it)
// Exits 0 when every case passes, 77 when there is no Chromium to run.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
const foliant = options.foliant;
const sourceDir = options.source;
const kSkipped = 77;

function findChromium() {
  const candidates = [process.env.FOLIANT_CHROMIUM, 'chromium', 'chromium-browser'];
  for (const candidate of candidates) {
    if (!candidate) continue;
    if (candidate.includes('/')) {
      if (fs.existsSync(candidate)) return candidate;
      continue;
    }
    for (const dir of (process.env.PATH || '').split(':')) {
      const full = path.join(dir, candidate);
      if (dir && fs.existsSync(full)) return full;
    }
  }
  return null;
}

const chromium = findChromium();
if (!chromium) {
  console.log('no Chromium on PATH (apt-get install chromium): the page tests are skipped');
  process.exit(kSkipped);
}
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch (error) {
  console.log('puppeteer-core is not installed: run npm ci in ' + path.dirname(process.argv[1]));
  process.exit(1);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'foliant-page-'));
const results = { passed: 0, failed: 0 };

function check(name, ok, detail = '') {
  if (ok) {
    results.passed += 1;
    console.log('ok     ' + name);
  } else {
    results.failed += 1;
    console.log('FAILED ' + name + (detail ? '\n       ' + detail : ''));
  }
}

// --- Documents ---------------------------------------------------------------

const kBoxTop = Buffer.from([0xC9, ...Array(10).fill(0xCD), 0xCB, ...Array(10).fill(0xCD), 0xBB]);
const kBoxMiddle = Buffer.from([0xBA, ...Buffer.from('  Foliant '), 0xBA,
                                ...Buffer.from('  pages   '), 0xBA]);
const kBoxBottom = Buffer.from([0xC8, ...Array(10).fill(0xCD), 0xCA, ...Array(10).fill(0xCD), 0xBC]);
const kShades = Buffer.from([0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0x20,
                             0xDA, 0xC4, 0xC2, 0xC4, 0xBF, 0x20, 0x01, 0x02, 0x03, 0x04]);

function lines(count, prefix = 'Line') {
  let text = '';
  for (let i = 0; i < count; ++i) text += `${prefix} ${i}\n`;
  return text;
}

const documents = {
  guide: { source: path.join(sourceDir, 'docs/guide.txt'), title: 'Foliant: the guide' },
  escapes: {
    title: 'Escapes in a page',
    text: Buffer.concat([
      Buffer.from('~1F~/F{F1 run  F2 quit  F3 hidden  T write  Esc leave}\n' +
                  '  A page of escapes: ~4Ered~1F, ~9Eblinking~1F, ~70grey~1F.\n  '),
      kBoxTop, Buffer.from('\n  '), kBoxMiddle, Buffer.from('\n  '), kBoxBottom,
      Buffer.from('\n  '), kShades, Buffer.from('\n'),
      Buffer.from(lines(30, 'Filler')),
      Buffer.from('~#1 A command: ~/X{echo never run}\n'),
      Buffer.from(lines(30, 'More')),
      Buffer.from('~#2 The end comes here.~/Q and not this\n'),
      Buffer.from(lines(30, 'Yet more')),
      Buffer.from('~#3 [~/Osecret~/N] is hidden, ~/H{A new title} the title changed.\n'),
      Buffer.from(lines(30, 'Last')),
    ]),
  },
  numbers: { title: 'Numbers', text: Buffer.from(lines(300)) },
  show: {
    title: 'A slide show',
    text: Buffer.from('~/S~1E  The show begins\n' + lines(40, '  Slide line') + '  The end~/Z\n'),
  },
  wait: {
    title: 'Press a key',
    text: Buffer.from('Before the wait.\n~/W After the wait.\n' + lines(5)),
  },
  titled: { title: 'Caf\u00E9 \u00FCber alles', text: Buffer.from('A title beyond ASCII.\n'), utf8: true },
  menu: {
    title: 'A menu',
    text: Buffer.from('~/P~1F Only F1, F2 and Esc work here.\n' + lines(40) +
                      '~#1 Section one\n' + lines(40, 'One') + '~#2 Section two\n' +
                      lines(40, 'Two')),
  },
};

function makeImages() {
  for (const [name, doc] of Object.entries(documents)) {
    const text = path.join(work, name + '.txt');
    if (doc.source) {
      fs.copyFileSync(doc.source, text);
    } else {
      fs.writeFileSync(text, doc.text);
    }
    doc.image = path.join(work, name + '.img');
    doc.page = path.join(work, name + '.html');
    // The test's texts are code page 437 already; what pack warns about is meant.
    const encoding = doc.source || doc.utf8 ? [] : ['--cp437'];
    execFileSync(foliant, ['pack', text, '--image', '-o', doc.image, '--title', doc.title,
                           '--quiet', ...encoding]);
    execFileSync(foliant, ['html', doc.image, '-o', doc.page]);
  }
}

// --- Key scripts ---------------------------------------------------------------

// The key script's names as the browser's keys.
const kKeyNames = {
  Esc: 'Escape', Enter: 'Enter', Tab: 'Tab', Bksp: 'Backspace', Space: 'Space',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  PgUp: 'PageUp', PgDn: 'PageDown', Home: 'Home', End: 'End', Ins: 'Insert', Del: 'Delete',
};
for (let n = 1; n <= 10; ++n) kKeyNames['F' + n] = 'F' + n;

// Groups of keys typed ahead together, each after a wait, as the headless
// host reads the script.
function parseScript(script) {
  const groups = [{ wait: 0, keys: [] }];
  for (const item of script.split(/\s+/).filter((word) => word.length > 0)) {
    if (item.startsWith('wait:')) {
      if (groups[groups.length - 1].keys.length > 0) groups.push({ wait: 0, keys: [] });
      groups[groups.length - 1].wait += Number(item.slice(5));
    } else if (item.startsWith('str:')) {
      for (const c of item.slice(4)) groups[groups.length - 1].keys.push({ key: c });
    } else if (/^(Ctrl|Alt)\+[A-Za-z]$/.test(item)) {
      const [modifier, letter] = item.split('+');
      groups[groups.length - 1].keys.push({ key: 'Key' + letter.toUpperCase(),
                                            modifier: modifier === 'Ctrl' ? 'Control' : 'Alt' });
    } else if (kKeyNames[item]) {
      groups[groups.length - 1].keys.push({ key: kKeyNames[item] });
    } else {
      groups[groups.length - 1].keys.push({ key: item });
    }
  }
  if (groups[0].keys.length === 0 && groups[0].wait === 0) groups.shift();
  return groups;
}

async function pressKey(page, key) {
  if (key.modifier) await page.keyboard.down(key.modifier);
  await page.keyboard.press(key.key);
  if (key.modifier) await page.keyboard.up(key.modifier);
}

// Each key of the group by `act` (a key event, unless a test acts otherwise).
async function typeKeys(page, group, act) {
  await page.evaluate((wait) => window.foliant.test.holdKeys(wait), group.wait);
  for (const key of group.keys) await act(page, key);
  await page.evaluate(() => window.foliant.test.releaseKeys());
}

const settled = (page) => page.evaluate(() => window.foliant.test.settled());
const kMostTicks = 5000;

// Runs a key script on the page as the headless host runs it. Each group of
// keys is typed (held back by the page) once the one before it has arrived;
// the page lets it arrive when the buffer is empty and its wait has passed.
// The run ends at the first look for a key after the last group, or after a
// trailing wait. Meanwhile the clock moves a tick at a time whenever the
// viewer waits with nothing to do.
async function runScript(page, script, act = pressKey) {
  const groups = parseScript(script);
  let next = 0;
  const typeNext = async () => {
    const group = groups[next++];
    if (group.keys.length > 0) await typeKeys(page, group, act);
    if (next === groups.length) {
      const trailing = group.keys.length === 0 ? group.wait : 0;
      await page.evaluate((wait) => window.foliant.test.stop(wait), trailing);
    }
  };
  if (groups.length === 0) {
    await page.evaluate(() => window.foliant.test.stop(0));
  } else {
    await typeNext();
  }
  await page.evaluate(() => window.foliant.test.start());
  for (let ticks = 0; ; ) {
    const state = await settled(page);
    if (state.phase !== 'running') return;
    if (state.typed === 0 && next < groups.length) {
      await typeNext();
      continue;
    }
    if (++ticks > kMostTicks) throw new Error('the run goes on past ' + kMostTicks + ' ticks');
    await page.evaluate(() => window.foliant.test.advance(1));
  }
}

function shot(doc, script, cwd) {
  const out = execFileSync(foliant, ['shot', doc.image, '--keys', script, '--format', 'json'],
                           { cwd });
  return JSON.parse(out.toString());
}

function differences(expected, actual) {
  const found = [];
  for (const field of ['chars', 'attrs']) {
    for (let row = 0; row < 25; ++row) {
      if (expected[field][row] !== actual[field][row]) {
        found.push(`${field} row ${row}:\n         shot ${expected[field][row]}\n         page ` +
                   `${actual[field][row]}`);
      }
    }
  }
  for (const field of ['cursor', 'ended', 'exit_code']) {
    if (JSON.stringify(expected[field]) !== JSON.stringify(actual[field])) {
      found.push(`${field}: shot ${JSON.stringify(expected[field])}, page ` +
                 `${JSON.stringify(actual[field])}`);
    }
  }
  return found;
}

// The text layer's rows and the tab's title, as the page has them.
const layerText = (page) => page.evaluate(() => ({
  rows: [...document.getElementById('text').children].map((row) => row.textContent),
  title: document.title,
}));

// The text layer holds the screen's text as shot gives it, and the tab's
// title is what the title bar shows, without the blanks around it.
function textDifferences(expected, layer) {
  const found = [];
  for (let row = 0; row < 25; ++row) {
    if (expected.text[row] !== layer.rows[row]) {
      found.push(`text row ${row}:\n         shot "${expected.text[row]}"\n         page ` +
                 `"${layer.rows[row]}"`);
    }
  }
  const bar = expected.text[0].replace(/^[ \u00A0]+|[ \u00A0]+$/g, '') || 'Foliant';
  if (layer.title !== bar) found.push(`title: the bar "${bar}", the tab "${layer.title}"`);
  return found;
}

// The table: a document and a key script each.
const kCases = [
  ['guide', ''],
  ['guide', 'PgDn PgDn Down Down Up'],
  ['guide', 'F4'],
  ['guide', 'F2 F10 End Home'],
  ['guide', 'Right Right Left'],
  ['guide', 'F9 wait:20'],
  ['guide', 'F9 wait:40 Space wait:20 Space wait:10'],
  ['guide', 'F2 Ctrl+S wait:30 Ins wait:10 Del wait:24'],
  ['guide', 'F3 Alt+S wait:16 PgDn'],
  ['guide', 'End U wait:24'],
  ['guide', 'F5 PgDn'],
  ['guide', 'F5 PgDn Space'],
  ['guide', 'S PgDn'],
  ['guide', 'Esc'],
  ['guide', 'PgDn PgDn PgDn wait:3 Up'],
  ['numbers', 'F str:line Enter C C'],
  ['numbers', 'F str:LINE Enter'],
  ['numbers', 'F str:Line Bksp Bksp Home str:ine Enter'],
  ['numbers', 'N str:142 Enter'],
  ['numbers', 'N str:142 Esc'],
  ['numbers', 'N str:1x2 Left Left Del Enter'],
  ['numbers', 'T'],
  ['numbers', 'T str:LPT Esc'],
  ['escapes', ''],
  ['escapes', 'F1'],
  ['escapes', 'F1 Enter'],
  ['escapes', 'F2'],
  ['escapes', 'F3'],
  ['show', ''],
  ['show', 'wait:100'],
  ['show', 'wait:60 Space wait:30'],
  ['wait', ''],
  ['wait', 'Space'],
  ['wait', 'wait:2 Space'],
  ['menu', 'PgDn Down F1'],
  ['menu', 'F2 F1 Esc'],
  ['titled', ''],
];

// --- The screenshot -----------------------------------------------------------

// The pixels of a PNG (8-bit RGB or RGBA, no interlace), as Chromium writes them.
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG form');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (value + predicted) & 0xFF;
    }
  }
  return { width, height, at: (x, y) => {
    const i = y * stride + x * channels;
    return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
  } };
}

// --- Other ways in: browser keys, touches, the key bar, the wheel -----------

const kDesktop = { width: 1280, height: 760 };
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// What a case's actions do on the page: `swipe:N` draws a finger up by N rows
// of the screen (down, for a negative N), `tap:upper`, `tap:middle`,
// `tap:lower` and `tap:below` tap the screen's thirds and the black below
// it, `bar:NAME` taps a key of the key bar, `type:TEXT` types as the
// device's keyboard does (input with no key event), `wheel:N` turns the
// wheel by N pixels; anything else is a key event.
function actions(cdp) {
  // Touches carry their own times, so that a tap is a tap on a busy machine.
  let clock = Date.now() / 1000;
  const touch = (type, points) => {
    clock += 0.02;
    return cdp.send('Input.dispatchTouchEvent',
                    { type, timestamp: clock, touchPoints: points.map(([x, y]) => ({ x, y })) });
  };
  const tapAt = (x, y) => Promise.all([touch('touchStart', [[x, y]]), touch('touchEnd', [])]);
  const screenBox = (page) => page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  return async (page, key) => {
    const [verb, argument] = key.key.includes(':') ? [key.key.slice(0, key.key.indexOf(':')),
                                                      key.key.slice(key.key.indexOf(':') + 1)]
                                                   : [null, null];
    if (verb === 'swipe') {
      const box = await screenBox(page);
      const x = box.x + box.width / 2;
      const from = box.y + box.height / 2;
      const to = from - Number(argument) * box.height / 25;
      await touch('touchStart', [[x, from]]);
      for (let step = 1; step <= 8; ++step) {
        await touch('touchMove', [[x, from + (to - from) * step / 8]]);
      }
      await touch('touchEnd', []);
    } else if (verb === 'tap') {
      const box = await screenBox(page);
      const at = { upper: 0.15, middle: 0.5, lower: 0.85 }[argument];
      const y = at === undefined ? box.y + box.height + 40 : box.y + box.height * at;
      await tapAt(box.x + box.width / 2, y);
    } else if (verb === 'bar') {
      const selector = argument === 'keyboard' ? '#keyboard'
                                               : `#keys [data-key="${kKeyNames[argument]}"]`;
      const button = await page.$eval(selector, (element) => {
        const r = element.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      await tapAt(button.x, button.y);
    } else if (verb === 'type') {
      await cdp.send('Input.insertText', { text: argument });
    } else if (verb === 'wheel') {
      const box = await screenBox(page);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel({ deltaY: Number(argument) });
    } else {
      await pressKey(page, key);
    }
  };
}

// Each case: a document, the actions on the page (on a phone, or on the
// desktop with the wheel), and the key script that shot runs for them.
const kInputCases = [
  ['guide', kPhone, 'swipe:5.5 tap:lower tap:lower tap:upper tap:middle swipe:-2.4',
   'Down Down Down Down Down PgDn PgDn PgUp Up Up'],
  ['guide', kPhone, 'tap:below tap:below', 'PgDn PgDn'],
  ['numbers', kPhone, 'swipe:30.5', 'Down '.repeat(30)],
  ['guide', kPhone, 'bar:PgDn bar:PgDn bar:PgUp bar:End bar:Home bar:F3', 'PgDn PgDn PgUp End Home F3'],
  ['guide', kPhone, 'bar:F1 bar:F2 bar:F4 bar:F5 bar:F6 bar:F7 bar:F8 bar:F10',
   'F1 F2 F4 F5 F6 F7 F8 F10'],
  ['guide', kPhone, 'bar:F9 wait:30 bar:Esc', 'F9 wait:30 Esc'],
  ['menu', kPhone, 'bar:PgDn bar:F2 bar:F1 bar:Esc', 'PgDn F2 F1 Esc'],
  ['numbers', kPhone, 'bar:keyboard type:N type:142 Enter', 'N str:142 Enter'],
  ['numbers', kPhone, 'bar:keyboard type:F type:line Enter type:C', 'F str:line Enter C'],
  ['numbers', kDesktop, 'wheel:150 wheel:-50 wheel:120', 'Down Down Down Up Down Down'],
];

// Keys the page leaves to the browser: the event's default stays, and the
// document does not see them.
const kBrowserKeys = [
  ['F11'], ['F12'], ['Control', 'Equal'], ['Control', 'Minus'], ['Control', 'Digit0'],
  ['Meta', 'KeyX'], ['Control', 'Tab'], ['Control', 'KeyF'], ['Control', 'KeyC'],
  ['Control', 'Shift', 'KeyI'], ['Shift', 'F10'], ['Shift'], ['Control'], ['Alt'], ['Meta'],
];

async function pressChord(page, keys) {
  for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
}

// The events of the keys pressed since the last call: [key, defaultPrevented].
const keyEvents = (page) => page.evaluate(() => {
  const events = window.keyEvents.map((event) => [event.key, event.defaultPrevented]);
  window.keyEvents = [];
  return events;
});

// --- The layout -------------------------------------------------------------

// Window sizes and pixel ratios: phones, tablets, desktops at their zooms.
const kLayouts = [
  ['phone, portrait', 390, 844, 3, true],
  ['phone, portrait, ratio 1', 390, 844, 1, true],
  ['phone, landscape', 844, 390, 3, true],
  ['phone, ratio 2.625', 412, 915, 2.625, true],
  ['tablet, portrait', 768, 1024, 1, false],
  ['tablet, portrait, ratio 2', 768, 1024, 2, true],
  ['tall window', 1100, 1200, 1, false],
  ['desktop', 1280, 760, 1, false],
  ['desktop at 125%', 1280, 760, 1.25, false],
  ['desktop at 150%', 1920, 1080, 1.5, false],
  ['desktop, ratio 2', 1920, 1080, 2, false],
  ['wide and low', 1600, 300, 1, false],
  ['small', 500, 300, 1, false],
];

// Where the screen is, its pixels, and where the text layer puts some cells.
const layoutFacts = (page) => page.evaluate(() => {
  const rect = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
             height: r.height };
  };
  const canvas = document.getElementById('screen');
  const cells = [];
  for (const [row, column] of [[0, 0], [0, 79], [12, 40], [24, 0], [24, 79]]) {
    const line = document.getElementById('text').children[row];
    const range = document.createRange();
    range.setStart(line.firstChild, column);
    range.setEnd(line.firstChild, column + 1);
    cells.push({ row, column, box: rect(range), line: rect(line) });
  }
  return { ratio: window.devicePixelRatio, stage: rect(document.getElementById('stage')),
           screen: rect(canvas), pixels: [canvas.width, canvas.height], cells,
           keyBar: !document.getElementById('keys').hidden };
});

// What is wrong with a layout: the screen beyond the stage (the window above
// the key bar), cells not of whole device pixels or smaller than the window
// allows, the screen off the middle or off the device pixels, the text
// layer's cells away from the screen's.
function layoutFaults(facts, touch) {
  const faults = [];
  const { ratio, stage, screen, pixels } = facts;
  const near = (a, b, within) => Math.abs(a - b) <= within;
  if (screen.left < stage.left - 0.01 || screen.top < stage.top - 0.01 ||
      screen.right > stage.right + 0.01 || screen.bottom > stage.bottom + 0.01) {
    faults.push(`the screen ${JSON.stringify(screen)} goes beyond ${JSON.stringify(stage)}`);
  }
  const [cellWidth, cellHeight] = [pixels[0] / 80, pixels[1] / 25];
  if (!Number.isInteger(cellWidth) || !Number.isInteger(cellHeight)) {
    faults.push(`cells of ${cellWidth} x ${cellHeight} device pixels`);
  }
  if (!near(screen.width * ratio, pixels[0], 0.1) || !near(screen.height * ratio, pixels[1], 0.1)) {
    faults.push(`the canvas of ${pixels} shown at ${screen.width * ratio} x ${screen.height * ratio}`);
  }
  const [width, height] = [Math.floor(stage.width * ratio + 0.01),
                           Math.floor(stage.height * ratio + 0.01)];
  if ((cellWidth + 1) * 80 <= width && (cellHeight + 1) * 25 <= height) {
    faults.push(`cells of ${cellWidth} x ${cellHeight} where ${width} x ${height} has room for more`);
  }
  if (cellWidth > Math.round(cellHeight * 9 / 16) + 1 || cellHeight > Math.round(cellWidth * 16 / 9) + 1) {
    faults.push(`cells of ${cellWidth} x ${cellHeight}, not of the VGA's shape`);
  }
  // The odd device pixel of the room left goes after the screen, and so does
  // the part of a device pixel the stage may end in.
  const spare = 2 / ratio + 0.05;
  if (!near(screen.left - stage.left, stage.right - screen.right, spare) ||
      !near(screen.top - stage.top, stage.bottom - screen.bottom, spare)) {
    faults.push(`the screen ${JSON.stringify(screen)} is off the middle of ${JSON.stringify(stage)}`);
  }
  if (!near(screen.left * ratio, Math.round(screen.left * ratio), 0.1) ||
      !near(screen.top * ratio, Math.round(screen.top * ratio), 0.1)) {
    faults.push(`the screen at ${screen.left}, ${screen.top} is off the device pixels`);
  }
  if (touch !== facts.keyBar) faults.push(`the key bar ${facts.keyBar ? 'shown' : 'hidden'}`);
  if (touch && stage.width < stage.height && cellWidth !== Math.floor(width / 80)) {
    faults.push(`a portrait screen of ${pixels[0]} pixels where the width is ${width}`);
  }
  for (const { row, column, box, line } of facts.cells) {
    const left = screen.left + column * screen.width / 80;
    const top = screen.top + row * screen.height / 25;
    if (!near(box.left, left, 0.5) || !near(box.width, screen.width / 80, 0.5) ||
        !near(line.top, top, 0.5) || !near(line.height, screen.height / 25, 0.5)) {
      faults.push(`the text of cell ${row}, ${column} at ${box.left}, ${line.top} ` +
                  `(${box.width} x ${line.height}), the screen's at ${left}, ${top}`);
    }
  }
  return faults;
}

// The colour of a point of a cell, from a screenshot (device pixels).
function cellColour(png, facts, row, column, down = 0.1, across = 0.5) {
  const { ratio, screen } = facts;
  const x = Math.floor((screen.left + (column + across) * screen.width / 80) * ratio);
  const y = Math.floor((screen.top + (row + down) * screen.height / 25) * ratio);
  return png.at(x, y).toString(16).toUpperCase().padStart(6, '0');
}

async function screenshotPng(page, clip) {
  return decodePng(Buffer.from(await page.screenshot(clip ? { clip } : {})));
}

// --- The run --------------------------------------------------------------------

const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync'];
if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');

async function openPage(browser, url, testing, requests, viewport = kDesktop) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The images the page's style sheet holds (data: addresses) are no requests.
  page.on('request', (request) => {
    if (!request.url().startsWith('data:')) requests.push(request.url());
  });
  await page.evaluateOnNewDocument((test) => {
    if (test) window.foliantTest = { deferStart: true };
    // What the print dialog would print.
    window.print = () => { window.printedText = document.getElementById('print').textContent; };
    // Every key event, to see afterwards whether the page kept the browser
    // from acting on it.
    window.keyEvents = [];
    window.addEventListener('keydown', (event) => window.keyEvents.push(event), true);
    // The timer and frame callbacks the page's scripts ran.
    window.callbacksRun = 0;
    const counted = (callback) => function (...args) {
      window.callbacksRun += 1;
      return callback.apply(this, args);
    };
    for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
      const original = window[name];
      window[name] = (callback, ...rest) => original.call(window, counted(callback), ...rest);
    }
  }, testing);
  await page.goto(url);
  await page.waitForFunction('window.foliant !== undefined', { timeout: 10000 });
  await page.evaluate(() => window.foliant.ready);
  return { page, errors };
}

// A download is there once Chromium has renamed it to its own name, which on
// a busy machine may take a while: the wait is for the file, with a generous
// bound, not for a fixed time.
async function waitForFile(file) {
  const deadline = Date.now() + 30000;
  while (!fs.existsSync(file) && Date.now() < deadline) {
    await new Promise((done) => setTimeout(done, 50));
  }
  return fs.existsSync(file);
}

async function main() {
  makeImages();
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args: launchArgs,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
  });
  try {
    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads);
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

    // The table of cases: the page's screen is the shot's.
    for (const [name, script] of kCases) {
      const doc = documents[name];
      const requests = [];
      const { page, errors } = await openPage(browser, 'file://' + doc.page, true, requests);
      try {
        await runScript(page, script);
        const actual = await page.evaluate(() => window.foliant.screen());
        const expected = shot(doc, script, work);
        const found = differences(expected, actual).concat(textDifferences(expected,
                                                                          await layerText(page)));
        check(`${name} "${script}" shows the shot's screen, text and title`,
              found.length === 0 && errors.length === 0, found.concat(errors).join('\n       '));
      } catch (error) {
        check(`${name} "${script}" shows the shot's screen, text and title`, false, error.stack);
      }
      check(`${name} "${script}" makes no request`, requests.length === 1, requests.join(' '));
      await page.close();
    }

    // Touches, the key bar, the device's keyboard and the wheel give the
    // keys that shot's script types.
    for (const [name, viewport, acted, script] of kInputCases) {
      const doc = documents[name];
      const { page, errors } = await openPage(browser, 'file://' + doc.page, true, [], viewport);
      const label = `${name} "${acted}" does what "${script.trim()}" does`;
      try {
        const cdp = await page.target().createCDPSession();
        await runScript(page, acted, actions(cdp));
        const actual = await page.evaluate(() => window.foliant.screen());
        const found = differences(shot(doc, script, work), actual);
        check(label, found.length === 0 && errors.length === 0, found.concat(errors).join('\n       '));
      } catch (error) {
        check(label, false, error.stack);
      }
      await page.close();
    }

    // The device's keyboard comes up with the key bar's keyboard key (the
    // typing field has the focus) and goes away with it again.
    {
      const { page } = await openPage(browser, 'file://' + documents.guide.page, true, [], kPhone);
      const act = actions(await page.target().createCDPSession());
      const focused = () => page.evaluate(() => document.activeElement.id);
      await act(page, { key: 'bar:keyboard' });
      const up = await focused();
      await act(page, { key: 'bar:PgDn' });
      const stays = await focused();
      await act(page, { key: 'bar:keyboard' });
      const down = await focused();
      check('the keyboard key brings up the device\'s keyboard, the bar\'s keys keep it up, ' +
            'and it puts it away', up === 'typing' && stays === 'typing' && down !== 'typing',
            `${up}, ${stays}, ${down}`);
      await page.close();
    }

    // Keys the viewer has no use for stay the browser's; a modifier alone
    // starts no ended document again.
    {
      const doc = documents.guide;
      const { page } = await openPage(browser, 'file://' + doc.page, true, []);
      await page.evaluate(() => window.foliant.test.start());
      await settled(page);
      await keyEvents(page);
      const kept = [];
      for (const chord of kBrowserKeys) {
        await pressChord(page, chord);
        const events = await keyEvents(page);
        if (events.length === 0 || events.some(([, prevented]) => prevented)) {
          kept.push(`${chord.join('+')}: ${JSON.stringify(events)}`);
        }
      }
      await pressChord(page, ['PageDown']);
      await pressChord(page, ['Control', 'KeyS']);
      const taken = (await keyEvents(page)).filter(([key]) => key !== 'Control');
      await settled(page);
      await page.evaluate(() => window.foliant.test.stop(0));
      await settled(page);
      const found = differences(shot(doc, 'PgDn Ctrl+S', work),
                                await page.evaluate(() => window.foliant.screen()));
      check('F11, F12, Ctrl+=, Ctrl+-, Ctrl+0, Meta+X, Ctrl+Tab, Ctrl+F, Ctrl+C, Ctrl+Shift+I, ' +
            'Shift+F10 and the modifiers alone keep their default and reach no document',
            kept.length === 0 && found.length === 0, kept.concat(found).join('\n       '));
      check('PgDn and Ctrl+S are the document\'s', taken.length === 2 &&
            taken.every(([, prevented]) => prevented), JSON.stringify(taken));
      await page.close();

      const ended = await openPage(browser, 'file://' + doc.page, true, []);
      await runScript(ended.page, 'PgDn Esc');
      for (const chord of [['Shift'], ['Control'], ['Alt'], ['Meta'], ['F12'], ['Meta', 'KeyR']]) {
        await pressChord(ended.page, chord);
      }
      const still = await ended.page.evaluate(async () => ({
        state: await window.foliant.test.settled(),
        note: !document.getElementById('note').hidden,
      }));
      check('after the end, the modifiers alone, F12 and Meta+R start nothing',
            still.state.phase === 'ended' && still.note, JSON.stringify(still));
      await ended.page.close();
    }

    // The screen fits the window at every size and pixel ratio: a reader's
    // page opened at each, then turned (width and height swapped), as a
    // reader turns a phone or resizes a window.
    for (const [name, width, height, ratio, touch] of kLayouts) {
      const doc = documents.guide;
      const viewport = { width, height, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch };
      const { page, errors } = await openPage(browser, 'file://' + doc.page, false, [], viewport);
      await page.waitForFunction('window.foliant.firstScreenMs() !== null', { timeout: 10000 });
      for (const [w, h] of [[width, height], [height, width]]) {
        if (w !== width) {
          await page.setViewport({ ...viewport, width: w, height: h });
          // The page lays out again in the frame after the resize.
          await page.waitForFunction((expected) => window.innerWidth === expected, {}, w);
          await page.evaluate(() => new Promise((done) => {
            requestAnimationFrame(() => requestAnimationFrame(done));
          }));
        }
        const facts = await layoutFacts(page);
        const faults = layoutFaults(facts, touch);
        // The bars' ends are on the screenshot, in the bars' grey, from the
        // cells' first row of device pixels.
        const png = await screenshotPng(page);
        for (const [row, column] of [[0, 0], [0, 79], [24, 14], [24, 79]]) {
          const colour = cellColour(png, facts, row, column, 0.01);
          if (colour !== 'AAAAAA') faults.push(`cell ${row}, ${column} shows ${colour}`);
        }
        check(`${name}${w === width ? '' : ', turned'}, ${w} x ${h} at ${ratio}: ` +
              'the screen fits, whole and centred',
              faults.length === 0 && errors.length === 0, faults.concat(errors).join('\n       '));
      }
      await page.close();
    }

    // Copying: the reader selects the screen's text and copies it; the
    // browser's find finds it; a screen reader reads it. The page comes from
    // a web server, whose origin may read the clipboard.
    {
      const doc = documents.guide;
      const server = http.createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(fs.readFileSync(doc.page));
      });
      await new Promise((done) => server.listen(0, '127.0.0.1', done));
      const url = `http://127.0.0.1:${server.address().port}/guide.html`;
      await browser.defaultBrowserContext().overridePermissions(url, ['clipboard-read']);
      const { page } = await openPage(browser, url, true, []);
      await page.evaluate(() => window.foliant.test.start());
      await settled(page);
      const copy = async () => {
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyA', { commands: ['SelectAll'] });
        await page.keyboard.press('KeyC', { commands: ['Copy'] });
        await page.keyboard.up('Control');
        const text = await page.evaluate(() => navigator.clipboard.readText());
        await page.evaluate(() => window.getSelection().removeAllRanges());
        return text;
      };
      const first = shot(doc, '', work);
      const copied = await copy();
      check('Ctrl+A and Ctrl+C copy the screen\'s text', copied === first.text.join('\n') + '\n',
            JSON.stringify(copied));
      // The selection shows on the screen (a blank cell of the window takes
      // its tint), and goes with it.
      const facts = await layoutFacts(page);
      const blank = async () => cellColour(await screenshotPng(page), facts, 10, 70, 0.5);
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyA', { commands: ['SelectAll'] });
      await page.keyboard.up('Control');
      const tinted = await blank();
      await page.evaluate(() => window.getSelection().removeAllRanges());
      const plain = await blank();
      check('a selection shows on the screen, and goes again', tinted !== '0000AA' && plain === '0000AA',
            `${tinted}, then ${plain}`);
      await pressChord(page, ['PageDown']);
      await settled(page);
      const paged = await copy();
      check('the copied text follows the screen', paged === shot(doc, 'PgDn', work).text.join('\n') + '\n',
            JSON.stringify(paged));

      const sought = 'a document that shows itself';
      const row = first.text.findIndex((line) => line.includes(sought));
      await pressChord(page, ['Home']);
      await settled(page);
      const found = await page.evaluate((text) => {
        const ok = window.find(text);
        const selection = window.getSelection();
        const range = selection.getRangeAt(0).getBoundingClientRect();
        const screen = document.getElementById('screen').getBoundingClientRect();
        return { ok, inLayer: document.getElementById('text').contains(selection.anchorNode),
                 column: Math.round((range.left - screen.left) / (screen.width / 80)),
                 row: Math.round((range.top - screen.top) / (screen.height / 25)) };
      }, sought);
      check('the browser\'s find finds the text where the screen shows it',
            found.ok && found.inLayer && found.row === row &&
            found.column === first.text[row].indexOf(sought), JSON.stringify(found));

      const cdp = await page.target().createCDPSession();
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      const roleOf = (node) => node.role && node.role.value;
      const texts = nodes.filter((node) => roleOf(node) === 'StaticText')
        .map((node) => (node.name && node.name.value) || '');
      const status = nodes.find((node) => roleOf(node) === 'status');
      const live = status && (status.properties || []).find((p) => p.name === 'live');
      const canvases = nodes.filter((node) => ['canvas', 'img', 'image'].includes(roleOf(node)) &&
                                              !node.ignored);
      check('a screen reader reads the screen\'s text and hears the status row politely',
            texts.some((text) => text.includes(sought)) && status && live &&
            live.value.value === 'polite' && canvases.length === 0 &&
            texts.some((text) => text.includes('Row=0001,Col=001')),
            JSON.stringify({ status: Boolean(status), live, canvases: canvases.length }));
      await page.close();
      server.close();
    }

    // The cursor and blinking text blink, and while the page waits for a key
    // with nothing blinking but the cursor, its scripts do nothing at all.
    {
      const doc = documents.guide;
      const { page } = await openPage(browser, 'file://' + doc.page, false, []);
      await page.waitForFunction('window.foliant.firstScreenMs() !== null', { timeout: 10000 });
      const callbacks = () => page.evaluate(() => window.callbacksRun);
      const before = await callbacks();
      await new Promise((done) => setTimeout(done, 1500));
      const after = await callbacks();
      check('waiting for a key, the page runs no script', after === before,
            `${after - before} callbacks ran`);
      const facts = await layoutFacts(page);
      const [row, column] = await page.evaluate(() => window.foliant.screen().cursor);
      const seenBlink = async (cellRow, cellColumn, down) => {
        const seen = new Set();
        for (let i = 0; i < 60 && seen.size < 2; ++i) {
          seen.add(cellColour(await screenshotPng(page), facts, cellRow, cellColumn, down));
          await new Promise((done) => setTimeout(done, 70));
        }
        return seen;
      };
      const cursorSeen = await seenBlink(row, column, 0.95);
      check('the cursor blinks', cursorSeen.size === 2, [...cursorSeen].join(' '));
      await page.close();

      const blinking = documents.escapes;
      const shown = await openPage(browser, 'file://' + blinking.page, false, []);
      await shown.page.waitForFunction('window.foliant.firstScreenMs() !== null', { timeout: 10000 });
      const text = shot(blinking, '', work);
      const blinkRow = text.text.findIndex((line) => line.includes('blinking'));
      const blinkColumn = text.text[blinkRow].indexOf('blinking');
      const shownFacts = await layoutFacts(shown.page);
      // Whether a screenshot shows any of the cell's glyph: a point of the
      // cell not in its background's colour.
      const glyphShown = (png) => {
        const background = cellColour(png, shownFacts, blinkRow, blinkColumn, 0.02, 0.02);
        for (let down = 0.1; down < 0.95; down += 0.05) {
          for (let across = 0.1; across < 0.95; across += 0.1) {
            if (cellColour(png, shownFacts, blinkRow, blinkColumn, down, across) !== background) {
              return 'on';
            }
          }
        }
        return 'off';
      };
      const seen = new Set();
      for (let i = 0; i < 60 && seen.size < 2; ++i) {
        seen.add(glyphShown(await screenshotPng(shown.page)));
        await new Promise((done) => setTimeout(done, 70));
      }
      check('attribute bit 7 blinks the text', seen.size === 2, [...seen].join(' '));
      await shown.page.keyboard.press('F3');
      await shown.page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
      const quietBefore = await shown.page.evaluate(() => window.callbacksRun);
      await new Promise((done) => setTimeout(done, 1000));
      const quietAfter = await shown.page.evaluate(() => window.callbacksRun);
      check('with no blinking text on the screen, no timer runs', quietAfter === quietBefore,
            `${quietAfter - quietBefore} callbacks ran`);
      await shown.page.close();
    }

    // Write out: the download holds what shot writes to a file; a printer
    // port prints the text.
    {
      const doc = documents.numbers;
      const { page } = await openPage(browser, 'file://' + doc.page, true, []);
      await runScript(page, 'T str:written.txt Enter');
      const offered = await waitForFile(path.join(downloads, 'written.txt'));
      shot(doc, 'T str:written.txt Enter', work);
      check('T offers the text as a download under the typed name',
            offered && fs.readFileSync(path.join(downloads, 'written.txt'))
              .equals(fs.readFileSync(path.join(work, 'written.txt'))));
      await page.close();
      for (const port of ['LPT1', 'lpt2', 'PRN']) {
        const printing = await openPage(browser, 'file://' + doc.page, true, []);
        await runScript(printing.page, `T str:${port} Enter`);
        await printing.page.waitForFunction('window.printedText !== undefined', { timeout: 30000 })
          .catch(() => {});
        const printed = await printing.page.evaluate(() => window.printedText);
        // What the printer gets is what the page shows for print.
        await printing.page.emulateMediaType('print');
        const onPaper = await printing.page.evaluate(() => document.body.innerText);
        check(`T and ${port} open the print dialog for the text`,
              printed === lines(300) && onPaper.trim() === lines(300).trim());
        await printing.page.close();
      }
      // The browser's own print (Ctrl+P, the menu) prints the screen's text.
      const { page: screenPage } = await openPage(browser, 'file://' + doc.page, true, []);
      await runScript(screenPage, 'PgDn');
      await screenPage.emulateMediaType('print');
      const onPaper = await screenPage.evaluate(() => document.body.innerText);
      const expected = shot(doc, 'PgDn', work).text.join('\n');
      check('the browser\'s print prints the screen\'s text', onPaper.trim() === expected.trim(),
            JSON.stringify(onPaper.slice(0, 200)));
      await screenPage.close();
    }

    // Esc ends the document: the final screen stays with a note, and a key
    // or a click starts it again.
    {
      const doc = documents.numbers;
      const { page } = await openPage(browser, 'file://' + doc.page, true, []);
      await runScript(page, 'PgDn Esc');
      const noteShown = await page.evaluate(() => !document.getElementById('note').hidden);
      const endedScreen = await page.evaluate(() => window.foliant.screen());
      check('Esc ends the document with a note', noteShown && endedScreen.ended);
      await page.keyboard.press('Space');
      const restarted = await page.evaluate(async () => {
        await window.foliant.test.settled();
        return { screen: window.foliant.screen(),
                 note: document.getElementById('note').hidden };
      });
      const first = shot(doc, '', work);
      check('a key after the end starts the document again',
            restarted.note && differences(first, restarted.screen).length === 0,
            differences(first, restarted.screen).join('\n       '));
      await page.keyboard.press('Escape');
      await settled(page);
      await page.mouse.click(640, 380);
      const clicked = await page.evaluate(async () => {
        await window.foliant.test.settled();
        return window.foliant.screen();
      });
      check('a click after the end starts the document again', !clicked.ended &&
            differences(first, clicked).length === 0);
      await page.close();
    }

    // A reader's page: the real clock, the first screen's time, the
    // screenshot, and the same page from a web server.
    {
      const doc = documents.guide;
      const requests = [];
      const { page, errors } = await openPage(browser, 'file://' + doc.page, false, requests);
      await page.waitForFunction('window.foliant.firstScreenMs() !== null', { timeout: 10000 });
      const timing = await page.evaluate(() => ({ first: window.foliant.firstScreenMs(),
                                                  steps: window.foliant.timings }));
      console.log(`first screen ${timing.first.toFixed(1)} ms after the page's start ` +
                  `(scripts ${timing.steps.start.toFixed(1)}, viewer unpacked ` +
                  `${timing.steps.unpacked.toFixed(1)}, instantiated ` +
                  `${timing.steps.instantiated.toFixed(1)})`);
      check('the page title is the document title', (await page.title()) === doc.title);
      const file = path.join(work, 'screenshot.png');
      await page.screenshot({ path: file });
      const png = decodePng(fs.readFileSync(file));
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      // The middle of a blank cell of each bar and of the window.
      const colourAt = (row, column) => png.at(Math.floor(box.x + (column + 0.5) * box.width / 80),
                                               Math.floor(box.y + (row + 0.1) * box.height / 25));
      const hex = (rgb) => rgb.toString(16).toUpperCase().padStart(6, '0');
      const title = hex(colourAt(0, 1));
      const windowColour = hex(colourAt(10, 1));
      const status = hex(colourAt(24, 79 - 20));
      check('the screenshot shows the title bar grey, the window blue, the status bar grey',
            title === 'AAAAAA' && windowColour === '0000AA' && status === 'AAAAAA',
            `title ${title}, window ${windowColour}, status ${status}`);
      check('the screenshot fills the window in 80 x 25 proportions',
            Math.abs(box.width / box.height - 720 / 400) < 0.05 && box.width >= 1200,
            JSON.stringify(box));
      check('a reader\'s page makes no request and shows no error',
            requests.length === 1 && errors.length === 0, requests.concat(errors).join(' '));

      // The slide show on the real clock: it moves, and between its ticks
      // the page does next to nothing.
      await page.keyboard.press('F9');
      const session2 = await page.target().createCDPSession();
      await session2.send('Performance.enable');
      const metric = async () => {
        const { metrics } = await session2.send('Performance.getMetrics');
        return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
      };
      const before = await metric();
      const screenBefore = await page.evaluate(() => window.foliant.screen().chars.join(''));
      await new Promise((done) => setTimeout(done, 3000));
      const after = await metric();
      const screenAfter = await page.evaluate(() => window.foliant.screen().chars.join(''));
      const busy = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
      console.log(`slide show on the real clock: the page busy ${(busy * 100).toFixed(2)}% of ` +
                  `3 s (scripts ${((after.ScriptDuration - before.ScriptDuration) * 1000)
                    .toFixed(1)} ms)`);
      check('the slide show moves on the browser\'s clock', screenBefore !== screenAfter);
      await page.keyboard.press('Escape');
      const idleBefore = await metric();
      await new Promise((done) => setTimeout(done, 2000));
      const idleAfter = await metric();
      console.log(`waiting for a key: the page busy ` +
                  `${((idleAfter.TaskDuration - idleBefore.TaskDuration) /
                      (idleAfter.Timestamp - idleBefore.Timestamp) * 100).toFixed(2)}% of 2 s`);
      await page.close();

      // The README's picture: this screenshot, and beside it the guide on a
      // phone held upright (the screen at the full width, the key bar below).
      if (options.screenshot) {
        const phone = await openPage(browser, 'file://' + doc.page, false, [],
                                     { ...kPhone, deviceScaleFactor: 2 });
        await phone.page.waitForFunction('window.foliant.firstScreenMs() !== null',
                                         { timeout: 10000 });
        await phone.page.screenshot({ path: path.join(work, 'phone.png') });
        await phone.page.close();
        const pair = path.join(work, 'pair.html');
        fs.writeFileSync(pair, '<!DOCTYPE html><body style="margin:0; display:flex; gap:24px">' +
                               '<img src="screenshot.png" height="760"><img src="phone.png" ' +
                               'height="760">');
        const picture = await browser.newPage();
        await picture.setViewport({ width: 1280 + 24 + Math.ceil(390 * 760 / 844), height: 760 });
        await picture.goto('file://' + pair);
        await picture.screenshot({ path: options.screenshot, omitBackground: true });
        await picture.close();
      }

      const server = http.createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(fs.readFileSync(doc.page));
      });
      await new Promise((done) => server.listen(0, '127.0.0.1', done));
      const served = [];
      const url = `http://127.0.0.1:${server.address().port}/guide.html`;
      const fromServer = await openPage(browser, url, false, served);
      await fromServer.page.waitForFunction('window.foliant.firstScreenMs() !== null',
                                            { timeout: 10000 });
      const servedScreen = await fromServer.page.evaluate(() => window.foliant.screen());
      check('the page from a web server shows the first screen and fetches nothing else',
            differences(shot(doc, '', work), servedScreen).length === 0 && served.length === 1 &&
            fromServer.errors.length === 0, served.concat(fromServer.errors).join(' '));
      await fromServer.page.close();
      server.close();
    }
  } finally {
    await browser.close();
  }
}

try {
  await main();
} catch (error) {
  check('the page tests ran', false, error.stack);
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed === 0 ? 0 : 1);
