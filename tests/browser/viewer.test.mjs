// End-to-end tests of the map viewer in headless Chromium, on the example
// shop database drawn by `nolva map`, on a map with hostile names and on a
// larger synthetic map. Expectations come from the map's own SVG text, read
// here independently of the viewer.
//
//   NOLVA_BUILD_DIR=build/release node --test tests/browser/
//
// Screenshots go to $NOLVA_BROWSER_ARTIFACTS (default: <build>/browser-artifacts).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.env.NOLVA_BUILD_DIR ?? join(here, '../../build/release'));
const artifacts = resolve(process.env.NOLVA_BROWSER_ARTIFACTS ?? join(build, 'browser-artifacts'));
const nolva = join(build, 'tools/nolva');
const testMap = join(build, 'tests/browser/nolva_test_map');
const examples = join(build, 'examples');

const files = {
  svg: join(artifacts, 'shop.svg'),
  html: join(artifacts, 'shop.html'),
  viewed: join(artifacts, 'shop-view.html'),
  edited: join(artifacts, 'shop-edited.html'),
  bare: join(artifacts, 'shop-bare.html'),
  hostile: join(artifacts, 'hostile.html'),
  selfRef: join(artifacts, 'shop-self.html'),
  listOnly: join(artifacts, 'hostile-list-only.html'),
  hubs: join(artifacts, 'hubs.html'),
  hubsBig: join(artifacts, 'hubs-big.html'),
  hubsSvg: join(artifacts, 'hubs.svg'),
  hubsBare: join(artifacts, 'hubs-no-rings.html'),
  large: join(artifacts, 'large.html'),
};

let browser;
let shop; // what the example map's SVG says, parsed here

// ------------------------------------------------------------ the map text

const ENTITIES = { lt: '<', gt: '>', quot: '"', apos: "'", amp: '&' };
function unescapeXml(text) {
  return text.replace(/&(lt|gt|quot|apos|amp);/g, (_, name) => ENTITIES[name]);
}

function attributes(tag) {
  const found = {};
  for (const m of tag.matchAll(/([\w-]+)="([^"]*)"/g)) found[m[1]] = unescapeXml(m[2]);
  return found;
}

// The start tags of one kind of group ('>' may stand inside values, as in
// data-fk-columns="a->b").
function groupsOf(svg, className) {
  const tag = new RegExp(`<g class="${className}"(?:\\s+[\\w-]+="[^"]*")*\\s*>`, 'g');
  return [...svg.matchAll(tag)].map((m) => attributes(m[0]));
}

function parseMap(svg) {
  return {
    tables: groupsOf(svg, 'system-node-wrap'),
    keys: groupsOf(svg, 'system-edge-wrap'),
    schemas: groupsOf(svg, 'system-schema-wrap'),
  };
}

// ----------------------------------------------------------------- helpers

function run(program, args) {
  execFileSync(program, args, { stdio: ['ignore', 'ignore', 'inherit'] });
}

async function open(file, hash = '') {
  return openPage(browser.context, file, hash);
}

async function settle(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

const state = (page) => page.evaluate(() => ({
  view: window.nolvaViewer.view,
  selection: window.nolvaViewer.selection,
  counts: window.nolvaViewer.counts,
  detail: window.nolvaViewer.detail,
  hash: location.hash,
}));

// The far view's colour at a point of the window, as "r,g,b". Copied out
// first: reading the canvas itself again and again makes the browser warn.
const farPixel = (page, at) => page.evaluate((at) => {
  const c = document.getElementById('nv-far');
  const ratio = c.width / c.getBoundingClientRect().width;
  const probe = document.createElement('canvas');
  probe.width = 1;
  probe.height = 1;
  const pc = probe.getContext('2d', { willReadFrequently: true });
  pc.drawImage(c, Math.round(at.x * ratio), Math.round(at.y * ratio), 1, 1, 0, 0, 1, 1);
  return [...pc.getImageData(0, 0, 1, 1).data.slice(0, 3)].join();
}, at);

// The canvas point at a screen point, under the current view.
function toCanvas(view, x, y) { return { x: (x - view.tx) / view.k, y: (y - view.ty) / view.k }; }

async function searchAndPick(page, text) {
  await page.keyboard.press('/');
  await page.keyboard.type(text);
  const first = await page.locator('#nv-results li').first().textContent();
  await page.keyboard.press('Enter');
  await settle(page);
  return first;
}

async function panelText(page, selector) {
  return page.locator('#nv-panel ' + selector).allTextContents();
}

// ------------------------------------------------------------------- setup

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  const source = [join(examples, 'shop.db'), '--attach', join(examples, 'billing.db'),
    '--attach', join(examples, 'inventory.db'), '--attach', join(examples, 'analytics.db'), '--infer-fks', '-q'];
  run(nolva, ['map', ...source, '-o', files.svg]);
  run(nolva, ['map', ...source, '--html', '-o', files.html]);
  run(nolva, ['view', files.svg, '-o', files.viewed]);
  run(nolva, ['map', ...source, '--no-data-attributes', '--no-titles', '--no-schema-rings', '--html', '-o', files.bare]);
  // A map that passed through another tool and picked up a comment: the
  // page carries it whole rather than cut into drawing and orbits.
  const svg = readFileSync(files.svg, 'utf8');
  const edited = join(artifacts, 'shop-edited.svg');
  writeFileSync(edited, svg.replace('</desc>\n', '</desc>\n  <!-- checked by hand -->\n'));
  run(nolva, ['view', edited, '-o', files.edited]);
  // A table referencing itself, its key drawn as a curve.
  const selfRef = join(artifacts, 'shop-self.svg');
  const orders = attributes(svg.match(/<g class="system-node-wrap" data-table="orders" data-schema="main"[^>]*>\s*<circle[^>]*>/)[0].replace(/^.*<circle/s, '<circle'));
  const [cx, cy, r] = [Number(orders.cx), Number(orders.cy), Number(orders.r)];
  writeFileSync(selfRef, svg.replace('<g id="fk_edges">\n', '<g id="fk_edges">\n' +
    '    <g class="system-edge-wrap" data-fk-from="main.orders" data-fk-to="main.orders" data-fk-columns="parent_id->id"' +
    ' data-fk-type="declared" data-relationship-kind="direct">\n' +
    `      <path class="call" d="M ${cx} ${cy - r} C ${cx + 3 * r} ${cy - 3 * r} ${cx + 3 * r} ${cy + 3 * r} ${cx} ${cy + r}"/>\n` +
    '    </g>\n'));
  run(nolva, ['view', selfRef, '-o', files.selfRef]);
  run(testMap, ['--hostile', '-o', files.hostile]);
  // The hostile map without its column groups, as --no-columns draws it:
  // only the compact column list names the columns.
  const hostileSvg = join(artifacts, 'hostile.svg');
  run(testMap, ['--hostile', '--svg', '-o', hostileSvg]);
  const listOnly = join(artifacts, 'hostile-list-only.svg');
  writeFileSync(listOnly, readFileSync(hostileSvg, 'utf8').replace(/\n    <g class="system-column-wrap"[\s\S]*?\n    <\/g>/g, ''));
  run(nolva, ['view', listOnly, '-o', files.listOnly]);
  run(testMap, ['--tables', '800', '-o', files.large]);
  run(testMap, ['--tables', '400', '--hubs', '-o', files.hubs]);
  run(testMap, ['--tables', '1500', '--hubs', '-o', files.hubsBig]);
  // The same map as SVG, and without its schema rings (the schemas then
  // exist only as the tables' names).
  run(testMap, ['--tables', '400', '--hubs', '--svg', '-o', files.hubsSvg]);
  const noRings = join(artifacts, 'hubs-no-rings.svg');
  writeFileSync(noRings, readFileSync(files.hubsSvg, 'utf8').replace(/\n    <g class="system-schema-wrap"[\s\S]*?\n    <\/g>/g, ''));
  run(nolva, ['view', noRings, '-o', files.hubsBare]);
  shop = parseMap(svg);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
});

// ------------------------------------------------------------------- tests

