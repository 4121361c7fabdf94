// Measures the viewer on a large synthetic map in headless Chromium: how long
// the page takes to open, and how long a zoom step, a selection and a search
// take from the input to the next frame on screen.
//
//   node tests/browser/measure.mjs [--tables 5000] [--runs 5] [--build build/release]
//
// Opening is timed from the start of navigation to the viewer's first frame
// (the page reports both). Interactions are timed two ways: by the browser's
// Event Timing API, from the moment the key or pointer input arrived to the
// next frame presented after its handlers ran (what a person waits for), and
// from the input to the end of the main thread's work on the frame that
// shows its effect (script, style, layout and paint; a task queued from the
// frame's first animation callback runs right after it).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const tables = Number(option('tables', '5000'));
const runs = Number(option('runs', '5'));
const build = resolve(option('build', process.env.NOLVA_BUILD_DIR ?? join(here, '../../build/release')));

const work = mkdtempSync(join(tmpdir(), 'nolva-measure-'));
const file = join(work, `map-${tables}.html`);
execFileSync(join(build, 'tests/browser/nolva_test_map'), ['--tables', String(tables), '-o', file]);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => `${Math.round(v)} ms`;

async function settle(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.waitForTimeout(1000);
}

// Runs `act`; returns how long the input event it caused took to be
// presented and to be worked through on the main thread.
async function timed(page, type, act) {
  await page.evaluate(() => { window.__events = []; window.__frames = []; });
  await act();
  await page.waitForFunction(() => window.__frames.length > 0, null, { timeout: 30000, polling: 50 });
  let presented = 16; // no entry: the browser reports only events of 16 ms and more
  try {
    await page.waitForFunction((t) => window.__events.some((e) => e.name === t), type, { timeout: 3000, polling: 50 });
    presented = await page.evaluate((t) => Math.max(...window.__events.filter((e) => e.name === t).map((e) => e.duration)), type);
  } catch {
    // below the reporting threshold
  }
  const frame = await page.evaluate(() => window.__frames[0]);
  await settle(page);
  return { presented, frame };
}

const { context, close } = await launch();
const results = { open: [], parsed: [], zoomFar: [], zoomNear: [], select: [], search: [] };
const record = (name, t) => { results[name].push(t.presented); results[name + 'Frame'].push(t.frame); };
for (const name of ['zoomFar', 'zoomNear', 'select', 'search']) results[name + 'Frame'] = [];
try {
  for (let run = 0; run < runs; run++) {
    const { page, faults } = await openPage(context, file);
    if (faults.length) throw new Error(faults.join('\n'));
    const t = await page.evaluate(() => window.nolvaViewer.timings);
    results.open.push(t.firstFrame);
    results.parsed.push(t.parsed);
    await page.evaluate(() => {
      window.__events = [];
      window.__frames = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__events.push({ name: e.name, duration: e.duration });
      }).observe({ type: 'event', durationThreshold: 16 });
      const start = (e) => {
        const t0 = e.timeStamp;
        requestAnimationFrame(() => setTimeout(() => window.__frames.push(performance.now() - t0)));
      };
      window.addEventListener('keydown', start, true);
      window.addEventListener('click', start, true);
    });
    await settle(page);

    // Zoom steps seen from afar (the whole map in the window).
    for (const key of ['+', '-']) record('zoomFar', await timed(page, 'keydown', () => page.keyboard.press(key)));

    // A search: type, then Enter selects the first table and zooms to it.
    await page.keyboard.press('/');
    await page.keyboard.type('orders_1');
    record('search', await timed(page, 'keydown', () => page.keyboard.press('Enter')));

    // Zoom steps close up, with column orbits drawn.
    for (const key of ['+', '-']) record('zoomNear', await timed(page, 'keydown', () => page.keyboard.press(key)));

    // Selections by click on the tables around the first one.
    const targets = await page.evaluate(() => {
      const v = window.nolvaViewer.view;
      return [...document.querySelectorAll('#table_nodes g.system-node-wrap')]
        .map((g) => {
          const c = g.querySelector('circle');
          return { x: Number(c.getAttribute('cx')) * v.k + v.tx, y: Number(c.getAttribute('cy')) * v.k + v.ty };
        })
        .filter((p) => p.x > 420 && p.x < 820 && p.y > 120 && p.y < 700)
        .slice(0, 3);
    });
    for (const p of targets) record('select', await timed(page, 'click', () => page.mouse.click(p.x, p.y)));
    await page.close();
  }
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}

const summary = Object.fromEntries(Object.entries(results).map(([k, v]) => [k, {
  median: Math.round(median(v)), max: Math.round(Math.max(...v)), samples: v.length,
}]));
const line = (label, name) => {
  const p = summary[name], f = summary[name + 'Frame'];
  console.log(`  ${label.padEnd(34)} presented: median ${ms(p.median)}, worst ${ms(p.max)};` +
    ` main thread: median ${ms(f.median)}, worst ${ms(f.max)}`);
};
console.log(`viewer on ${tables} tables, ${runs} page loads, headless Chromium (${process.arch})`);
console.log(`  open (navigation to first frame):  median ${ms(summary.open.median)}, worst ${ms(summary.open.max)}`);
console.log(`    of which reading the page+map:   median ${ms(summary.parsed.median)}`);
line('zoom step, whole map in view:', 'zoomFar');
line('zoom step, close up:', 'zoomNear');
line('selection by click:', 'select');
// The search's Enter is left to the main-thread time: the browser credits
// that keystroke with a frame presented before the jump's work was done.
console.log(`  ${'search pick (select and zoom in):'.padEnd(34)} main thread: median ${ms(summary.searchFrame.median)},` +
  ` worst ${ms(summary.searchFrame.max)}`);
if (process.argv.includes("--json")) console.log(JSON.stringify({ summary, results }));
