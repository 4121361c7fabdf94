// The viewer's tools for big schemas, end to end in headless Chromium: the
// focused neighbourhood, key paths, set search, the grouped "Referenced by"
// list, history entries, shortcuts, export, phone, print and dark layouts and
// keyboard access. Expectations come from the map's own SVG text, read here
// independently of the viewer.
//
//   NOLVA_BUILD_DIR=build/release node --test tests/browser/features.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.env.NOLVA_BUILD_DIR ?? join(here, '../../build/release'));
const artifacts = resolve(process.env.NOLVA_BROWSER_ARTIFACTS ?? join(build, 'browser-artifacts'), 'features');
const nolva = join(build, 'tools/nolva');
const testMap = join(build, 'tests/browser/nolva_test_map');
const examples = join(build, 'examples');

const files = {
  shopSvg: join(artifacts, 'shop.svg'),
  shop: join(artifacts, 'shop.html'),
  hubsSvg: join(artifacts, 'hubs.svg'),
  hubs: join(artifacts, 'hubs.html'),
  hostile: join(artifacts, 'hostile.html'),
};

let browser;
let shop; // the example map's tables and keys, read from its SVG text
let hubs; // the same for the map with hub tables

// ------------------------------------------------------------ the map text

const ENTITIES = { lt: '<', gt: '>', quot: '"', apos: "'", amp: '&' };
const unescapeXml = (text) => text.replace(/&(lt|gt|quot|apos|amp);/g, (_, name) => ENTITIES[name]);

function groupsOf(svg, className) {
  const tag = new RegExp(`<g class="${className}"(?:\\s+[\\w-]+="[^"]*")*\\s*>`, 'g');
  return [...svg.matchAll(tag)].map((m) => {
    const found = {};
    for (const a of m[0].matchAll(/([\w-]+)="([^"]*)"/g)) found[a[1]] = unescapeXml(a[2]);
    return found;
  });
}

// Tables by "schema.name", keys as [from, to, columns], and undirected hops.
function readMap(svg) {
  const tables = groupsOf(svg, 'system-node-wrap').map((t) => ({
    id: `${t['data-schema']}.${t['data-table']}`,
    columns: (t['data-columns-detail'] ?? '').split('||').filter(Boolean).map((c) => {
      const [name, type] = c.split('::');
      return { name, type };
    }),
  }));
  const keys = groupsOf(svg, 'system-edge-wrap').map((k) => [k['data-fk-from'], k['data-fk-to'], k['data-fk-columns']]);
  const near = new Map(tables.map((t) => [t.id, new Set()]));
  for (const [a, b] of keys) {
    if (a === b) continue;
    near.get(a)?.add(b);
    near.get(b)?.add(a);
  }
  // The tables within `hops` of `id`, and each one's distance.
  const within = (id, hops) => {
    const dist = new Map([[id, 0]]);
    let frontier = [id];
    for (let d = 1; d <= hops; d++) {
      const next = [];
      for (const t of frontier) for (const n of near.get(t)) if (!dist.has(n)) { dist.set(n, d); next.push(n); }
      frontier = next;
    }
    return dist;
  };
  return { tables, keys, near, within };
}

// ----------------------------------------------------------------- helpers

function run(program, args) {
  execFileSync(program, args, { stdio: ['ignore', 'ignore', 'inherit'] });
}

async function settle(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

async function open(file, hash = '', options = {}) {
  const opened = await openPage(browser.context, file, hash);
  if (options.viewport) await opened.page.setViewportSize(options.viewport);
  await settle(opened.page);
  return opened;
}

const selection = (page) => page.evaluate(() => window.nolvaViewer.selection);
const cardNames = (page) => page.locator('#nv-focus-diagram .nv-fcard').evaluateAll((cards) =>
  cards.map((c) => c.querySelector('.nv-fcard-schema').textContent + '.' + c.querySelector('.nv-fcard-name').textContent).sort());

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), data: readFileSync(await file.path()) };
}

// What a page must never have picked up from hostile names.
const injected = (page) => page.evaluate(() =>
  document.querySelectorAll('img, iframe, object, embed, [onerror], [onload], script:not([type]):not(:last-of-type)').length);