test('the example map opens fitted to the window, offline and without errors, in every embedding', async () => {
  // The status line counts relations by kind, as the map's tables say.
  const words = { table: 'table', view: 'view', materialized_view: 'materialized view', foreign_table: 'foreign table' };
  const kinds = new Map();
  for (const t of shop.tables) kinds.set(words[t['data-table-type']], (kinds.get(words[t['data-table-type']]) ?? 0) + 1);
  assert.ok(kinds.size > 1, 'the example has views or foreign tables');
  const relations = `${shop.tables.length} relations: ` +
    [...kinds].map(([word, n]) => `${n} ${word}${n === 1 ? '' : 's'}`).join(', ');
  for (const file of [files.html, files.viewed, files.edited]) {
    const { page, faults } = await open(file);
    const s = await state(page);
    assert.deepEqual(faults, [], file);
    assert.deepEqual(s.counts, {
      tables: shop.tables.length,
      edges: shop.keys.length,
      schemas: shop.schemas.length,
    }, file);
    assert.ok(s.view.fitted);
    const box = await page.locator('#nv-viewport .bg').boundingBox();
    assert.ok(box.width <= 1280 && box.height <= 800 && (box.width > 1200 || box.height > 750), JSON.stringify(box));
    assert.ok((await page.locator('#nv-counts').textContent()).startsWith(relations), relations);
    if (file === files.html) await page.screenshot({ path: join(artifacts, 'example.png') });
    await page.close();
  }
});

test('a search lands on the table, centred, zoomed in and highlighted', async () => {
  const { page, faults } = await open(files.html);
  const first = await searchAndPick(page, 'order_ite');
  assert.match(first, /^main\.order_items/);
  const s = await state(page);
  assert.deepEqual(s.selection, { type: 'table', schema: 'main', name: 'order_items', column: null });
  assert.ok(s.view.k > 0.5, 'zoomed in');
  const at = await page.evaluate(() => window.nolvaViewer.locate('main', 'order_items'));
  const panel = await page.locator('#nv-panel').boundingBox();
  assert.ok(Math.abs(at.x - panel.x / 2) < 30 && Math.abs(at.y - 400) < 2, JSON.stringify(at));
  assert.equal(await page.locator('#nv-overlay g.system-node-wrap[data-table="order_items"]').count(), 1);
  assert.equal(await page.locator('#nv-overlay .nv-halo:not(.nv-halo-neighbour)').count(), 1);

  // A column is found by its qualified name and marked in the panel.
  await searchAndPick(page, 'orders.shipping_addr');
  assert.deepEqual((await state(page)).selection,
    { type: 'table', schema: 'main', name: 'orders', column: 'shipping_address_id' });
  assert.deepEqual(await panelText(page, '.nv-columns tr.nv-hit td:first-child'), ['shipping_address_id']);
  assert.deepEqual(faults, []);
});

test('a selected table shows its keys, neighbours and details; a key in the panel selects the other table', async () => {
  const { page, faults } = await open(files.html);
  const at = await page.evaluate(() => window.nolvaViewer.locate('main', 'orders'));
  await page.mouse.click(at.x, at.y);
  await settle(page);
  assert.deepEqual((await state(page)).selection, { type: 'table', schema: 'main', name: 'orders', column: null });

  const outgoing = shop.keys.filter((k) => k['data-fk-from'] === 'main.orders');
  const incoming = shop.keys.filter((k) => k['data-fk-to'] === 'main.orders');
  assert.ok(outgoing.length >= 2 && incoming.length >= 2);
  const drawn = await page.evaluate(() => ({
    out: [...document.querySelectorAll('#nv-overlay .system-edge-wrap.nv-out')].map((e) => e.dataset.fkTo),
    in: [...document.querySelectorAll('#nv-overlay .system-edge-wrap.nv-in')].map((e) => e.dataset.fkFrom),
    tables: [...document.querySelectorAll('#nv-overlay g.system-node-wrap')].map((e) => `${e.dataset.schema}.${e.dataset.table}`),
    veil: getComputedStyle(document.getElementById('nv-veil')).display,
  }));
  assert.deepEqual(drawn.out.sort(), outgoing.map((k) => k['data-fk-to']).sort());
  assert.deepEqual(drawn.in.sort(), incoming.map((k) => k['data-fk-from']).sort());
  const neighbours = new Set([...outgoing.map((k) => k['data-fk-to']), ...incoming.map((k) => k['data-fk-from']), 'main.orders']);
  assert.deepEqual(drawn.tables.sort(), [...neighbours].sort());
  assert.notEqual(drawn.veil, 'none');

  const table = shop.tables.find((t) => t['data-schema'] === 'main' && t['data-table'] === 'orders');
  assert.equal(await page.locator('#nv-panel h2').textContent(), 'orders');
  assert.equal(await page.locator('#nv-panel .nv-kicker').textContent(), 'main \u00b7 table');
  const facts = Object.fromEntries((await panelText(page, '.nv-facts dt')).map((name, i, names) => [name, null]));
  const values = await panelText(page, '.nv-facts dd');
  Object.keys(facts).forEach((name, i) => { facts[name] = values[i].replace(/\u2009/g, ''); });
  assert.equal(facts.Rows, '~' + table['data-row-estimate']);
  assert.match(facts.Size, /^\d+(\.\d+)? (B|KB|MB|GB)$/);
  assert.equal(facts.Columns, table['data-column-count']);
  const columns = table['data-columns-detail'].split('||').map((c) => c.split('::'));
  assert.deepEqual(await panelText(page, '.nv-columns td:first-child'), columns.map((c) => c[0]));
  assert.deepEqual(await panelText(page, '.nv-columns td.nv-type'), columns.map((c) => c[1]));
  assert.deepEqual(await panelText(page, '.nv-columns tr:first-child .nv-badge'), ['PK']);

  const links = (await panelText(page, '.nv-outgoing li')).join('\n');
  for (const key of outgoing) {
    assert.ok(links.includes(key['data-fk-to']), links);
    assert.ok(links.includes(key['data-fk-columns'].replace('->', ' \u2192 ')), links);
    if (key['data-on-delete']) assert.ok(links.includes('ON DELETE ' + key['data-on-delete']), links);
  }
  assert.match((await panelText(page, '.nv-incoming li')).join('\n'), /inferred/);
  await page.screenshot({ path: join(artifacts, 'selection.png') });

  // Follow the key to customers, then clear with Escape.
  await page.locator('#nv-panel .nv-outgoing a', { hasText: 'main.customers' }).click();
  await settle(page);
  assert.equal((await state(page)).selection.name, 'customers');
  assert.equal(await page.locator('#nv-panel h2').textContent(), 'customers');
  assert.ok(await page.locator('#nv-overlay .system-edge-wrap.nv-in[data-fk-from="main.orders"]').count() >= 1);
  await page.waitForFunction(() => location.hash.startsWith('#table=main/customers'));
  await page.keyboard.press('Escape');
  await settle(page);
  assert.equal((await state(page)).selection, null);
  assert.ok(await page.locator('#nv-panel').isHidden());
  assert.equal(await page.locator('#nv-overlay .system-edge-wrap, #nv-overlay .system-node-wrap').count(), 0);
  assert.deepEqual(faults, []);
});

