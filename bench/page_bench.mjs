// The web page in headless Chromium: how long the guide's page takes to show
// its first screen; what the page costs while it waits for a key, beside a
// blank page in the same browser, and during the guide's slide show; and the
// page's work for a key that scrolls or pages. Cost is measured two ways: the
// renderer's main thread (the CDP metric TaskDuration, and ScriptDuration,
// the part of it that ran scripts) and the CPU time of all of Chromium's
// processes (browser, GPU, renderer), read from /proc.
//
// Usage: node bench/page_bench.mjs --foliant PATH [--loads N] [--seconds S]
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
  console.error('usage: node bench/page_bench.mjs --foliant PATH [--loads N] [--seconds S]');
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

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'page-bench-'));
const image = path.join(work, 'guide.img');
const page = path.join(work, 'guide.html');
const blank = path.join(work, 'blank.html');
execFileSync(options.foliant, ['pack', path.join(here, '../docs/guide.txt'), '--image', '-o', image,
                               '--title', 'Foliant: the guide', '--quiet']);
execFileSync(options.foliant, ['html', image, '-o', page]);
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

try {
  // Loading: the first screen, from the start of the navigation.
  const firsts = [];
  for (let i = 0; i < loads; ++i) {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1280, height: 760 });
    await tab.goto('file://' + page);
    await tab.waitForFunction('window.foliant && window.foliant.firstScreenMs() !== null');
    firsts.push(await tab.evaluate(() => window.foliant.firstScreenMs()));
    await tab.close();
  }

  // Each page alone in the browser for the given time.
  async function idle(url, prepare) {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1280, height: 760 });
    await tab.goto(url);
    await prepare(tab);
    await new Promise((done) => setTimeout(done, 1000));
    const session = await tab.target().createCDPSession();
    await session.send('Performance.enable');
    const metric = async () => {
      const { metrics } = await session.send('Performance.getMetrics');
      return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
    };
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
  const shown = (tab) =>
    tab.waitForFunction('window.foliant && window.foliant.firstScreenMs() !== null');
  const blankIdle = await idle('file://' + blank, async () => {});
  const pageIdle = await idle('file://' + page, shown);
  const showIdle = await idle('file://' + page, async (tab) => {
    await shown(tab);
    await tab.keyboard.press('F9');
  });

  // Keys: the main thread's work for each, the page's and the viewer's
  // (the key events themselves are dispatched by the test).
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1280, height: 760 });
  await tab.goto('file://' + page);
  await shown(tab);
  const session = await tab.target().createCDPSession();
  await session.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  async function perKey(key, count) {
    const before = await metric();
    for (let i = 0; i < count; ++i) {
      await tab.keyboard.press(key);
      await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    }
    const after = await metric();
    return { task: (after.TaskDuration - before.TaskDuration) * 1000 / count,
             script: (after.ScriptDuration - before.ScriptDuration) * 1000 / count };
  }
  const downs = await perKey('ArrowDown', 100);
  const pages = await perKey('PageDown', 20);
  await tab.close();

  console.log(`| ${'the guide\'s page in headless Chromium'.padEnd(52)} | ${'figure'.padStart(12)} |`);
  console.log(`|${'-'.repeat(54)}|${'-'.repeat(14)}|`);
  const row = (name, value) => console.log(`| ${name.padEnd(52)} | ${value.padStart(12)} |`);
  row(`first screen, ms (median of ${loads} loads)`, median(firsts).toFixed(1));
  row('first screen, fastest and slowest, ms',
      `${Math.min(...firsts).toFixed(0)}-${Math.max(...firsts).toFixed(0)}`);
  for (const [name, figures] of [['blank page', blankIdle], ['waiting for a key', pageIdle],
                                  ['slide show', showIdle]]) {
    row(`${name}: main thread busy, %`, figures.main.toFixed(2));
    row(`${name}: scripts, ms a second`, figures.script.toFixed(2));
    row(`${name}: all of Chromium's CPU, % of a core`, figures.all.toFixed(2));
  }
  for (const [name, figures] of [['Down', downs], ['PgDn', pages]]) {
    row(`${name}: main thread, ms a key (scripts)`,
        `${figures.task.toFixed(2)} (${figures.script.toFixed(2)})`);
  }
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