// ------------------------------------------------------------------- setup

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  const source = [join(examples, 'shop.db'), '--attach', join(examples, 'billing.db'),
    '--attach', join(examples, 'inventory.db'), '--attach', join(examples, 'analytics.db'), '--infer-fks', '-q'];
  run(nolva, ['map', ...source, '-o', files.shopSvg]);
  run(nolva, ['view', files.shopSvg, '-o', files.shop]);
  run(testMap, ['--tables', '600', '--hubs', '--svg', '-o', files.hubsSvg]);
  run(nolva, ['view', files.hubsSvg, '-o', files.hubs]);
  run(testMap, ['--hostile', '-o', files.hostile]);
  shop = readMap(readFileSync(files.shopSvg, 'utf8'));
  hubs = readMap(readFileSync(files.hubsSvg, 'utf8'));
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

// ------------------------------------------------------------------- focus

test('focus: the neighbourhood as cards, keys from column to column, hops adjustable, kept by the deep link', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders&focus=2');
  assert.equal(await page.locator('#nv-focus').isVisible(), true);
  assert.equal(await page.locator('#nv-focus-title').textContent(), 'Neighbourhood of main.orders');
  // Two hops: a crowded layer stands as groups by schema; cards and groups
  // hold every table of the neighbourhood once.
  const two = shop.within('main.orders', 2);
  assert.match(await page.locator('#nv-focus-note').textContent(), new RegExp(`^${two.size - 1} tables within 2 key hops`));
  const grouped = await page.locator('#nv-focus-diagram .nv-fgroup').evaluateAll((gs) =>
    gs.map((g) => Number(g.querySelector('.nv-fcard-schema').textContent.split(' ')[0])));
  assert.equal((await cardNames(page)).length + grouped.reduce((a, b) => a + b, 0), two.size);
  assert.ok((await cardNames(page)).every((t) => two.has(t)));

  // The card of customers lists its columns with types and key marks.
  const customers = page.locator('#nv-focus-diagram .nv-fcard', { has: page.locator('.nv-fcard-name', { hasText: /^customers$/ }) });
  const rows = await customers.locator('.nv-fcol').allTextContents();
  const expected = shop.tables.find((t) => t.id === 'main.customers').columns;
  assert.deepEqual(rows, expected.slice(0, 14).map((c) => c.name));
  assert.deepEqual(await customers.locator('.nv-ftype').first().textContent(), expected[0].type);
  assert.ok((await customers.locator('.nv-fmark').allTextContents()).includes('PK'));

  // The key orders.customer_id -> customers.id runs from the one row to the
  // other and points at the referenced table.
  const ends = await page.evaluate(() => {
    const diagram = document.getElementById('nv-focus-diagram');
    const card = (name) => [...diagram.querySelectorAll('.nv-fcard')].find((c) => c.querySelector('.nv-fcard-name').textContent === name);
    const rowY = (c, column) => {
      const t = [...c.querySelectorAll('.nv-fcol')].find((e) => e.textContent === column);
      const box = t.getBBox();
      const m = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(c.getAttribute('transform'));
      return Number(m[2]) + box.y + box.height / 2;
    };
    const orders = card('orders'), customers = card('customers');
    const line = [...diagram.querySelectorAll('.nv-fkey')].find((l) =>
      l.getAttribute('data-from') === orders.getAttribute('data-node') && l.getAttribute('data-to') === customers.getAttribute('data-node'));
    const length = line.getTotalLength();
    return { start: line.getPointAtLength(0).y, end: line.getPointAtLength(length).y, from: rowY(orders, 'customer_id'),
      to: rowY(customers, 'id'), marker: line.getAttribute('marker-end') };
  });
  assert.ok(Math.abs(ends.start - ends.from) < 6, `starts at orders.customer_id: ${JSON.stringify(ends)}`);
  assert.ok(Math.abs(ends.end - ends.to) < 6, `ends at customers.id: ${JSON.stringify(ends)}`);
  assert.equal(ends.marker, 'url(#nv-arrow)');

  // The diagram fits its card.
  const fit = await page.evaluate(() => {
    const card = document.getElementById('nv-focus').getBoundingClientRect();
    const drawn = document.querySelector('#nv-focus-diagram .nv-fcards').getBoundingClientRect();
    return drawn.left >= card.left && drawn.right <= card.right && drawn.top >= card.top && drawn.bottom <= card.bottom;
  });
  assert.ok(fit, 'the cards fit the window');

  // The wheel zooms the diagram towards the pointer, a drag pans it; a card
  // under the pointer stays under it while zooming.
  const box = () => page.locator('#nv-focus-diagram').evaluate((d) => d.getAttribute('viewBox').split(' ').map(Number));
  const fitted = await box();
  const orders = await page.locator('#nv-focus-diagram .nv-fcentre').boundingBox();
  await page.mouse.move(orders.x + orders.width / 2, orders.y + orders.height / 2);
  await page.mouse.wheel(0, -400);
  const zoomed = await box();
  assert.ok(zoomed[2] < fitted[2] * 0.8, `zoomed in: ${zoomed} from ${fitted}`);
  const after = await page.locator('#nv-focus-diagram .nv-fcentre').boundingBox();
  assert.ok(Math.abs(after.x + after.width / 2 - (orders.x + orders.width / 2)) < 3, 'the card stays under the pointer');
  const card = await page.locator('#nv-focus').boundingBox();
  await page.mouse.move(card.x + 20, card.y + card.height - 20);
  await page.mouse.down();
  await page.mouse.move(card.x + 120, card.y + card.height - 20, { steps: 4 });
  await page.mouse.up();
  assert.ok((await box())[0] < zoomed[0], 'dragged right: the diagram moves with the pointer');

  // One hop by key; a click on a card moves the focus there, and the
  // address keeps it for a reload.
  await page.keyboard.press('1');
  assert.deepEqual(await cardNames(page), [...shop.within('main.orders', 1).keys()].sort());
  await customers.click();
  await page.waitForFunction(() => /^#table=main\/customers&view=[^&]+&focus=1$/.test(location.hash));
  assert.equal(await page.locator('#nv-focus-title').textContent(), 'Neighbourhood of main.customers');
  const hash = await page.evaluate(() => location.hash);
  const again = await open(files.shop, hash);
  assert.deepEqual(await cardNames(again.page), [...shop.within('main.customers', 1).keys()].sort());
  assert.equal(await again.page.locator('#nv-hops').inputValue(), '1');
  // Clearing the selection closes the focus.
  await again.page.keyboard.press('Escape');
  assert.equal(await again.page.locator('#nv-focus').isHidden(), true);
  assert.deepEqual([...faults, ...again.faults], []);
  await page.close();
  await again.page.close();
});