test('a schema toggle hides its tables and keys; a click on a ring selects the schema', async () => {
  const { page, faults } = await open(files.html);
  const visible = () => page.evaluate(() => {
    // Drawn at all (an SVG element under a hidden group has no box).
    const shown = (el) => { const box = el.getBoundingClientRect(); return box.width > 0 || box.height > 0; };
    return {
      tables: [...document.querySelectorAll('#table_nodes g.system-node-wrap')].filter(shown).map((e) => e.dataset.schema),
      // Names of the shown tables, by schema (a name overlapping a more
      // important one is left out).
      labels: [...document.querySelectorAll('#table_nodes text.hash')].filter(shown)
        .map((e) => e.parentNode.querySelector('g.system-node-wrap').dataset.schema),
      keys: [...document.querySelectorAll('#fk_edges > g')].filter(shown).map((e) => [e.dataset.fkFrom, e.dataset.fkTo]),
    };
  });
  const billing = (id) => id.startsWith('billing.');
  await page.locator('#nv-schemas input[aria-label="Show schema billing"]').uncheck();
  await settle(page);
  let seen = await visible();
  assert.equal(seen.tables.length, shop.tables.filter((t) => t['data-schema'] !== 'billing').length);
  assert.ok(!seen.tables.includes('billing'));
  assert.ok(!seen.labels.includes('billing') && seen.labels.length >= seen.tables.length - 3, JSON.stringify(seen.labels));
  assert.deepEqual(seen.keys.length, shop.keys.filter((k) => !billing(k['data-fk-from']) && !billing(k['data-fk-to'])).length);
  assert.ok(seen.keys.every(([from, to]) => !billing(from) && !billing(to)));
  await page.waitForFunction(() => location.hash.includes('hide=billing'));

  await page.locator('#nv-schemas input[aria-label="Show schema billing"]').check();
  await settle(page);
  seen = await visible();
  assert.equal(seen.tables.length, shop.tables.length);
  assert.equal(seen.keys.length, shop.keys.length);

  // Just outside the left of the inventory ring.
  const ring = await page.evaluate(() => {
    const c = document.querySelector('.system-schema-wrap[data-schema="inventory"] .macro-ring');
    const v = window.nolvaViewer.view;
    return { x: (Number(c.getAttribute('cx')) - Number(c.getAttribute('r'))) * v.k + v.tx - 3, y: Number(c.getAttribute('cy')) * v.k + v.ty };
  });
  await page.mouse.click(ring.x, ring.y);
  await settle(page);
  assert.deepEqual((await state(page)).selection, { type: 'schema', schema: 'inventory' });
  assert.equal(await page.locator('#nv-panel h2').textContent(), 'inventory');
  const members = shop.tables.filter((t) => t['data-schema'] === 'inventory').map((t) => t['data-table']);
  assert.deepEqual(await panelText(page, '.nv-links a'), members);
  assert.deepEqual(faults, []);
});

test('a deep link reopens the same selection, view and hidden schemas', async () => {
  const { page, faults } = await open(files.html);
  await searchAndPick(page, 'invoices');
  await page.keyboard.press('+');
  await page.locator('#nv-schemas input[aria-label="Show schema analytics"]').uncheck();
  await page.waitForFunction(() => /^#table=billing\/invoices&view=[^&]+&hide=analytics$/.test(location.hash));
  const before = await state(page);
  const url = page.url();
  await page.close();

  const again = await open(url.replace(/^file:\/\//, '').replace(/#.*/, ''), before.hash);
  const after = await state(again.page);
  assert.deepEqual(after.selection, before.selection);
  assert.ok(Math.abs(after.view.k / before.view.k - 1) < 1e-3);
  const c0 = toCanvas(before.view, 640, 400), c1 = toCanvas(after.view, 640, 400);
  assert.ok(Math.abs(c0.x - c1.x) < 0.5 && Math.abs(c0.y - c1.y) < 0.5);
  assert.ok(await again.page.locator('#nv-schemas input[aria-label="Show schema analytics"]').isChecked() === false);
  assert.equal(await again.page.locator('#nv-panel h2').textContent(), 'invoices');
  assert.deepEqual([...faults, ...again.faults], []);
});

test('keyboard, wheel, pinch and drag move the view around the right point', async () => {
  const { page, faults } = await open(files.html);
  const fitted = (await state(page)).view;

  await page.keyboard.press('+');
  await settle(page);
  let v = (await state(page)).view;
  assert.ok(Math.abs(v.k / fitted.k - 1.4) < 1e-9);
  let a = toCanvas(fitted, 640, 400), b = toCanvas(v, 640, 400);
  assert.ok(Math.abs(a.x - b.x) < 1e-6 && Math.abs(a.y - b.y) < 1e-6, 'zooms about the centre');
  await page.keyboard.press('-');
  await page.keyboard.press('-');
  await settle(page);
  assert.ok(Math.abs((await state(page)).view.k / fitted.k - 1 / 1.4) < 1e-9);
  await page.keyboard.press('0');
  await settle(page);
  assert.deepEqual((await state(page)).view, fitted);

  // The wheel zooms towards the pointer: the point under it stays put.
  await page.mouse.move(500, 300);
  await page.mouse.wheel(0, -240);
  await page.waitForFunction((k) => window.nolvaViewer.view.k > k, fitted.k);
  v = (await state(page)).view;
  a = toCanvas(fitted, 500, 300);
  b = toCanvas(v, 500, 300);
  assert.ok(Math.abs(a.x - b.x) < 1e-6 && Math.abs(a.y - b.y) < 1e-6);

  // Two fingers spread apart zoom about the point between them.
  await page.keyboard.press('0');
  await settle(page);
  const touch = await browser.context.newCDPSession(page);
  await touch.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
  const fingers = (d) => [{ x: 600 - d, y: 400, id: 1 }, { x: 600 + d, y: 400, id: 2 }];
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(50) });
  for (let d = 60; d <= 100; d += 10) await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(d) });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await settle(page);
  v = (await state(page)).view;
  assert.ok(Math.abs(v.k / fitted.k - 2) < 1e-9, `pinch scale ${v.k / fitted.k}`);
  a = toCanvas(fitted, 600, 400);
  b = toCanvas(v, 600, 400);
  assert.ok(Math.abs(a.x - b.x) < 1e-6 && Math.abs(a.y - b.y) < 1e-6);
  await touch.send('Emulation.setTouchEmulationEnabled', { enabled: false });

  // A drag pans without touching the selection.
  await searchAndPick(page, 'carts');
  v = (await state(page)).view;
  await page.mouse.move(700, 60);
  await page.mouse.down();
  await page.mouse.move(750, 110, { steps: 5 });
  await page.mouse.move(800, 160, { steps: 5 });
  await page.mouse.up();
  await settle(page);
  const moved = await state(page);
  assert.ok(Math.abs(moved.view.tx - v.tx - 100) < 1e-6 && Math.abs(moved.view.ty - v.ty - 100) < 1e-6);
  assert.equal(moved.selection.name, 'carts');
  assert.deepEqual(faults, []);
});

test('a map drawn without data attributes, tooltips or rings still finds its tables and keys', async () => {
  const { page, faults } = await open(files.bare);
  const s = await state(page);
  assert.deepEqual(s.counts, { tables: shop.tables.length, edges: shop.keys.length, schemas: shop.schemas.length });
  await searchAndPick(page, 'orders');
  assert.deepEqual((await state(page)).selection, { type: 'table', schema: 'main', name: 'orders', column: null });
  const expected = (side, other) => shop.keys.filter((k) => k[side] === 'main.orders').map((k) => k[other]).sort();
  assert.deepEqual((await panelText(page, '.nv-outgoing a')).sort(), expected('data-fk-from', 'data-fk-to'));
  assert.deepEqual((await panelText(page, '.nv-incoming a')).sort(), expected('data-fk-to', 'data-fk-from'));
  assert.equal(await page.locator('#nv-overlay .system-edge-wrap').count(),
    expected('data-fk-from', 'data-fk-to').length + expected('data-fk-to', 'data-fk-from').length);
  assert.deepEqual(faults, []);
});

