// Measures the viewer in headless Chromium on synthetic maps shaped like real
// schemas: a dozen schemas and two hub tables, `users` referenced by about a
// third of all tables and `tenants` by a tenth, a share of those keys
// inferred (see make_map.cpp --hubs).
//
//   node tests/browser/measure.mjs [--tables 300,2000,5000] [--runs 3] [--build build/release] [--json]
//
// For each size it reports, as a markdown table:
//   page       the size of the page file
//   open       navigation start to the viewer's first frame
//   wheel      a wheel zoom from the whole map to a close-up of the hub (at
//              twice the natural size), one wheel step per frame: slowest
//              frame and 95th percentile
//   pan        a drag close up beside the hub, one move per frame: median
//              and 95th percentile frame, with nothing selected and with
//              the hub selected (its hundreds of keys highlighted)
//   deep link  opening the page at the hub (#table=sales/users): navigation
//              start to the first frame
//   select     a click on the hub: from the input to the next frame
//              presented (Event Timing) and to the end of the main
//              thread's work on the frame that shows it
//
// Frame times are the intervals between animation frames while the input
// arrives once per frame. The browser starts a frame only when the previous
// one has been drawn (rasterised included), so a slow frame shows as a long
// interval even when its cost is not on the main thread. An idle frame is
// about 17 ms.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const sizes = option('tables', '300,2000,5000').split(',').map(Number);
const runs = Number(option('runs', '3'));
const build = resolve(option('build', process.env.NOLVA_BUILD_DIR ?? join(here, '../../build/release')));
const CLOSE_UP = 2; // the scale of the close-up views
const HUB = { schema: 'sales', name: 'users', link: '#table=sales/users' };

const quantile = (values, q) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const median = (values) => quantile(values, 0.5);
const fmt = (v) => (!isFinite(v) ? '—' : v >= 1000 ? `${(v / 1000).toFixed(2)} s` : `${Math.round(v)} ms`);
const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

async function settle(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.waitForTimeout(600);
}

// Installs the page-side helpers: a driver that calls `step(i)` at the start
// of each of `count` animation frames and returns the frame intervals, and
// the input-latency probes for clicks.
async function instrument(page) {
  await page.evaluate(() => {
    window.__events = [];
    window.__frames = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__events.push({ name: e.name, duration: e.duration });
    }).observe({ type: 'event', durationThreshold: 16 });
    window.addEventListener('click', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.__frames.push(performance.now() - t0)));
    }, true);
    const svg = document.querySelector('#nv-stage > svg');
    window.__drive = (kind, count, params) => new Promise((done) => {
      const stamps = [];
      let i = 0;
      const fire = (type, x, y) => svg.dispatchEvent(new PointerEvent(type, {
        pointerId: 7, pointerType: 'mouse', isPrimary: true, button: 0, buttons: 1,
        clientX: x, clientY: y, bubbles: true, cancelable: true,
      }));
      function tick() {
        stamps.push(performance.now());
        if (i === count) {
          if (kind === 'pan') fire('pointerup', params.x + params.dx * count, params.y + params.dy * count);
          done(stamps.slice(1).map((t, j) => t - stamps[j]));
          return;
        }
        if (kind === 'wheel') {
          // Aimed at the hub anew each step: a wheel event's position is
          // whole pixels, and from the whole of a large map a pixel's error
          // grows with every step into thousands.
          const at = params.track ? window.nolvaViewer.locate(params.track.schema, params.track.name) : params;
          svg.dispatchEvent(new WheelEvent('wheel', {
            deltaY: params.delta, deltaMode: 0, clientX: at.x, clientY: at.y, bubbles: true, cancelable: true,
          }));
        } else {
          if (i === 0) fire('pointerdown', params.x, params.y);
          fire('pointermove', params.x + params.dx * (i + 1), params.y + params.dy * (i + 1));
        }
        i++;
        requestAnimationFrame(tick);
      }
      requestAnimationFrame(tick);
    });
  });
}

const locateHub = (page) => page.evaluate((hub) => window.nolvaViewer.locate(hub.schema, hub.name), HUB);

// A drag back and forth beside the hub, close up: 40 frames each way.
async function pan(page) {
  const hub = await locateHub(page);
  const start = { x: hub.x + 150, y: hub.y + 60 };
  const there = await page.evaluate((p) => window.__drive('pan', 40, { ...p, dx: -12, dy: -4 }), start);
  const back = await page.evaluate((p) => window.__drive('pan', 40, { ...p, dx: 12, dy: 4 }), { x: start.x - 480, y: start.y - 160 });
  return there.concat(back);
}