test('focus on a hub: neighbours grouped by schema with counts, expandable by keyboard', async () => {
  const { page, faults } = await open(files.hubs, '#table=sales/users&focus=1');
  const around = [...hubs.within('sales.users', 1).keys()].filter((t) => t !== 'sales.users');
  const groups = await page.locator('#nv-focus-diagram .nv-fgroup').evaluateAll((gs) =>
    gs.map((g) => [g.querySelector('.nv-fcard-name').textContent.slice(2), Number(g.querySelector('.nv-fcard-schema').textContent.split(' ')[0])]));
  assert.ok(groups.length >= 2, 'grouped');
  const bySchema = new Map();
  for (const t of around) bySchema.set(t.split('.')[0], (bySchema.get(t.split('.')[0]) ?? 0) + 1);
  // Every neighbour is in its schema's group or on a card of its own.
  const single = await cardNames(page);
  const counted = new Map(groups);
  for (const t of single) if (t !== 'sales.users') counted.set(t.split('.')[0], (counted.get(t.split('.')[0]) ?? 0) + 1);
  assert.deepEqual(new Map([...counted].sort()), new Map([...bySchema].sort()));

  const [schema, count] = groups[0];
  const group = page.locator(`#nv-focus-diagram .nv-fgroup[aria-expanded="false"]`).first();
  await group.focus();
  await page.keyboard.press('Enter');
  const opened = page.locator('#nv-focus-diagram .nv-fgroup[aria-expanded="true"]');
  assert.equal(await opened.count(), 1);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-expanded')), 'true');
  const shown = (await cardNames(page)).filter((t) => t.startsWith(schema + '.') && t !== 'sales.users');
  assert.equal(shown.length, Math.min(count, 30) + single.filter((t) => t.startsWith(schema + '.')).length);
  assert.deepEqual(faults, []);
  await page.close();
});