test('hostile names stay plain text, and survive the search and a deep link', async () => {
  const { page, faults } = await open(files.hostile);
  const name = '"><img src=x onerror=alert(1)>';
  const first = await searchAndPick(page, '<img');
  assert.ok(first.startsWith('app.' + name), first);
  assert.equal(await page.locator('#nv-panel h2').textContent(), name);
  assert.equal(await page.locator('#nv-panel .nv-comment').textContent(), 'line one\n<i>line two</i>\n</script><!-- & &amp;');
  assert.deepEqual(await panelText(page, '.nv-columns td:first-child'), ['id', 'a||b', 'c::d', '<svg onload=alert(2)>']);
  assert.ok((await panelText(page, '.nv-columns td.nv-type')).includes('</style><script>alert(3)</script>'));
  assert.match((await panelText(page, '.nv-outgoing li')).join(), /ON DELETE CASCADE<script>/);
  assert.equal(await page.locator('img, i, b, #nv-panel script, #nv-panel svg').count(), 0);
  assert.ok((await page.locator('#nv-schemas button').allTextContents()).includes('</script><script>alert("schema")</script>'));

  // The same table name in two schemas, one named with the link's own
  // separators: the link tells them apart.
  await searchAndPick(page, 'a/b&c=d#e f.orders');
  const picked = await state(page);
  assert.deepEqual(picked.selection, { type: 'table', schema: 'a/b&c=d#e f', name: 'orders', column: null });
  await page.waitForFunction(() => location.hash.startsWith('#table=a%2Fb%26c%3Dd%23e%20f/orders&'));
  const again = await open(files.hostile, new URL(page.url()).hash);
  assert.deepEqual((await state(again.page)).selection, picked.selection);
  assert.deepEqual([...faults, ...again.faults], []);
});

test('a large map draws column orbits only close up, and only where it is looked at', async () => {
  const { page, faults } = await open(files.large);
  const count = () => page.evaluate(() => ({
    drawn: document.querySelectorAll('#table_nodes .system-column-wrap').length,
    shown: [...document.querySelectorAll('#table_nodes .system-column-wrap')]
      .filter((e) => { const box = e.getBoundingClientRect(); return box.width > 0 || box.height > 0; }).length,
  }));
  assert.equal((await state(page)).counts.tables, 800);
  assert.equal((await state(page)).detail.columns, false);
  assert.deepEqual(await count(), { drawn: 0, shown: 0 });

  // Columns are found while their orbits are still text.
  await page.keyboard.press('/');
  await page.keyboard.type('field_3');
  assert.ok(await page.locator('#nv-results li .nv-result-meta', { hasText: 'column' }).count() > 10);
  assert.equal((await count()).drawn, 0);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await searchAndPick(page, 'sales.');
  const s = await state(page);
  assert.equal(s.detail.columns, true);
  const name = s.selection.name;
  await page.waitForFunction((n) => document.querySelectorAll(`#nv-overlay .system-column-wrap[data-table="${n}"]`).length > 0,
    name, { timeout: 5000 });
  await settle(page);
  const own = await page.evaluate((n) => ({
    drawn: document.querySelectorAll(`#table_nodes .system-column-wrap[data-table="${n}"]`).length,
    overlay: document.querySelectorAll(`#nv-overlay .system-column-wrap[data-table="${n}"]`).length,
    listed: document.querySelectorAll('#nv-panel .nv-columns tr').length,
  }), name);
  assert.ok(own.drawn >= 3 && own.overlay === own.drawn && own.listed === own.drawn, JSON.stringify(own));
  const close = await count();
  assert.ok(close.shown > own.drawn && close.drawn < 800 * 3, JSON.stringify(close));

  await page.keyboard.press('Escape');
  await page.keyboard.press('0');
  await settle(page);
  assert.equal((await count()).shown, 0);
  assert.deepEqual(faults, []);
});

test('on a large map a search jump shows the found table at once and fills in the rest over the next frames', async () => {
  const { page, faults } = await open(files.large);
  // Per table: whether its wrap and its name label are drawn, and where its
  // centre is on screen.
  const tables = () => page.evaluate(() => {
    const shown = (el) => el !== null && el.isConnected && getComputedStyle(el).display !== 'none';
    const runs = new Map([...document.querySelectorAll('#table_nodes g.system-node-wrap')]
      .map((head) => [head.dataset.table, head.parentNode]));
    return window.nolvaViewer.tables().map((t) => {
      const at = window.nolvaViewer.locate(t.schema, t.name);
      const run = runs.get(t.name) ?? null;
      return {
        name: t.name,
        x: at.x,
        y: at.y,
        head: t.drawn && shown(run.querySelector('g.system-node-wrap')),
        // In the document (its display then only says whether it would
        // overlap a more important name).
        label: t.drawn && run.querySelector('text.hash') !== null,
      };
    });
  });
  const onScreen = (t) => t.x > 0 && t.x < 1280 && t.y > 0 && t.y < 800;
  const farOff = (t) => t.x < -3000 || t.x > 4300 || t.y < -2500 || t.y > 3300;
  // From afar the canvas draws the tables; none of their elements is in the document.
  assert.ok((await tables()).every((t) => !t.head && !t.label), 'from afar: no table elements');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('nv-far')).display), 'block');

  await page.keyboard.press('/');
  await page.keyboard.type('sales.');
  await page.keyboard.press('Enter');
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
  const name = (await state(page)).selection.name;
  const found = (await tables()).find((t) => t.name === name);
  assert.ok(found.head && found.label && onScreen(found), JSON.stringify(found));
  assert.equal(await page.locator(`#nv-overlay g.system-node-wrap[data-table="${name}"]`).count(), 1);
  // Its column orbits follow as soon as their block is unpacked.
  await page.waitForFunction((n) => document.querySelectorAll(`#nv-overlay .system-column-wrap[data-table="${n}"]`).length >= 3,
    name, { timeout: 5000 });

  // Shortly after, every table in the window is drawn with its name, and the
  // tables far outside it have left the drawing.
  let seen;
  for (let tries = 0; tries < 50; tries++) {
    seen = await tables();
    if (seen.filter(onScreen).every((t) => t.head && t.label) && seen.filter(farOff).every((t) => !t.head && !t.label)) break;
    await page.waitForTimeout(100);
  }
  assert.ok(seen.filter(onScreen).length > 3, 'a close-up with neighbours');
  assert.deepEqual(seen.filter(onScreen).filter((t) => !t.head || !t.label).map((t) => t.name), []);
  assert.ok(seen.filter(farOff).length > 400);
  assert.deepEqual(seen.filter(farOff).filter((t) => t.head || t.label).map((t) => t.name), []);
  assert.deepEqual(faults, []);
});

test('close up, inferred keys lose their dashes but keep a look of their own; no key draws as a layer', async () => {
  const { page, faults } = await open(files.html);
  // Per kind of key, in the map and in the selection's overlay: dash pattern,
  // colour, element opacity.
  const looks = () => page.evaluate(() => {
    const look = (el) => {
      const s = getComputedStyle(el);
      return { dash: s.strokeDasharray, stroke: s.stroke, opacity: s.opacity };
    };
    const pick = (selector) => { const el = document.querySelector(selector); return el && look(el); };
    return {
      inferred: pick('#fk_edges g[data-fk-type="inferred"] > :is(line, path)'),
      declared: pick('#fk_edges g[data-fk-type="declared"] > :is(line, path)'),
      overlay: pick('#nv-overlay g[data-fk-type="inferred"] > :is(line, path)'),
      dashes: window.nolvaViewer.detail.dashes,
    };
  });
  const far = await looks();
  assert.equal(far.dashes, true);
  assert.notEqual(far.inferred.dash, 'none', 'the whole map: inferred keys dashed');
  assert.equal(far.declared.dash, 'none');

  // Select a table with an inferred key and zoom in on it.
  const inferred = shop.keys.find((k) => k['data-fk-type'] === 'inferred');
  const [schema, name] = inferred['data-fk-from'].split('.');
  await page.goto(`file://${files.html}#table=${encodeURIComponent(schema)}/${encodeURIComponent(name)}`);
  await page.waitForFunction(() => window.nolvaViewer && window.nolvaViewer.ready);
  for (let i = 0; i < 6; i++) await page.keyboard.press('+');
  await settle(page);
  await settle(page);
  const close = await looks();
  assert.equal(close.dashes, false);
  for (const kind of ['inferred', 'declared', 'overlay']) {
    assert.equal(close[kind].dash, 'none', kind);
    assert.equal(close[kind].opacity, '1', kind);
  }
  assert.notEqual(close.inferred.stroke, close.declared.stroke, 'inferred keys keep a colour of their own');
  assert.deepEqual(faults, []);
});

