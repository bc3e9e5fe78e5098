// The web page in a real browser: headless Chromium from Debian, driven by
// puppeteer-core. For a table of documents and key scripts, the page's
// screen (its cells and attributes, read from the page) equals what
// `foliant shot --format json` gives for the same image and keys. The keys
// are typed as key events, so the page's key mapping is what is tested; the
// page's clock moves only when the test says, in the steps the key script's
// waits ask for.
//
// Usage: node page_test.mjs --foliant PATH --source DIR [--screenshot PNG]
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
    const encoding = doc.source ? [] : ['--cp437'];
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

async function typeKeys(page, group) {
  await page.evaluate((wait) => window.foliant.test.holdKeys(wait), group.wait);
  for (const key of group.keys) {
    if (key.modifier) await page.keyboard.down(key.modifier);
    await page.keyboard.press(key.key);
    if (key.modifier) await page.keyboard.up(key.modifier);
  }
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
async function runScript(page, script) {
  const groups = parseScript(script);
  let next = 0;
  const typeNext = async () => {
    const group = groups[next++];
    if (group.keys.length > 0) await typeKeys(page, group);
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

// --- The run --------------------------------------------------------------------

const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync'];
if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');

async function openPage(browser, url, testing, requests) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 760 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('request', (request) => requests.push(request.url()));
  await page.evaluateOnNewDocument((test) => {
    if (test) window.foliantTest = { deferStart: true };
    // What the print dialog would print.
    window.print = () => { window.printedText = document.getElementById('print').textContent; };
  }, testing);
  await page.goto(url);
  await page.waitForFunction('window.foliant !== undefined', { timeout: 10000 });
  await page.evaluate(() => window.foliant.ready);
  return { page, errors };
}

async function waitForFile(file) {
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) {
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
        const found = differences(shot(doc, script, work), actual);
        check(`${name} "${script}" shows the shot's screen`, found.length === 0 && errors.length === 0,
              found.concat(errors).join('\n       '));
      } catch (error) {
        check(`${name} "${script}" shows the shot's screen`, false, error.stack);
      }
      check(`${name} "${script}" makes no request`, requests.length === 1, requests.join(' '));
      await page.close();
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
        await printing.page.waitForFunction('window.printedText !== undefined', { timeout: 5000 })
          .catch(() => {});
        const printed = await printing.page.evaluate(() => window.printedText);
        check(`T and ${port} open the print dialog for the text`, printed === lines(300));
        await printing.page.close();
      }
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
      const file = options.screenshot || path.join(work, 'screenshot.png');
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