// ------------------------------------------------------------------- paths

test('path: the shortest key paths between two tables, each step with its columns and joins', async () => {
  const { page, faults } = await open(files.shop, '#table=main/order_items');
  await page.keyboard.press('p');
  assert.equal(await page.locator('#nv-join-from').inputValue(), 'main.order_items');
  await page.locator('#nv-join-to').fill('custmers'); // a typo
  await page.keyboard.press('Enter');
  const steps = page.locator('#nv-join-out .nv-join-block').first().locator('li');
  const hops = shop.within('main.order_items', 6).get('main.customers');
  assert.equal(await steps.count(), hops);
  assert.deepEqual(await steps.allInnerTexts(), [
    'main.order_items references main.orders\norder_items.order_id → orders.id',
    'main.orders references main.customers\norders.customer_id → customers.id',
  ]);
  assert.equal(await page.locator('#nv-join-out .nv-sql').first().textContent(),
    'FROM main.order_items\nJOIN main.orders ON main.order_items.order_id = main.orders.id\n' +
    'JOIN main.customers ON main.orders.customer_id = main.customers.id');
  // The path is marked on the map and kept in the address.
  assert.equal(await page.locator('#nv-marks .nv-join-line').count(), hops);
  await page.waitForFunction(() => location.hash.includes('&path=main/order_items,main/customers'));

  // The other way round, against the keys; reopened from the address.
  const hash = (await page.evaluate(() => location.hash)).replace('path=main/order_items,main/customers', 'path=main/customers,main/order_items');
  const back = await open(files.shop, hash);
  assert.deepEqual(await back.page.locator('#nv-join-out .nv-join-block').first().locator('li').allInnerTexts(), [
    'main.customers is referenced by main.orders\norders.customer_id → customers.id',
    'main.orders is referenced by main.order_items\norder_items.order_id → orders.id',
  ]);
  // No way through: said so.
  await back.page.locator('#nv-join-from').fill('main.customers');
  await back.page.locator('#nv-join-to').fill('no such table at all');
  await back.page.locator('#nv-join-go').click();
  assert.match(await back.page.locator('#nv-join-out').textContent(), /No table matches/);
  // Opened again, the card starts from the selected table, whatever it held.
  await back.page.keyboard.press('Escape');
  assert.equal(await back.page.locator('#nv-join').isHidden(), true);
  await back.page.keyboard.press('p');
  assert.equal(await back.page.locator('#nv-join-from').inputValue(), 'main.order_items');
  assert.deepEqual([...faults, ...back.faults], []);
  await page.close();
  await back.page.close();
});

// ------------------------------------------------------------------ search

test('set search: totals, grouped lists, typos, types, every match highlighted on the map', async () => {
  const { page, faults } = await open(files.shop);
  const integerColumns = shop.tables.flatMap((t) => t.columns.filter((c) => c.type === 'INTEGER').map((c) => t.id + '.' + c.name));
  const tablesWithThem = new Set(integerColumns.map((c) => c.split('.').slice(0, 2).join('.')));
  await page.locator('#nv-search').fill('type:INTEGER');
  await page.waitForFunction(() => !document.getElementById('nv-found-summary').hidden);
  assert.equal(await page.locator('#nv-found-totals').textContent(),
    `0 tables · ${integerColumns.length} columns · 1 type`);
  await page.locator('#nv-found-list').click();
  assert.deepEqual(await page.locator('#nv-found h3').allTextContents(),
    ['Tables (0)', `Columns (${integerColumns.length})`, 'Types (1)']);
  await page.locator('#nv-found-mark').click();
  assert.equal(await page.locator('#nv-marks .nv-match').count(), tablesWithThem.size);

  // A typo still finds the table; a click on it selects it.
  await page.locator('#nv-search').fill('custmers');
  const firstTable = page.locator('#nv-found ul').first().locator('a[data-node]').first();
  await page.waitForFunction(() => /^[1-9]\d* tables? /.test(document.getElementById('nv-found-totals').textContent));
  assert.equal(await firstTable.textContent(), 'main.customers');
  const listed = await page.locator('#nv-found a[data-node]').evaluateAll((as) => new Set(as.map((a) => a.getAttribute('data-node'))).size);
  assert.equal(await page.locator('#nv-marks .nv-match').count(), listed);
  await firstTable.click();
  assert.deepEqual(await selection(page), { type: 'table', schema: 'main', name: 'customers', column: null });
  // Enter on a typo the plain list cannot find lands on the best match.
  await page.locator('#nv-search').fill('ordr itmes');
  await page.locator('#nv-search').press('Enter');
  assert.deepEqual(await selection(page), { type: 'table', schema: 'main', name: 'order_items', column: null });
  assert.deepEqual(faults, []);
  await page.close();
});