test('a large map seen from afar is drawn on a canvas, picks tables by position, and hands over to the map close up', async () => {
  const { page, faults } = await open(files.large);
  const look = () => page.evaluate(() => ({
    canvas: getComputedStyle(document.getElementById('nv-far')).display,
    tables: getComputedStyle(document.getElementById('table_nodes')).display,
    keys: getComputedStyle(document.getElementById('fk_edges')).display,
  }));
  assert.deepEqual(await look(), { canvas: 'block', tables: 'none', keys: 'none' });

  // Each table is painted where it stands (its schema's colour, not paper).
  const tables = await page.evaluate(() => window.nolvaViewer.tables().slice(0, 40));
  const { painted, paper } = await page.evaluate((list) => {
    const c = document.getElementById('nv-far');
    const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; // read once
    const ratio = c.width / c.getBoundingClientRect().width;
    const colour = (x, y) => { const i = (Math.round(y) * c.width + Math.round(x)) * 4; return pixels.slice(i, i + 3).join(); };
    return {
      painted: list.map((t) => { const at = window.nolvaViewer.locate(t.schema, t.name); return colour(at.x * ratio, at.y * ratio); }),
      paper: colour(c.width / 2 + 1, 5),
    };
  }, tables);
  assert.ok(painted.filter((p) => p !== paper).length >= 30, JSON.stringify({ paper, painted }));

  // A click on a table's spot selects it; on empty paper, nothing.
  const target = tables[7];
  const at = await page.evaluate((t) => window.nolvaViewer.locate(t.schema, t.name), target);
  await page.mouse.click(at.x, at.y);
  await settle(page);
  assert.deepEqual((await state(page)).selection, { type: 'table', schema: target.schema, name: target.name, column: null });
  await page.keyboard.press('Escape');

  // A hidden schema's tables leave the canvas.
  const pixelAt = async (t) => farPixel(page, await page.evaluate((t) => window.nolvaViewer.locate(t.schema, t.name), t));
  const before = await pixelAt(target);
  await page.locator(`#nv-schemas input[aria-label="Show schema ${target.schema}"]`).uncheck();
  await settle(page);
  assert.notEqual(await pixelAt(target), before);
  await page.locator(`#nv-schemas input[aria-label="Show schema ${target.schema}"]`).check();
  await settle(page);
  assert.equal(await pixelAt(target), before);

  // Close up the map's own elements take over.
  for (let i = 0; i < 14; i++) await page.keyboard.press('+');
  await settle(page);
  assert.deepEqual(await look(), { canvas: 'none', tables: 'inline', keys: 'inline' });
  await page.keyboard.press('0');
  await settle(page);
  assert.equal((await look()).canvas, 'block');
  assert.deepEqual(faults, []);
});

