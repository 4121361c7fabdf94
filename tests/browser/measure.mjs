// Measures the viewer on a large synthetic map in headless Chromium: how long
// the page takes to open, and how long a zoom step, a selection and a search
// take from the input to the next frame on screen.
//
//   node tests/browser/measure.mjs [--tables 5000] [--runs 5] [--build build/release]
//
// Opening is timed from the start of navigation to the viewer's first frame
// (the page reports both). Interactions are timed by the browser's Event
// Timing API: from the moment the key or pointer input arrived to the next
// frame presented after its handlers ran, which is what a person waits for.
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
  await page.waitForTimeout(150);
}

// Runs `act` and returns the duration of the input event it caused.
async function timed(page, type, act) {
  await page.evaluate(() => { window.__events = []; });
  await act();
  try {
    await page.waitForFunction((t) => window.__events.some((e) => e.name === t), type, { timeout: 3000 });
  } catch {
    await settle(page);
    return 16; // no entry: the browser reports only events of 16 ms and more
  }
  const duration = await page.evaluate((t) => Math.max(...window.__events.filter((e) => e.name === t).map((e) => e.duration)), type);
  await settle(page);
  return duration;
}

const { context, close } = await launch();
const results = { open: [], parsed: [], zoomFar: [], zoomNear: [], select: [], search: [] };
try {
  for (let run = 0; run < runs; run++) {
    const { page, faults } = await openPage(context, file);
    if (faults.length) throw new Error(faults.join('\n'));
    const t = await page.evaluate(() => window.nolvaViewer.timings);
    results.open.push(t.firstFrame);
    results.parsed.push(t.parsed);
    await page.evaluate(() => {
      window.__events = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__events.push({ name: e.name, duration: e.duration });
      }).observe({ type: 'event', durationThreshold: 16 });
    });
    await settle(page);

    // Zoom steps seen from afar (the whole map in the window).
    for (const key of ['+', '-']) results.zoomFar.push(await timed(page, 'keydown', () => page.keyboard.press(key)));

    // A search: type, then Enter selects the first table and zooms to it.
    await page.keyboard.press('/');
    await page.keyboard.type('orders_1');
    results.search.push(await timed(page, 'keydown', () => page.keyboard.press('Enter')));

    // Zoom steps close up, with column orbits drawn.
    for (const key of ['-', '+']) results.zoomNear.push(await timed(page, 'keydown', () => page.keyboard.press(key)));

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
    for (const p of targets) results.select.push(await timed(page, 'click', () => page.mouse.click(p.x, p.y)));
    await page.close();
  }
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}

const summary = Object.fromEntries(Object.entries(results).map(([k, v]) => [k, {
  median: Math.round(median(v)), max: Math.round(Math.max(...v)), samples: v.length,
}]));
console.log(`viewer on ${tables} tables, ${runs} page loads, headless Chromium (${process.arch})`);
console.log(`  open (navigation to first frame): median ${ms(summary.open.median)}, worst ${ms(summary.open.max)}`);
console.log(`    of which the page and map read:  median ${ms(summary.parsed.median)}`);
console.log(`  zoom step, whole map in view:      median ${ms(summary.zoomFar.median)}, worst ${ms(summary.zoomFar.max)}`);
console.log(`  zoom step, close up:               median ${ms(summary.zoomNear.median)}, worst ${ms(summary.zoomNear.max)}`);
console.log(`  selection by click:                median ${ms(summary.select.median)}, worst ${ms(summary.select.max)}`);
console.log(`  search pick (select and zoom):     median ${ms(summary.search.median)}, worst ${ms(summary.search.max)}`);
if (process.argv.includes('--json')) console.log(JSON.stringify(summary));