test('"Referenced by": grouped by schema with counts, filterable and sortable, for a hub and a short list', async () => {
  const summaries = async (page) => (await page.locator('#nv-panel .nv-incoming-groups summary, #nv-panel .nv-groups.nv-incoming summary')
    .allTextContents()).map((s) => [s.replace(/ *\(?[\d\u2009]+\)?$/, ''), Number(/([\d\u2009]+)\)?$/.exec(s)[1].replace(/\u2009/g, ''))]);
  const cases = [
    // [what, page, table, map]
    ['a hub', files.hubs, 'sales/users', hubs],
    ['a short list', files.shop, 'main/products', shop],
  ];
  for (const [what, file, table, map] of cases) {
    const { page, faults } = await open(file, '#table=' + table);
    const id = table.replace('/', '.');
    const incoming = map.keys.filter(([from, to]) => to === id && from !== id);
    const bySchema = new Map();
    for (const [from] of incoming) bySchema.set(from.split('.')[0], (bySchema.get(from.split('.')[0]) ?? 0) + 1);
    const groups = await summaries(page);
    assert.deepEqual(new Map(groups), bySchema, what);
    assert.deepEqual(groups.map((g) => g[1]), groups.map((g) => g[1]).sort((a, b) => b - a), what + ': largest groups first');

    const filter = page.locator('.nv-incoming-tools .nv-filter');
    const word = incoming[incoming.length - 1][0].split('.')[1];
    await filter.fill(word);
    const kept = await page.locator('.nv-incoming-groups li').allTextContents();
    assert.equal(kept.length, incoming.filter(([from]) => from.includes(word)).length, what);
    assert.ok(kept.every((t) => t.includes(word)), kept.join(' | '));
    await filter.fill('');
    await page.locator('.nv-incoming-tools .nv-order').selectOption('name');
    const names = await page.locator('.nv-incoming-groups li a[data-node]').evaluateAll((as) => as.map((a) => a.lastChild.textContent));
    assert.equal(names.length, incoming.length, what);
    assert.deepEqual(names, [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)), what);
    await page.locator('.nv-incoming-tools .nv-order').selectOption('schema');
    assert.deepEqual(new Map(await summaries(page)), bySchema, what);
    const first = page.locator('.nv-incoming-groups details').first();
    assert.equal(await first.locator('li').count(), (await summaries(page))[0][1], what);
    assert.deepEqual(faults, []);
    await page.close();
  }
});

// -------------------------------------------------------------- navigation

test('Back and Forward move between selections and the focus; view moves make no entries', async () => {
  const { page, faults } = await open(files.shop);
  const pick = async (text) => {
    await page.locator('#nv-search').fill(text);
    await page.locator('#nv-search').press('Enter');
    await page.locator('#nv-search').blur();
  };
  const waitFor = (name) => page.waitForFunction((n) => window.nolvaViewer.selection?.name === n ||
    (n === null && window.nolvaViewer.selection === null), name);
  const start = await page.evaluate(() => history.length);
  await pick('orders');
  await page.waitForFunction(() => location.hash.startsWith('#table=main/orders&'));
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('-');
  await pick('customers');
  await page.waitForFunction(() => location.hash.startsWith('#table=main/customers&'));
  await page.keyboard.press('n');
  await page.waitForFunction(() => location.hash.endsWith('&focus=1'));
  assert.equal(await page.evaluate(() => history.length), start + 3);

  await page.evaluate(() => history.back());
  await page.locator('#nv-focus').waitFor({ state: 'hidden' });
  assert.equal((await selection(page)).name, 'customers');
  await page.evaluate(() => history.back());
  await waitFor('orders');
  await page.evaluate(() => history.back());
  await waitFor(null);
  await page.evaluate(() => history.forward());
  await waitFor('orders');
  await page.evaluate(() => history.forward());
  await waitFor('customers');
  await page.evaluate(() => history.forward());
  await page.locator('#nv-focus').waitFor({ state: 'visible' });
  assert.deepEqual(faults, []);
  await page.close();
});