test('from afar, the keys between two schemas are one band per pair, counted each way; close up they are lines again', async () => {
  const map = parseMap(readFileSync(files.hubsSvg, 'utf8'));
  const schemaOf = (qualified) => qualified.slice(0, qualified.indexOf('.'));
  // From the map's text: keys per direction between two schemas, and the
  // keys within one schema (drawn as lines), leaving out hidden schemas.
  const expected = (hidden = []) => {
    const ways = new Map();
    let lines = 0;
    for (const k of map.keys) {
      const from = schemaOf(k['data-fk-from']), to = schemaOf(k['data-fk-to']);
      if (hidden.includes(from) || hidden.includes(to) || k['data-fk-from'] === k['data-fk-to']) continue;
      if (from === to) lines++;
      else ways.set(`${from} → ${to}`, (ways.get(`${from} → ${to}`) ?? 0) + 1);
    }
    return { ways: [...ways].sort(), lines };
  };
  const { page, faults } = await open(files.hubs);
  const seen = () => page.evaluate(() => {
    const bands = [...document.querySelectorAll('#nv-bands g.nv-band')];
    return {
      far: window.nolvaViewer.far,
      layer: getComputedStyle(document.getElementById('nv-bands')).display,
      bands: bands.map((g) => ({
        a: g.dataset.schemaA, b: g.dataset.schemaB, ab: Number(g.dataset.keysAb), ba: Number(g.dataset.keysBa),
        label: g.querySelector('text').textContent, title: g.querySelector('title').textContent,
        shown: getComputedStyle(g).display !== 'none',
      })),
    };
  });
  const ways = (bands) => bands.flatMap((b) => [[`${b.a} → ${b.b}`, b.ab], [`${b.b} → ${b.a}`, b.ba]])
    .filter(([, n]) => n > 0).sort();
  const check = (got, hidden, what) => {
    const want = expected(hidden);
    assert.ok(got.far.on, what);
    assert.deepEqual(ways(got.bands), want.ways, what);
    assert.equal(got.far.bands, got.bands.length, what);
    assert.equal(got.far.lines, want.lines, `${what}: only the keys within a schema are lines`);
    const pairs = got.bands.map((b) => [b.a, b.b].sort().join());
    assert.equal(new Set(pairs).size, pairs.length, `${what}: one band per pair`);
    for (const b of got.bands) {
      const n = b.ab + b.ba;
      assert.equal(b.label, n === 1 ? '1 key' : `${n} keys`, what);
      assert.ok(b.title.startsWith(`${b.label} between ${b.a} and ${b.b}`), b.title);
      for (const [from, to, count] of [[b.a, b.b, b.ab], [b.b, b.a, b.ba]]) {
        assert.equal(b.title.includes(`${from} → ${to}: ${count}`), count > 0, b.title);
      }
    }
  };

  const all = await seen();
  check(all, [], 'the whole map');
  assert.equal(all.layer, 'inline');
  assert.ok(all.bands.length > 20 && all.bands.filter((b) => b.shown).length > 10, 'labelled, where they do not collide');
  assert.ok(all.bands.some((b) => b.ab > 0 && b.ba > 0), 'a band holding both directions');
  // The most connected tables are named from afar, the two hubs first.
  assert.deepEqual(all.far.names.slice(0, 2), ['sales.users', 'billing.tenants']);
  assert.ok(all.far.names.length > 5 && all.far.names.length <= 60, JSON.stringify(all.far.names));

  // The canvas draws the band beneath its label: hiding the schema at one
  // end changes the colour there.
  const largest = all.bands[0];
  const label = await page.evaluate((pair) => {
    const box = [...document.querySelectorAll('#nv-bands g.nv-band')]
      .find((el) => el.dataset.schemaA === pair[0] && el.dataset.schemaB === pair[1]).getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, [largest.a, largest.b]);
  const pixelUnder = () => farPixel(page, label);
  assert.ok(largest.shown);
  const withBand = await pixelUnder();

  // A hidden schema leaves its bands; shown again, they are back.
  const toggle = page.locator(`#nv-schemas input[aria-label="Show schema ${largest.a}"]`);
  await toggle.uncheck();
  await settle(page);
  const hidden = await seen();
  check(hidden, [largest.a], `${largest.a} hidden`);
  assert.ok(hidden.bands.every((b) => b.a !== largest.a && b.b !== largest.a));
  assert.notEqual(await pixelUnder(), withBand, 'the band left the canvas');
  await toggle.check();
  await settle(page);
  check(await seen(), [], 'shown again');
  assert.equal(await pixelUnder(), withBand);

  // Close up the map's own key elements take over, those between schemas
  // included, and the bands' labels go.
  while ((await seen()).far.on) await page.keyboard.press('+');
  await page.keyboard.press('+');
  await settle(page);
  const close = await page.evaluate(() => ({
    layer: getComputedStyle(document.getElementById('nv-bands')).display,
    between: [...document.querySelectorAll('#fk_edges g.system-edge-wrap')]
      .filter((g) => g.dataset.fkFrom.split('.')[0] !== g.dataset.fkTo.split('.')[0])
      .filter((g) => getComputedStyle(g.querySelector('line, path')).display !== 'none').length,
  }));
  assert.equal(close.layer, 'none');
  assert.ok(close.between > 0, JSON.stringify(close));
  assert.deepEqual(faults, []);
});

test('a map without schema rings, a small one and one schema alone draw no bands', async () => {
  const { page, faults } = await open(files.hubsBare);
  const map = parseMap(readFileSync(files.hubsSvg, 'utf8'));
  // What the far view draws of keys (the tables it names are checked elsewhere).
  const keysOf = (far) => ({ on: far.on, lines: far.lines, bands: far.bands });
  const look = () => page.evaluate(() => ({
    far: window.nolvaViewer.far,
    bands: document.querySelectorAll('#nv-bands g').length,
    legend: getComputedStyle(document.querySelector('dd.nv-key-band')).display,
  }));
  // Without rings every key is a line of its own, as it always was.
  const seenBare = await look();
  assert.deepEqual({ ...seenBare, far: keysOf(seenBare.far) }, {
    far: { on: true, lines: map.keys.filter((k) => k['data-fk-from'] !== k['data-fk-to']).length, bands: 0 },
    bands: 0,
    legend: 'none',
  });
  assert.deepEqual(faults, []);
  await page.close();

  // With rings, the legend explains the bands; with every schema but one
  // hidden there are none left.
  const hubs = await open(files.hubs);
  assert.equal(await hubs.page.evaluate(() => getComputedStyle(document.querySelector('dd.nv-key-band')).display), 'block');
  const names = await hubs.page.locator('#nv-schemas button').allTextContents();
  for (const name of names.slice(1)) await hubs.page.locator(`#nv-schemas input[aria-label="Show schema ${name}"]`).uncheck();
  await settle(hubs.page);
  const one = await hubs.page.evaluate(() => ({ far: window.nolvaViewer.far, bands: document.querySelectorAll('#nv-bands g').length }));
  assert.deepEqual({ ...one, far: keysOf(one.far) }, {
    far: { on: true, lines: map.keys.filter((k) => k['data-fk-from'].startsWith(names[0] + '.') && k['data-fk-to'].startsWith(names[0] + '.')).length, bands: 0 },
    bands: 0,
  });
  assert.deepEqual(hubs.faults, []);
  await hubs.page.close();

  // A small map has no far view: nothing changes there.
  const small = await open(files.html);
  assert.deepEqual(await small.page.evaluate(() => ({
    far: window.nolvaViewer.far, layer: document.getElementById('nv-bands'),
    legend: getComputedStyle(document.querySelector('dd.nv-key-band')).display,
  })), { far: { on: false, lines: 0, bands: 0, names: [] }, layer: null, legend: 'none' });
  assert.deepEqual(small.faults, []);
});

test('a table referencing itself is listed under both directions, its curved key highlighted', async () => {
  const { page, faults } = await open(files.selfRef);
  assert.equal((await state(page)).counts.edges, shop.keys.length + 1);
  await searchAndPick(page, 'main.orders');
  assert.deepEqual((await state(page)).selection, { type: 'table', schema: 'main', name: 'orders', column: null });
  for (const side of ['.nv-outgoing', '.nv-incoming']) {
    const links = await panelText(page, `${side} a`);
    assert.equal(links.filter((t) => t === 'main.orders').length, 1, side);
  }
  assert.match((await panelText(page, '.nv-outgoing li')).join('\n'), /parent_id → id/);
  assert.equal(await page.locator('#nv-overlay .nv-out > path').count(), 1);
  assert.equal(await page.locator('#nv-overlay .nv-in > path').count(), 1);
  const stroke = await page.locator('#nv-overlay .nv-out > path').evaluate((el) => getComputedStyle(el).strokeWidth);
  assert.equal(stroke, '2.5px');
  assert.deepEqual(faults, []);
});

test('with only the compact column list, names holding its separators show as one column each, marked', async () => {
  const { page, faults } = await open(files.listOnly);
  await searchAndPick(page, '<img');
  const names = await page.locator('#nv-panel .nv-columns td:first-child').evaluateAll((cells) =>
    cells.map((td) => ({ name: td.firstChild.textContent, marked: td.querySelector('.nv-badge-ambiguous') !== null })));
  assert.deepEqual(names, [
    { name: 'id', marked: false },
    { name: 'a||b', marked: true },
    { name: 'c::d', marked: true },
    { name: '<svg onload=alert(2)>', marked: false },
  ]);
  assert.match(await page.locator('#nv-panel .nv-note').textContent(), /entries marked \? may stand for one column or several/);
  // The search finds the whole name, not its pieces.
  await page.keyboard.press('/');
  await page.keyboard.type('a||b');
  assert.ok((await page.locator('#nv-results li').allTextContents()).some((t) => t.includes('.a||b')));
  assert.deepEqual(faults, []);
});

test('a hub lists the tables referencing it grouped by schema, and highlights its neighbours in brief', async () => {
  const { page, faults } = await open(files.hubs, '#table=sales/users');
  const s = await state(page);
  assert.deepEqual(s.selection, { type: 'table', schema: 'sales', name: 'users', column: null });
  const keys = await page.locator('#nv-overlay .nv-in').count();
  assert.ok(keys > 100, `users referenced ${keys} times`);
  assert.ok((await panelText(page, 'h3')).includes(`Referenced by (${keys})`));

  const groups = await page.locator('#nv-panel .nv-incoming .nv-group summary').evaluateAll((list) =>
    list.map((summary) => ({ schema: summary.parentNode.dataset.schemaGroup, count: Number(summary.querySelector('.nv-count').textContent) })));
  assert.ok(groups.length > 1);
  assert.equal(groups.reduce((sum, g) => sum + g.count, 0), keys);
  assert.deepEqual(groups.map((g) => g.count), groups.map((g) => g.count).sort((a, b) => b - a), 'largest group first');
  assert.equal(await page.locator('#nv-panel .nv-incoming a').count(), 0, 'lists are made when opened');

  // Opening a group lists its tables, each in that schema; one selects it.
  const first = groups[0];
  await page.locator('#nv-panel .nv-incoming .nv-group summary').first().click();
  const links = await panelText(page, '.nv-incoming .nv-group[open] a');
  assert.equal(links.length, first.count);
  assert.ok(links.every((text) => text.startsWith(first.schema + '.')), JSON.stringify(links.slice(0, 3)));

  // The neighbours near the view are shown by circle, halo and name only;
  // the hub in full.
  const overlayColumns = await page.locator('#nv-overlay .system-column-wrap').evaluateAll((list) => [...new Set(list.map((e) => e.dataset.table))]);
  assert.deepEqual(overlayColumns, ['users']);
  const labels = await page.locator('#nv-overlay text.hash').count();
  assert.ok(labels > 1);
  assert.equal(await page.locator('#nv-overlay .nv-halo-neighbour').count(), labels - 1);

  await page.locator('#nv-panel .nv-incoming .nv-group[open] a').first().click();
  await settle(page);
  assert.equal((await state(page)).selection.schema, first.schema);
  assert.deepEqual(faults, []);
});

test('close up beside a hub, its keys to far tables are one labelled band per schema; the rest stay lines', async () => {
  const { page, faults } = await open(files.hubsBig, '#table=sales/users');
  const total = await page.evaluate(() => {
    const h3 = [...document.querySelectorAll('#nv-panel h3')].find((el) => el.textContent.startsWith('Referenced by'));
    return Number(/\((\d+)\)/.exec(h3.textContent)[1]);
  });
  assert.ok(total > 400, `users referenced ${total} times`);
  // Close in on the hub with the wheel and let it rest.
  for (let i = 0; i < 12; i++) {
    const hub = await page.evaluate(() => window.nolvaViewer.locate('sales', 'users'));
    await page.mouse.move(hub.x, hub.y);
    await page.mouse.wheel(0, -100);
    await settle(page);
  }
  await page.waitForTimeout(400);
  assert.ok((await state(page)).view.k > 1.5);
  const fans = await page.locator('#nv-fans .nv-fan').evaluateAll((list) => list.map((g) => ({
    label: g.querySelector('text').textContent, title: g.querySelector('title').textContent,
  })));
  assert.ok(fans.length >= 2, JSON.stringify(fans));
  let fanned = 0;
  for (const fan of fans) {
    const m = /^([\d\u2009]+) keys? from (\w+)$/.exec(fan.label);
    assert.ok(m, fan.label);
    const n = Number(m[1].replace(/\u2009/g, ''));
    fanned += n;
    assert.ok(fan.title.endsWith(`${m[2]} \u2192 sales.users: ${m[1]}`), fan.title);
  }
  // Every key to the hub is either in a band or drawn as a line, never both.
  const lines = await page.locator('#fk_edges > g.system-edge-wrap[data-fk-to="sales.users"]:not(.nv-hidden)').count();
  assert.equal(fanned + lines, total);
  assert.ok(lines < total / 4, `${lines} lines of ${total}`);
  // The selection shows the hub's bands highlighted.
  assert.equal(await page.locator('#nv-overlay .nv-fan-selected').count(), fans.length);
  // Hiding a schema takes its band away.
  const gone = /from (\w+)$/.exec(fans[0].label)[1];
  await page.locator(`#nv-schemas input[aria-label="Show schema ${gone}"]`).uncheck();
  await settle(page);
  const after = await page.locator('#nv-fans .nv-fan text').allTextContents();
  assert.ok(!after.some((t) => t.endsWith(' ' + gone)), JSON.stringify(after));
  // From afar there are no fans.
  await page.keyboard.press('0');
  await settle(page);
  await page.waitForTimeout(300);
  assert.equal(await page.locator('#nv-fans .nv-fan').count(), 0);
  assert.deepEqual(faults, []);
});

test('on a large map opened at a path or a focus, columns still packed are filled in once they arrive', async () => {
  const { page, faults } = await open(files.hubsBig, '#table=billing/tenants&path=billing/tenants,sales/users');
  // The key's columns, and the join written from them, as soon as its text
  // is in; never "columns not on the map" for a key that names them.
  await page.waitForFunction(() => {
    const via = document.querySelector('#nv-join-out .nv-via');
    return via && via.textContent.includes('\u2192');
  }, null, { timeout: 10000 });
  const via = await page.locator('#nv-join-out .nv-via').first().textContent();
  assert.match(via, /^\w+\.\w+ \u2192 \w+\.id/);
  assert.match(await page.locator('#nv-join-out .nv-sql').first().textContent(), / ON /);

  // The focus of a table on that path that is no hub: cards of tables, not
  // of schema groups.
  const step = /^(\w+)\./.exec(via)[1];
  const { schema } = (await page.evaluate(() => window.nolvaViewer.tables())).find((t) => t.name === step);
  const focused = await open(files.hubsBig, `#table=${schema}/${step}&focus=1`);
  // An export at once, before the rest of the map is unpacked, waits for it:
  // every table with its columns, every key with its columns.
  await focused.page.keyboard.press('e');
  const [file] = await Promise.all([focused.page.waitForEvent('download'),
    focused.page.locator('#nv-export button', { hasText: 'Tables and keys as JSON' }).click()]);
  const exported = JSON.parse(readFileSync(await file.path(), 'utf8'));
  assert.ok(exported.tables.length > 1 && exported.keys.length > 0);
  assert.deepEqual(exported.tables.filter((t) => !t.columns.length).map((t) => t.name), []);
  assert.deepEqual(exported.keys.filter((k) => k.fromColumn === null || k.toColumn === null), []);
  // Every card of a table lists its columns.
  await focused.page.waitForFunction(() => {
    const cards = [...document.querySelectorAll('#nv-focus-diagram g.nv-fcard')];
    return cards.length > 1 && cards.every((g) => g.querySelectorAll('text.nv-fcol').length > 0);
  }, null, { timeout: 10000 });
  assert.deepEqual([...faults, ...focused.faults], []);
});

test('the search counts its matches, finds words in any order and forgives a typo', async () => {
  const { page, faults } = await open(files.html);
  const results = async (text) => {
    await page.locator('#nv-search').fill(text);
    return {
      names: await page.locator('#nv-results li[data-result] .nv-result-name').allTextContents(),
      total: await page.locator('#nv-results li.nv-total').textContent(),
    };
  };
  const orders = await results('order');
  const expected = shop.tables.filter((t) => t['data-table'].includes('order')).length;
  assert.ok(orders.names.length >= expected);
  assert.match(orders.total, new RegExp(`^${orders.names.length} matches · \\d+ tables?, \\d+ columns?$`));

  const words = await results('order id');
  assert.ok(words.names.length > 0 && words.names.every((n) => /order/.test(n) && /id/.test(n)), JSON.stringify(words.names));

  const typo = await results('ordres');
  assert.equal(typo.names[0], 'main.orders');
  assert.match(typo.total, /spelled differently$/);
  assert.deepEqual(faults, []);
});

test('? lists the shortcuts, Esc closes them; fit leaves room for an open panel', async () => {
  const { page, faults } = await open(files.html);
  const help = page.locator('#nv-help');
  assert.equal(await help.isVisible(), false);
  await page.keyboard.press('?');
  assert.equal(await help.isVisible(), true);
  const keys = (await help.locator('dt').allTextContents()).join(' ');
  for (const key of ['/', '+', '0', 'f', 'Esc', '?']) assert.ok(keys.includes(key), key);
  assert.equal(await page.locator('#nv-controls button[data-action="help"]').getAttribute('aria-expanded'), 'true');
  await page.keyboard.press('Escape');
  assert.equal(await help.isVisible(), false);
  await page.getByRole('button', { name: 'Keyboard shortcuts' }).click();
  assert.equal(await help.isVisible(), true);
  await page.getByRole('button', { name: 'Keyboard shortcuts' }).click();
  assert.equal(await help.isVisible(), false);

  // With a table selected the panel covers the right of the window; 0 fits
  // the map into what is left.
  await searchAndPick(page, 'orders');
  await page.keyboard.press('0');
  await settle(page);
  const map = await page.locator('#nv-viewport .bg').boundingBox();
  const panel = await page.locator('#nv-panel').boundingBox();
  assert.ok(map.x + map.width <= panel.x + 1, JSON.stringify({ map, panel }));
  assert.equal((await state(page)).selection.name, 'orders');
  assert.deepEqual(faults, []);
});

test('Back and Forward move between selections; a moved view does not add an entry', async () => {
  const { page, faults } = await open(files.html);
  const selected = () => page.evaluate(() => window.nolvaViewer.selection && window.nolvaViewer.selection.name);
  const hashFor = (name) => page.waitForFunction((n) => location.hash.startsWith(`#table=main/${n}`), name);
  await searchAndPick(page, 'main.orders');
  await hashFor('orders');
  const length = await page.evaluate(() => history.length);
  await page.keyboard.press('+');
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => /&view=/.test(location.hash));
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => history.length), length, 'the view rewrites its entry');
  await searchAndPick(page, 'main.customers');
  await hashFor('customers');
  assert.equal(await page.evaluate(() => history.length), length + 1);

  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.nolvaViewer.selection && window.nolvaViewer.selection.name === 'orders');
  await page.evaluate(() => history.forward());
  await page.waitForFunction(() => window.nolvaViewer.selection && window.nolvaViewer.selection.name === 'customers');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !location.hash.includes('table='));
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.nolvaViewer.selection && window.nolvaViewer.selection.name === 'customers');
  assert.equal(await selected(), 'customers');
  assert.deepEqual(faults, []);
});

