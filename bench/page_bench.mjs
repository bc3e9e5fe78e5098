// The web page in headless Chromium: how long the guide's page takes to show
// its first screen; what it costs while it waits for a key (beside a blank
// page in the same browser, and with no blink, as for a reader who asks for
// less motion) and during the guide's slide show; and the page's work for a
// key that scrolls or pages. Cost is measured two ways: the renderer's main
// thread (the CDP metric TaskDuration, and ScriptDuration, the part of it
// that ran scripts) and the CPU time of all of Chromium's processes
// (browser, GPU, renderer), read from /proc. With --compare, another build's
// page is measured in the same browser, its loads taking turns with these.
//
// Usage: node bench/page_bench.mjs --foliant PATH [--compare PATH] [--loads N] [--seconds S]
// (puppeteer-core from tests/hosts/web: npm ci there first; tools/test.sh does).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { loads: '10', seconds: '5' };
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
if (!options.foliant) {
  console.error('usage: node bench/page_bench.mjs --foliant PATH [--compare PATH] [--loads N] ' +
                '[--seconds S]');
  process.exit(2);
}
const loads = Number(options.loads);
const seconds = Number(options.seconds);
const require = createRequire(path.join(here, '../tests/hosts/web/package.json'));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (error) {
  console.log('puppeteer-core is not installed: run npm ci in tests/hosts/web');
  process.exit(1);
}
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((f) => fs.existsSync(f));
if (!chromium) {
  console.log('no Chromium (apt-get install chromium): nothing measured');
  process.exit(0);
}

// The guide's page as each build makes it.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'page-bench-'));
const builds = [options.foliant, options.compare].filter(Boolean).map((foliant, index) => {
  const image = path.join(work, `guide-${index}.img`);
  const page = path.join(work, `guide-${index}.html`);
  execFileSync(foliant, ['pack', path.join(here, '../docs/guide.txt'), '--image', '-o', image,
                         '--title', 'Foliant: the guide', '--quiet']);
  execFileSync(foliant, ['html', image, '-o', page]);
  return { foliant, url: 'file://' + page };
});
const blank = path.join(work, 'blank.html');
fs.writeFileSync(blank, '<!DOCTYPE html><title>blank</title><body style="background:#000">');

// CPU seconds (user and system) of a process and all its descendants.
function treeCpuSeconds(root) {
  const parents = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch (error) {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    cpu.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  let ticks = 0;
  for (const [pid, value] of cpu) {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) {
      if (at === root) {
        ticks += value;
        break;
      }
    }
  }
  return ticks / 100;  // USER_HZ
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync'];
if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, args: launchArgs,
  userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
});
const pid = browser.process().pid;

async function openTab(url) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1280, height: 760 });
  await tab.goto(url);
  return tab;
}
const shown = (tab) =>
  tab.waitForFunction('window.foliant && window.foliant.firstScreenMs() !== null');

async function metrics(tab) {
  const session = await tab.target().createCDPSession();
  await session.send('Performance.enable');
  return async () => {
    const { metrics: list } = await session.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
}

// A page alone in the browser for the given time.
async function idle(url, prepare) {
  const tab = await openTab(url);
  await prepare(tab);
  await new Promise((done) => setTimeout(done, 1000));
  const metric = await metrics(tab);
  const before = await metric();
  const cpuBefore = treeCpuSeconds(pid);
  const wallBefore = performance.now();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const after = await metric();
  const cpuAfter = treeCpuSeconds(pid);
  const wall = (performance.now() - wallBefore) / 1000;
  await tab.close();
  const span = after.Timestamp - before.Timestamp;
  return {
    main: (after.TaskDuration - before.TaskDuration) / span * 100,
    script: (after.ScriptDuration - before.ScriptDuration) * 1000 / span,
    all: (cpuAfter - cpuBefore) / wall * 100,
  };
}

// The main thread's work for each key, the page's and the viewer's (the key
// events themselves are dispatched by the test), a frame after each.
async function perKey(url, key, count) {
  const tab = await openTab(url);
  await shown(tab);
  const metric = await metrics(tab);
  const before = await metric();
  for (let i = 0; i < count; ++i) {
    await tab.keyboard.press(key);
    await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
  }
  const after = await metric();
  await tab.close();
  return { task: (after.TaskDuration - before.TaskDuration) * 1000 / count,
           script: (after.ScriptDuration - before.ScriptDuration) * 1000 / count };
}

try {
  for (const build of builds) build.firsts = [];
  for (let i = 0; i < loads; ++i) {
    for (const build of builds) {
      const tab = await openTab(build.url);
      await shown(tab);
      build.firsts.push(await tab.evaluate(() => window.foliant.firstScreenMs()));
      await tab.close();
    }
  }
  const blankIdle = await idle('file://' + blank, async () => {});
  for (const build of builds) {
    build.waiting = await idle(build.url, shown);
    build.still = await idle(build.url, async (tab) => {
      await tab.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
      await shown(tab);
    });
    build.show = await idle(build.url, async (tab) => {
      await shown(tab);
      await tab.keyboard.press('F9');
    });
    build.down = await perKey(build.url, 'ArrowDown', 100);
    build.pgdn = await perKey(build.url, 'PageDown', 20);
  }

  const widths = [48, ...builds.map(() => 14)];
  const line = (cells) => console.log('| ' + cells.map((cell, i) =>
    i === 0 ? cell.padEnd(widths[i]) : cell.padStart(widths[i])).join(' | ') + ' |');
  line(['the guide\'s page in headless Chromium', ...builds.map((b, i) => i === 0 ? 'this build' :
                                                                  'compared')]);
  console.log('|' + widths.map((w, i) => '-'.repeat(w + 1) + (i === 0 ? '-' : ':')).join('|') + '|');
  const row = (name, value) => line([name, ...builds.map(value)]);
  row(`first screen, ms (median of ${loads} loads)`, (b) => median(b.firsts).toFixed(1));
  row('first screen, fastest and slowest, ms', (b) =>
    `${Math.min(...b.firsts).toFixed(0)}-${Math.max(...b.firsts).toFixed(0)}`);
  row('a blank page: Chromium\'s CPU, % of a core', () => blankIdle.all.toFixed(2));
  for (const [name, field] of [['waiting for a key', 'waiting'], ['waiting, no blink', 'still'],
                               ['slide show', 'show']]) {
    row(`${name}: main thread busy, %`, (b) => b[field].main.toFixed(2));
    row(`${name}: scripts, ms a second`, (b) => b[field].script.toFixed(2));
    row(`${name}: Chromium's CPU, % of a core`, (b) => b[field].all.toFixed(2));
  }
  for (const [name, field] of [['Down', 'down'], ['PgDn', 'pgdn']]) {
    row(`${name}: main thread, ms a key (scripts)`, (b) =>
      `${b[field].task.toFixed(2)} (${b[field].script.toFixed(2)})`);
  }
  if (builds.length > 1) console.log(`\ncompared: ${builds[1].foliant}`);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