test('? lists every shortcut, these tools\' included; Esc closes the list and keeps the selection', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders');
  await page.keyboard.press('?');
  const help = page.locator('#nv-help');
  assert.equal(await help.isVisible(), true);
  const keys = await help.locator('dt').allTextContents();
  for (const key of ['/', 'Esc', '0', 'f', 'n', '1 2 3', 'p', 'e', 'Alt \u2190', 'Alt \u2192', '?']) {
    assert.ok(keys.some((k) => k.includes(key)), `${key} in ${keys.join(' | ')}`);
  }
  // Every key listed does what it says: these tools' keys open their cards.
  await page.keyboard.press('Escape');
  assert.equal(await help.isHidden(), true);
  assert.equal((await selection(page)).name, 'orders');
  for (const [key, card] of [['n', '#nv-focus'], ['p', '#nv-join'], ['e', '#nv-export']]) {
    await page.locator('body').focus();
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press(key);
    assert.equal(await page.locator(card).isVisible(), true, key);
  }
  assert.deepEqual(faults, []);
  await page.close();
});

test('fit leaves room for the open panel', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders');
  await page.keyboard.press('0');
  await settle(page);
  const { panel, right } = await page.evaluate((ids) => {
    const panelLeft = document.getElementById('nv-panel').getBoundingClientRect().left;
    let most = -Infinity;
    for (const id of ids) {
      const [schema, name] = [id.slice(0, id.indexOf('.')), id.slice(id.indexOf('.') + 1)];
      const at = window.nolvaViewer.locate(schema, name);
      most = Math.max(most, at.x + at.r);
    }
    return { panel: panelLeft, right: most };
  }, shop.tables.map((t) => t.id));
  assert.ok(right < panel, `every table left of the panel: ${right} < ${panel}`);
  assert.deepEqual(faults, []);
  await page.close();
});

test('on a phone-sized window no card covers a control, with the panel and the focus, path, matches or export open', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders&focus=1', { viewport: { width: 375, height: 667 } });
  const covered = () => page.evaluate(() => {
    const out = [];
    for (const c of document.querySelectorAll('button, input, select')) {
      const r = c.getBoundingClientRect();
      if (!r.width || !r.height || getComputedStyle(c).visibility === 'hidden') continue;
      if (c.closest('#nv-panel-body')) continue; // inside the scrolling panel
      const x = r.left + r.width / 2, y = r.top + r.height / 2;
      const card = c.closest('.nv-card')?.getBoundingClientRect();
      if (card && (y < card.top || y > card.bottom)) continue; // scrolled out of its card's view
      const hit = document.elementFromPoint(x, y);
      if (!hit || !(hit === c || c.contains(hit))) {
        out.push((c.id || c.getAttribute('aria-label') || c.textContent) + ' under ' + (hit ? hit.id || hit.className || hit.tagName : 'nothing'));
      }
    }
    return out;
  });
  await settle(page);
  assert.deepEqual(await covered(), [], 'focus');
  const cases = [
    ['path', async () => { await page.keyboard.press('p'); await page.locator('#nv-join-to').fill('customers'); await page.keyboard.press('Enter'); }],
    ['export', async () => { await page.locator('#nv-export-toggle').click(); }],
    ['matches', async () => { await page.locator('#nv-search').fill('id'); await page.locator('#nv-found-list').click();
      await page.locator('#nv-search').press('Escape'); await page.locator('#nv-search').blur(); }],
  ];
  for (const [what, openIt] of cases) {
    await openIt();
    await settle(page);
    assert.deepEqual(await covered(), [], what);
  }
  assert.deepEqual(faults, []);
  await page.close();
});