test('a large map shows a minimap with the window and goes where the minimap is clicked', async () => {
  const { page, faults } = await open(files.large);
  const minimap = page.getByRole('img', { name: /Overview of the whole map/ });
  assert.equal(await minimap.isVisible(), true);
  // Zoomed in, the window is a small rectangle; a click elsewhere centres there.
  for (let i = 0; i < 6; i++) await page.keyboard.press('+');
  await settle(page);
  const box = await minimap.boundingBox();
  const before = (await state(page)).view;
  await page.mouse.click(box.x + box.width * 0.2, box.y + box.height * 0.8);
  await settle(page);
  const after = (await state(page)).view;
  assert.equal(after.k, before.k);
  const centre = toCanvas(after, 640, 400);
  const first = toCanvas(before, 640, 400);
  assert.ok(centre.x < first.x && centre.y > first.y, JSON.stringify({ first, centre }));
  // The rectangle is drawn where the window is: its outline colour at the
  // spot that now stands for the window's centre.
  const outline = await minimap.evaluate((c) => {
    const px = c.getContext('2d', { willReadFrequently: true }).getImageData(0, 0, c.width, c.height).data;
    let teal = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i] < 40 && px[i + 1] > 100 && px[i + 2] > 90 && px[i + 2] < 130) teal++;
    return teal;
  });
  assert.ok(outline > 10, `rectangle pixels: ${outline}`);
  assert.deepEqual(faults, []);
});