async function measureSize(context, tables, work) {
  const file = join(work, `map-${tables}.html`);
  execFileSync(join(build, 'tests/browser/nolva_test_map'), ['--tables', String(tables), '--hubs', '-o', file]);
  const r = { page: statSync(file).size, open: [], wheel: [], pan: [], panSelected: [], deepLink: [], select: [], selectFrame: [], hubKeys: 0 };
  for (let run = 0; run < runs; run++) {
    const { page, faults } = await openPage(context, file);
    if (faults.length) throw new Error(faults.join('\n'));
    r.open.push((await page.evaluate(() => window.nolvaViewer.timings)).firstFrame);
    await instrument(page);
    await settle(page);

    // From the whole map to a close-up of the hub, the hub under the pointer.
    // A wheel step of 100 scales by e^0.15; enough of them to reach twice
    // the natural size, where column names can be read.
    const hub = await locateHub(page);
    const k0 = await page.evaluate(() => window.nolvaViewer.view.k);
    const steps = Math.max(1, Math.ceil(Math.log(CLOSE_UP / k0) / 0.15));
    r.wheel.push(...await page.evaluate(([p, n, track]) => window.__drive('wheel', n, { ...p, delta: -100, track }), [hub, steps, HUB]));
    await settle(page);
    r.pan.push(...await pan(page));
    await settle(page);

    // A click on the hub selects it.
    const at = await locateHub(page);
    await page.evaluate(() => { window.__events = []; window.__frames = []; });
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => window.__frames.length > 0, null, { timeout: 60000, polling: 50 });
    let presented = 16; // the browser reports no event below 16 ms
    try {
      await page.waitForFunction(() => window.__events.some((e) => e.name === 'click'), null, { timeout: 3000, polling: 50 });
      presented = await page.evaluate(() => Math.max(...window.__events.filter((e) => e.name === 'click').map((e) => e.duration)));
    } catch {
      // below the reporting threshold
    }
    r.select.push(presented);
    r.selectFrame.push(await page.evaluate(() => window.__frames[0]));
    const selected = await page.evaluate(() => window.nolvaViewer.selection);
    if (!selected || selected.name !== HUB.name) throw new Error(`the click on the hub selected ${JSON.stringify(selected)}`);
    await settle(page);
    r.panSelected.push(...await pan(page));
    // The panel's count: close up, most of a hub's keys are drawn as bands.
    r.hubKeys = await page.evaluate(() => {
      const heading = [...document.querySelectorAll('#nv-panel h3')].find((el) => el.textContent.startsWith('Referenced by'));
      return heading ? Number(/\((\d+)\)/.exec(heading.textContent)[1]) : 0;
    });
    await page.close();

    const linked = await openPage(context, file, HUB.link);
    if (linked.faults.length) throw new Error(linked.faults.join('\n'));
    r.deepLink.push((await linked.page.evaluate(() => window.nolvaViewer.timings)).firstFrame);
    await linked.page.close();
  }
  return r;
}

const work = mkdtempSync(join(tmpdir(), 'nolva-measure-'));
const { context, close } = await launch();
const all = {};
try {
  for (const tables of sizes) {
    all[tables] = await measureSize(context, tables, work);
    process.stderr.write(`measured ${tables} tables\n`);
  }
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}

const rows = [
  ['Page', (r) => mb(r.page)],
  ['Keys referencing the hub', (r) => String(r.hubKeys)],
  ['Open (first map frame), median', (r) => fmt(median(r.open))],
  ['Wheel zoom to the hub: slowest / p95 frame', (r) => `${fmt(Math.max(...r.wheel))} / ${fmt(quantile(r.wheel, 0.95))}`],
  ['Pan close up beside the hub: p50 / p95 frame', (r) => `${fmt(median(r.pan))} / ${fmt(quantile(r.pan, 0.95))}`],
  ['Same, hub selected: p50 / p95 frame', (r) => `${fmt(median(r.panSelected))} / ${fmt(quantile(r.panSelected, 0.95))}`],
  ['Deep link to the hub (first map frame), median', (r) => fmt(median(r.deepLink))],
  ['Select the hub: presented / main thread, median', (r) => `${fmt(median(r.select))} / ${fmt(median(r.selectFrame))}`],
];
console.log(`viewer, ${runs} page load(s) per size, headless Chromium (${process.arch})\n`);
console.log(`| | ${sizes.map((n) => n.toLocaleString('en')).join(' | ')} |`);
console.log(`|---|${sizes.map(() => '---').join('|')}|`);
for (const [label, cell] of rows) console.log(`| ${label} | ${sizes.map((n) => cell(all[n])).join(' | ')} |`);
if (process.argv.includes('--json')) console.log(JSON.stringify(all));