// ----------------------------------------------------------------- sharing

test('export: the focused subset as CSV, JSON, SVG and PNG; the view as CSV', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders&focus=1');
  const subset = [...shop.within('main.orders', 1).keys()].sort();
  await page.keyboard.press('e');
  assert.match(await page.locator('#nv-export-scope').textContent(), new RegExp(`neighbourhood of main\\.orders \\(${subset.length} tables\\)`));
  const button = (name) => () => page.locator('#nv-export button', { hasText: name }).click();

  const tables = await download(page, button('Tables as CSV'));
  assert.match(tables.name, /\.csv$/);
  const lines = tables.data.toString('utf8').split('\r\n');
  assert.equal(lines[0], 'schema,table,kind,rows,column,type,primary_key,foreign_key,nullable');
  const named = new Set(lines.slice(1, -1).map((l) => l.split(',').slice(0, 2).join('.')));
  assert.deepEqual([...named].sort(), subset);
  assert.equal(lines.at(-1), '');

  const keys = (await download(page, button('Keys as CSV'))).data.toString('utf8').split('\r\n').slice(1, -1);
  const inside = shop.keys.filter(([a, b]) => subset.includes(a) && subset.includes(b));
  assert.equal(keys.length, inside.length);

  const json = JSON.parse((await download(page, button('Tables and keys as JSON'))).data.toString('utf8'));
  assert.deepEqual(json.tables.map((t) => t.schema + '.' + t.name).sort(), subset);
  const orders = json.tables.find((t) => t.name === 'orders');
  assert.deepEqual(orders.columns.map((c) => c.name), shop.tables.find((t) => t.id === 'main.orders').columns.map((c) => c.name));

  const svg = (await download(page, button('Picture as SVG'))).data.toString('utf8');
  assert.match(svg, /^<svg[^>]*xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  assert.ok(svg.includes('>customers</text>'));
  const png = (await download(page, button('Picture as PNG'))).data;
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

  // Without focus the export covers the tables in view: all of them, fitted.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.keyboard.press('0');
  await settle(page);
  const all = (await download(page, async () => { await page.keyboard.press('e'); await button('Tables as CSV')(); })).data.toString('utf8');
  assert.equal(new Set(all.split('\r\n').slice(1, -1).map((l) => l.split(',').slice(0, 2).join('.'))).size, shop.tables.length);
  const mapSvg = (await download(page, button('Picture as SVG'))).data.toString('utf8');
  assert.match(mapSvg, /^<svg[^>]* viewBox="/);
  assert.deepEqual(faults.filter((f) => !f.startsWith('request: blob:')), []);
  await page.close();
});

test('a picture of a large map seen from afar has its tables and keys, though the page paints them on a canvas', async () => {
  const { page, faults } = await open(files.hubs);
  assert.equal(await page.locator('#nv-far').isVisible(), true, 'seen from afar');
  await page.keyboard.press('e');
  const svg = (await download(page, () => page.locator('#nv-export button', { hasText: 'Picture as SVG' }).click())).data.toString('utf8');
  const drawn = svg.slice(svg.indexOf('<g class="nv-far-copy">'));
  assert.equal((drawn.match(/<circle /g) ?? []).length >= hubs.tables.length, true);
  assert.ok(/<path d="(M[-\d.]+ [-\d.]+L[-\d.]+ [-\d.]+){100,}"/.test(drawn), 'the keys');
  assert.deepEqual(faults, []);
  await page.close();
});

test('print shows the map and the selected table without controls; dark mode follows the system', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders');
  await page.emulateMedia({ media: 'print' });
  const shown = await page.evaluate(() => Object.fromEntries(['nv-stage', 'nv-panel', 'nv-search-box', 'nv-legend', 'nv-controls',
    'nv-tools', 'nv-status', 'nv-panel-close'].map((id) => [id, getComputedStyle(document.getElementById(id)).display !== 'none'])));
  assert.deepEqual(shown, { 'nv-stage': true, 'nv-panel': true, 'nv-search-box': false, 'nv-legend': false, 'nv-controls': false,
    'nv-tools': false, 'nv-status': false, 'nv-panel-close': false });
  await page.emulateMedia({ media: 'screen', colorScheme: 'dark' });
  const light = (colour) => {
    const [r, g, b] = colour.match(/\d+/g).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  };
  const colours = await page.evaluate(() => ({
    panel: getComputedStyle(document.getElementById('nv-panel')).backgroundColor,
    text: getComputedStyle(document.querySelector('#nv-panel h2')).color,
    search: getComputedStyle(document.getElementById('nv-search')).color,
  }));
  assert.ok(light(colours.panel) < 0.2 && light(colours.text) > 0.7 && light(colours.search) > 0.7, JSON.stringify(colours));
  assert.deepEqual(faults, []);
  await page.close();
});