test('table names never overlap: the more important one is drawn', async () => {
  const { page } = await open(files.large);
  // Close enough for names, around a crowded schema ring.
  const t = await page.evaluate(() => window.nolvaViewer.tables()[40]);
  const at = await page.evaluate((t) => window.nolvaViewer.locate(t.schema, t.name), t);
  const v = (await state(page)).view;
  const c = toCanvas(v, at.x, at.y);
  const { page: near, faults } = await open(files.large, `#view=${c.x},${c.y},0.5`);
  await settle(near);
  await settle(near);
  const labels = () => near.evaluate(() => {
    const all = [...document.querySelectorAll('#table_nodes text.hash')];
    const shown = all.filter((el) => getComputedStyle(el).display !== 'none').map((el) => {
      const r = el.getBoundingClientRect();
      return { name: el.textContent, x0: r.left, y0: r.top, x1: r.right, y1: r.bottom };
    });
    return { all: all.length, shown };
  });
  const { all, shown } = await labels();
  const overlaps = [];
  for (let i = 0; i < shown.length; i++) {
    for (let j = i + 1; j < shown.length; j++) {
      const a = shown[i], b = shown[j];
      if (a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5) overlaps.push([a.name, b.name]);
    }
  }
  assert.deepEqual(overlaps, []);
  assert.ok(shown.length > 10 && shown.length < all, JSON.stringify({ all, shown: shown.length }));

  // A hidden name comes back when its table is selected.
  const hidden = await near.evaluate(() => {
    const el = [...document.querySelectorAll('#table_nodes text.hash')].find((e) => getComputedStyle(e).display === 'none');
    return el.textContent;
  });
  const table = await near.evaluate((n) => window.nolvaViewer.tables().find((t) => t.name === n), hidden);
  await near.goto(`file://${files.large}#table=${encodeURIComponent(table.schema)}/${encodeURIComponent(table.name)}&view=${c.x},${c.y},0.5`);
  await near.waitForFunction((n) => [...document.querySelectorAll('#table_nodes text.hash')]
    .some((e) => e.textContent === n && getComputedStyle(e).display !== 'none'), hidden, { timeout: 5000 });
  assert.deepEqual(faults, []);
});

test('the legend folds away and explains the drawing; dark mode follows the system; print shows map and panel only', async () => {
  const { page, faults } = await open(files.html);
  const toggle = page.getByRole('button', { name: 'Schemas' });
  assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
  assert.match((await page.locator('.nv-key dd').allTextContents()).join(' '), /declared.*inferred.*view/s);
  await toggle.click();
  assert.equal(await page.locator('#nv-schemas').isVisible(), false);
  assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
  await toggle.click();
  assert.equal(await page.locator('#nv-schemas').isVisible(), true);

  const luminance = (selector) => page.locator(selector).evaluate((el) => {
    const [r, g, b] = getComputedStyle(el).backgroundColor.match(/\d+/g).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  });
  await searchAndPick(page, 'main.orders');
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.ok(await luminance('#nv-panel') < 0.3);
  await page.emulateMedia({ colorScheme: 'light' });
  assert.ok(await luminance('#nv-panel') > 0.8);

  await page.emulateMedia({ media: 'print' });
  for (const control of ['#nv-search-box', '#nv-controls', '#nv-status', '#nv-legend']) {
    assert.equal(await page.locator(control).isVisible(), false, control);
  }
  assert.equal(await page.locator('#nv-panel').isVisible(), true);
  assert.equal(await page.locator('#nv-stage svg').isVisible(), true);
  await page.emulateMedia({ media: 'screen' });
  assert.deepEqual(faults, []);
});

test('every control can be reached by keyboard and has an accessible name', async () => {
  const { page, faults } = await open(files.large);
  await page.keyboard.press('/');
  await page.keyboard.type('users');
  await page.keyboard.press('Enter');
  await settle(page);
  await page.keyboard.press('?');
  // The controls on the page, and which of them Tab reaches.
  const controls = await page.evaluate(() => [...document.querySelectorAll('button, input, a[href], summary, select, textarea')]
    .filter((el) => el.getClientRects().length > 0)
    .map((el) => {
      const labelledBy = el.getAttribute('aria-labelledby');
      const name = (el.getAttribute('aria-label') || (labelledBy && document.getElementById(labelledBy)?.textContent) ||
        el.textContent || el.getAttribute('title') || '').trim();
      return { tag: el.localName, id: el.id, name, tabIndex: el.tabIndex, disabled: el.disabled === true };
    }));
  assert.ok(controls.length > 10);
  const unnamed = controls.filter((c) => c.name === '');
  assert.deepEqual(unnamed, []);
  const unreachable = controls.filter((c) => c.tabIndex < 0 && !c.disabled);
  assert.deepEqual(unreachable, []);
  // Tab walks through the controls (a few steps suffice to leave the search).
  const seen = new Set();
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    seen.add(await page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.getAttribute('aria-label') || document.activeElement.localName)));
  }
  assert.ok(seen.size >= 6, JSON.stringify([...seen]));
  assert.deepEqual(faults, []);
});

test('the panel opens the join card from the selected table, which finds the key paths step by step with columns and directions', async () => {
  const { page, faults } = await open(files.html);
  await searchAndPick(page, 'main.order_items');
  // One place to ask: the panel holds a button to the card, not a form of its own.
  assert.equal(await page.locator('#nv-panel form').count(), 0);
  const joinHere = page.locator('#nv-panel').getByRole('button', { name: 'Join to another table…' });
  await joinHere.click();
  assert.equal(await page.locator('#nv-join').isVisible(), true);
  assert.equal(await page.locator('#nv-join-from').inputValue(), 'main.order_items');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'nv-join-to');
  await page.locator('#nv-join-to').fill('main.customers');
  await page.getByRole('button', { name: 'Find paths' }).click();
  const steps = await page.locator('#nv-join-out .nv-join-block').first().locator('li').allInnerTexts();
  assert.deepEqual(steps, [
    'main.order_items references main.orders\norder_items.order_id → orders.id',
    'main.orders references main.customers\norders.customer_id → customers.id',
  ]);

  // The other way round the keys are walked against their direction; the
  // panel of the newly selected table starts the card from there.
  await page.locator('#nv-join-out a', { hasText: 'main.customers' }).first().click();
  await settle(page);
  assert.equal((await page.evaluate(() => window.nolvaViewer.selection)).name, 'customers');
  await joinHere.click();
  assert.equal(await page.locator('#nv-join-from').inputValue(), 'main.customers');
  await page.locator('#nv-join-to').fill('order_items');
  await page.keyboard.press('Enter');
  const back = await page.locator('#nv-join-out .nv-join-block').first().locator('li').allInnerTexts();
  assert.match(back[0], /^main\.customers is referenced by main\.orders\n/);
  await page.locator('#nv-join-to').fill('no_such_table');
  await page.keyboard.press('Enter');
  assert.match(await page.locator('#nv-join-out').textContent(), /No table matches “no_such_table”/);
  // A schema's panel has no table to start from.
  await page.locator('#nv-panel .nv-kicker a').first().click();
  await settle(page);
  assert.equal((await page.evaluate(() => window.nolvaViewer.selection)).type, 'schema');
  assert.equal(await joinHere.count(), 0);
  assert.deepEqual(faults, []);
});