// --------------------------------------------------------- access and safety

test('every control has an accessible name and is reached by the keyboard', async () => {
  const { page, faults } = await open(files.shop, '#table=main/orders&focus=1');
  await page.keyboard.press('p');
  await page.locator('#nv-search').fill('orders');
  await page.waitForFunction(() => !document.getElementById('nv-found-summary').hidden);
  await page.locator('#nv-search').blur();
  const controls = await page.evaluate(() => {
    const name = (el) => {
      const by = el.getAttribute('aria-labelledby');
      if (by) return by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();
      return (el.getAttribute('aria-label') || (el.labels && el.labels[0] && el.labels[0].textContent) ||
        (el.tagName === 'SELECT' ? '' : el.textContent) || el.getAttribute('title') || '').trim();
    };
    const list = [];
    document.querySelectorAll('button, input, select, a[href], [tabindex="0"], [role="button"]').forEach((el, i) => {
      const r = el.getBoundingClientRect();
      if (!r.width || !r.height) return;
      el.setAttribute('data-audit', String(i));
      list.push({ audit: String(i), name: name(el), tag: el.tagName });
    });
    return list;
  });
  assert.ok(controls.length > 30);
  assert.deepEqual(controls.filter((c) => !c.name), [], 'every control is named');

  const reached = new Set();
  await page.locator('#nv-search').focus();
  for (let i = 0; i < 400 && reached.size < controls.length; i++) {
    await page.keyboard.press('Tab');
    const at = await page.evaluate(() => document.activeElement?.getAttribute('data-audit'));
    if (at) reached.add(at);
  }
  const missed = controls.filter((c) => !reached.has(c.audit) && c.tag !== 'A');
  assert.deepEqual(missed, [], 'every control is reached by Tab');
  assert.deepEqual(faults, []);
  await page.close();
});

test('hostile names stay text in the focus, the paths, the search and the export', async () => {
  const { page, faults } = await open(files.hostile);
  await page.locator('#nv-search').fill('img onerror');
  await page.waitForFunction(() => !document.getElementById('nv-found-summary').hidden);
  await page.locator('#nv-found-list').click();
  await page.locator('#nv-found-mark').click();
  await page.locator('#nv-found a[data-node]').first().click();
  const picked = await selection(page);
  assert.equal(picked.name, '"><img src=x onerror=alert(1)>');
  await page.keyboard.press('n');
  await page.keyboard.press('2');
  assert.ok((await page.locator('#nv-focus-diagram .nv-fcard-name').allTextContents()).some((t) => t.startsWith('"><img src=x')));
  await page.keyboard.press('p');
  await page.locator('#nv-join-to').fill('orders');
  await page.locator('#nv-join-go').click();
  assert.match(await page.locator('#nv-join-out .nv-sql').first().textContent(), /^FROM app\."""><img src=x onerror=alert\(1\)>"/);
  await page.keyboard.press('Escape');
  await page.keyboard.press('e');
  const json = JSON.parse((await download(page, () => page.locator('#nv-export button', { hasText: 'JSON' }).click())).data.toString('utf8'));
  assert.ok(json.tables.some((t) => t.name === picked.name && t.columns.some((c) => c.name === '<svg onload=alert(2)>')));
  assert.equal(await injected(page), 0);
  assert.deepEqual(faults.filter((f) => !f.startsWith('request: blob:')), []);
  await page.close();
});
