// The logic behind the viewer's tools for big schemas, run in node on its
// own: key paths and neighbourhoods, set search, export and history entries,
// the bands that bundle keys between schemas.
// The same files are joined into the page's script.
//
//   node --test tests/browser/logic.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Graph = require('../../tools/viewer/graph.js');
const Paths = require('../../tools/viewer/paths.js');
const Match = require('../../tools/viewer/matching.js');
const Export = require('../../tools/viewer/exporting.js');
const BackForward = require('../../tools/viewer/backforward.js');
const Bands = require('../../tools/viewer/bands.js');

// A small shop: [from, to] means `from` references `to`.
const T = { users: 0, orders: 1, items: 2, products: 3, invoices: 4, lonely: 5, returns: 6 };
const shop = Graph.link(7, [
  [T.orders, T.users],     // 0 orders.user_id -> users.id
  [T.items, T.orders],     // 1
  [T.items, T.products],   // 2
  [T.invoices, T.orders],  // 3
  [T.users, T.users],      // 4 users.manager_id -> users.id (to itself)
  [T.returns, T.users],    // 5 returns.user_id -> users.id
  [T.returns, T.users],    // 6 returns.approver_id -> users.id: a second key, other columns
  [T.returns, -1],         // 7 a key the map could not place
]);

test('the neighbourhood: tables within n key hops, either direction, and the keys among them', () => {
  const cases = [
    // [what, start, hops, keep, expected { table: [distance, side] }]
    ['one hop from orders', T.orders, 1, null,
      { orders: [0, 'self'], users: [1, 'out'], items: [1, 'in'], invoices: [1, 'in'] }],
    ['two hops reach across users and items', T.orders, 2, null,
      { orders: [0, 'self'], users: [1, 'out'], items: [1, 'in'], invoices: [1, 'in'], products: [2, 'out'], returns: [2, 'in'] }],
    ['a key to itself adds nothing', T.users, 1, null, { users: [0, 'self'], orders: [1, 'in'], returns: [1, 'in'] }],
    ['a hidden table is neither shown nor passed through', T.items, 3, (t) => t !== T.orders,
      { items: [0, 'self'], products: [1, 'out'] }],
    ['an isolated table is alone', T.lonely, 3, null, { lonely: [0, 'self'] }],
  ];
  const name = Object.fromEntries(Object.entries(T).map(([k, v]) => [v, k]));
  for (const [what, start, hops, keep, expected] of cases) {
    const hood = Graph.neighbourhood(shop.tables, shop.keys, start, hops, keep);
    const got = {};
    hood.dist.forEach((d, t) => { got[name[t]] = [d, hood.side.get(t)]; });
    assert.deepEqual(got, expected, what);
    for (const k of hood.keys) assert.ok(hood.dist.has(shop.keys[k].from) && hood.dist.has(shop.keys[k].to), what);
  }
  // Both keys from returns to users, and the key of users to itself, are among them.
  assert.deepEqual(Graph.neighbourhood(shop.tables, shop.keys, T.users, 1).keys, [0, 4, 5, 6]);
});

// The steps of a path as [from, to, key, forward], walked from `from`.
function walk(keys, from, path) {
  let at = from;
  return path.map((s) => {
    const next = s.forward ? keys[s.edge].to : keys[s.edge].from;
    const step = [at, next, s.edge, s.forward];
    at = next;
    return step;
  });
}

test('shortest key paths: every shortest one, steps with their direction, none longer', () => {
  const cases = [
    // [what, from, to, most, expected paths as [from, to, key, forward] steps]
    ['along the keys', T.items, T.users, 5, [[[T.items, T.orders, 1, true], [T.orders, T.users, 0, true]]]],
    ['against the keys', T.users, T.items, 5, [[[T.users, T.orders, 0, false], [T.orders, T.items, 1, false]]]],
    ['both ways in one path', T.products, T.invoices, 5,
      [[[T.products, T.items, 2, false], [T.items, T.orders, 1, true], [T.orders, T.invoices, 3, false]]]],
    ['two keys between the same tables are two paths', T.returns, T.users, 5,
      [[[T.returns, T.users, 5, true]], [[T.returns, T.users, 6, true]]]],
    ['two keys, one wanted', T.returns, T.orders, 1, [[[T.returns, T.users, 5, true], [T.users, T.orders, 0, false]]]],
    ['no path at all', T.lonely, T.users, 5, []],
  ];
  for (const [what, from, to, most, expected] of cases) {
    const paths = Paths.shortest(shop.tables.length, shop.keys, from, to, most);
    assert.deepEqual(paths.map((p) => walk(shop.keys, from, p)), expected, what);
  }
});

test('shortest key paths on a diamond list each route once', () => {
  // a -> b -> d and a -> c -> d: two shortest paths, and the longer a -> e -> f -> d is not one.
  const g = Graph.link(6, [[0, 1], [1, 3], [0, 2], [2, 3], [0, 4], [4, 5], [5, 3]]);
  const paths = Paths.shortest(6, g.keys, 0, 3, 10).map((p) => walk(g.keys, 0, p).map((s) => s[1]));
  assert.deepEqual(paths.sort(), [[1, 3], [2, 3]]);
});

test('the joins along a path as SQL: each key\'s columns the right way round, odd names quoted', () => {
  // The shop's tables by index, in one schema; keys as [referencing, referenced] column pairs.
  const table = Object.fromEntries(Object.entries(T).map(([name, i]) => [i, { schema: 'main', name }]));
  const columns = { 0: [['user_id', 'id']], 1: [['order_id', 'id']], 2: [['product_id', 'id']], 3: [['order_id', 'id']] };
  const sqlOf = (from, to) => {
    const [path] = Paths.shortest(shop.tables.length, shop.keys, from, to, 1);
    const steps = Paths.walk(shop.keys, from, path);
    assert.deepEqual(steps.map((s) => [s.from, s.to, s.edge, s.forward]), walk(shop.keys, from, path));
    return Paths.joinSql(table[from], steps.map((s) => ({ from: table[s.from], to: table[s.to], forward: s.forward, pairs: columns[s.edge] })));
  };
  // Along the key, against it, and both in one path.
  assert.equal(sqlOf(T.items, T.users),
    'FROM main.items\nJOIN main.orders ON main.items.order_id = main.orders.id\nJOIN main.users ON main.orders.user_id = main.users.id');
  assert.equal(sqlOf(T.users, T.items),
    'FROM main.users\nJOIN main.orders ON main.orders.user_id = main.users.id\nJOIN main.items ON main.items.order_id = main.orders.id');
  assert.equal(sqlOf(T.products, T.invoices),
    'FROM main.products\nJOIN main.items ON main.items.product_id = main.products.id\n' +
    'JOIN main.orders ON main.items.order_id = main.orders.id\nJOIN main.invoices ON main.invoices.order_id = main.orders.id');

  const a = { schema: 'app', name: 'a' }, b = { schema: 'app', name: 'b' };
  const cases = [
    // [what, steps, expected]
    ['no steps: the table alone', [], 'FROM app.a'],
    ['a key of two columns joins on both', [{ from: a, to: b, forward: true, pairs: [['x', 'p'], ['y', 'q']] }],
      'FROM app.a\nJOIN app.b ON app.a.x = app.b.p AND app.a.y = app.b.q'],
    ['a key whose columns the map does not name', [{ from: a, to: b, forward: false, pairs: [] }], 'FROM app.a\nJOIN app.b'],
    ['names that are not plain words are quoted, their quotes doubled',
      [{ from: a, to: { schema: 'my schema', name: '"><img src=x>' }, forward: true, pairs: [['9lives', 'id']] }],
      'FROM app.a\nJOIN "my schema"."""><img src=x>" ON app.a."9lives" = "my schema"."""><img src=x>".id'],
  ];
  for (const [what, steps, expected] of cases) assert.equal(Paths.joinSql(a, steps), expected, what);
  assert.deepEqual(['order_id', '_x1', 'a-b', 'a.b', ''].map(Paths.quoteName), ['order_id', '_x1', '"a-b"', '"a.b"', '""']);
  // Capitals would be folded away and reserved words would not parse.
  assert.deepEqual(['Orders', 'userId', 'user', 'order', 'group', 'users', 'ordering'].map(Paths.quoteName),
    ['"Orders"', '"userId"', '"user"', '"order"', '"group"', 'users', 'ordering']);
});

test('grouping by schema: largest first, then by name; the column pairs of a key', () => {
  const groups = Graph.groupBy(['b.x', 'a.y', 'c.z', 'b.w', 'a.v'], (s) => s.split('.')[0]);
  assert.deepEqual(groups.map((g) => [g.name, g.items]), [['a', ['a.y', 'a.v']], ['b', ['b.x', 'b.w']], ['c', ['c.z']]]);
  const cases = [
    ['user_id->id', [['user_id', 'id']]],
    ['a, b->c, d', [['a', 'c'], ['b', 'd']]],
    ['a,b->c', [['a,b', 'c']]],   // lists of unequal length: one pair as written
    ['x->y->z', []],              // "->" inside a name: no telling where it splits
    ['', []],
    [null, []],
  ];
  for (const [text, pairs] of cases) assert.deepEqual(Graph.keyColumns(text), pairs, String(text));
});

test('set search: words, typos, types; totals and groups', () => {
  const index = Match.buildIndex([
    { schema: 'billing', name: 'invoices', columns: [{ name: 'id', type: 'bigint' }, { name: 'total', type: 'numeric(10,2)' }] },
    { schema: 'main', name: 'users', columns: [{ name: 'id', type: 'integer' }, { name: 'email', type: 'text' }, { name: 'invoiceId', type: 'uuid' }] },
    { schema: 'main', name: 'payments', columns: [{ name: 'invoice_id', type: 'bigint' }, { name: 'token', type: 'uuid' }] },
    { schema: 'main', name: 'id', columns: [] },
  ]);
  const labels = (r, group) => r[group].map((m) => m.label);
  const cases = [
    // [query, tables, columns, types]
    ['invoice id', [], ['main.users.invoiceId', 'main.payments.invoice_id', 'billing.invoices.id'], []],
    ['INVOICE_ID', [], ['main.users.invoiceId', 'main.payments.invoice_id', 'billing.invoices.id'], []],
    ['usres', ['main.users'], [], []],                      // two letters swapped
    ['emial', [], ['main.users.email'], []],
    ['paymnets', ['main.payments'], [], []],
    ['pay', ['main.payments'], [], []],                     // a prefix
    ['ib', [], [], []],                                     // too short to forgive a slip
    ['type:uuid', [], ['main.payments.token', 'main.users.invoiceId'], ['uuid']],
    ['type:big invoice', [], ['main.payments.invoice_id'], ['bigint']], // a column must match by its own name
    ['numeric', [], [], ['numeric(10,2)']],
    ['   ', [], [], []],
  ];
  for (const [query, tables, columns, types] of cases) {
    const r = Match.search(index, query);
    assert.deepEqual(labels(r, 'tables'), tables, query + ': tables');
    assert.deepEqual(labels(r, 'columns'), columns, query + ': columns');
    assert.deepEqual(labels(r, 'types'), types, query + ': types');
    assert.deepEqual(r.totals, { tables: tables.length, columns: columns.length, types: types.length }, query + ': totals');
  }
  // Totals count every match, however few are listed.
  const r = Match.search(index, 'id', 1);
  assert.deepEqual([r.tables.length, r.columns.length, r.totals.tables, r.totals.columns], [1, 1, 1, 4]);
  assert.deepEqual(r.tables.map((m) => m.label), ['main.id']); // the exact name first
});

// A reader of RFC 4180 text, independent of the writer.
function readCsv(text) {
  const rows = [];
  let row = [], field = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; } else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++; } else field += c;
  }
  assert.equal(row.length + field.length, 0, 'the text ends with a line break');
  return rows;
}

test('CSV: quoted as RFC 4180 asks, formulas never run, read back field for field', () => {
  const cases = [
    ['plain', 'plain'], ['a,b', '"a,b"'], ['say "hi"', '"say ""hi"""'], ['two\nlines', '"two\nlines"'],
    ['=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'], ['+1', "'+1"], ['-2+3', "'-2+3"], ['@SUM(A1)', "'@SUM(A1)"],
    ['\tx', "'\tx"], [-5, '-5'], [12.5, '12.5'], [NaN, ''], [null, ''], [true, 'true'], ['', ''],
  ];
  for (const [value, cell] of cases) assert.equal(Export.csvCell(value), cell, JSON.stringify(value));

  const tables = [
    { schema: 'app', name: '=cmd|\'/c calc\'!A0', kind: 'table', rows: 1200,
      columns: [{ name: 'id', type: 'bigint', pk: true, fk: false, nullable: false },
        { name: 'a,"b"\r\nc', type: 'text', pk: false, fk: false, nullable: true }] },
    { schema: 'app', name: 'empty', kind: 'view', rows: null, columns: [] },
  ];
  const text = Export.tablesCsv(tables);
  assert.ok(text.endsWith('\r\n') && !/[^\r]\n(?![^"]*"[,\r])/.test(text.split('"a,')[0]), 'lines end with CRLF');
  assert.deepEqual(readCsv(text), [
    ['schema', 'table', 'kind', 'rows', 'column', 'type', 'primary_key', 'foreign_key', 'nullable'],
    ['app', "'=cmd|'/c calc'!A0", 'table', '1200', 'id', 'bigint', 'true', 'false', 'false'],
    ['app', "'=cmd|'/c calc'!A0", 'table', '1200', 'a,"b"\r\nc', 'text', 'false', 'false', 'true'],
    ['app', 'empty', 'view', '', '', '', '', '', ''],
  ]);
  const keys = Export.keysCsv([{ fromSchema: 'app', fromTable: 'orders', fromColumn: 'user_id', toSchema: 'app', toTable: '@users',
    toColumn: 'id', inferred: true, onDelete: 'CASCADE' }]);
  assert.deepEqual(readCsv(keys)[1], ['app', 'orders', 'user_id', 'app', "'@users", 'id', 'inferred', 'CASCADE']);
  // JSON keeps names exactly: it is read by programs, not spreadsheets.
  assert.deepEqual(JSON.parse(Export.json(tables, [])).tables[0].name, tables[0].name);
});

test('export file names keep to harmless characters', () => {
  const cases = [['shop', 'csv', 'shop.csv'], ['../../etc/passwd', 'csv', 'etc_passwd.csv'], ['<img src=x>', 'svg', 'img_src_x_.svg'],
    ['', 'json', 'map.json'], ['...', 'png', 'map.png']];
  for (const [title, ext, name] of cases) assert.equal(Export.fileName(title, ext), name, title);
});

test('history: a new selection, focus or path is a new entry; moving the view is not', () => {
  const cases = [
    ['', '#table=main/orders', true],
    ['#table=main/orders', '#table=main/orders&view=1,2,3', false],
    ['#table=main/orders&view=1,2,3', '#table=main/orders&view=9,9,1', false],
    ['#table=main/orders', '#table=main/users', true],
    ['#table=main/orders', '#table=main/orders&column=id', true],
    ['#table=main/orders', '#table=main/orders&focus=2', true],
    ['#table=main/orders&focus=2', '#table=main/orders&focus=3', true],
    ['#table=a/b&view=1,1,1&focus=1', '#focus=1&table=a/b', false],   // order does not matter
    ['#view=1,2,3', '#view=4,5,6&hide=main', false],
    ['#table=main/orders', '', true],
    ['#schema=main', '#schema=billing', true],
  ];
  for (const [before, after, entry] of cases) assert.equal(BackForward.isNewEntry(before, after), entry, `${before} -> ${after}`);
});

test('bands: one per pair of bundled schemas, counted each way; the other keys drawn as lines or not at all', () => {
  // Tables 0-1 in schema 0, 2-3 in schema 1, 4 in schema 2, 5 in schema 3
  // (drawn without a ring: not bundled).
  const schemaOf = [0, 0, 1, 1, 2, 3];
  const keys = [
    [0, 1],  // 0 within schema 0
    [0, 2],  // 1 0 -> 1
    [1, 3],  // 2 0 -> 1
    [3, 0],  // 3 1 -> 0
    [4, 2],  // 4 2 -> 1
    [4, 0],  // 5 2 -> 0
    [5, 0],  // 6 to schema 3: a line of its own
    [2, 2],  // 7 a table to itself
    [2, -1], // 8 an end the map could not place
    [3, 2],  // 9 within schema 1
  ].map(([from, to]) => ({ from, to }));
  const bundles = (s) => s !== 3;
  const cases = [
    // [what, hidden schemas, expected bands as [a, b, ab, ba], expected loose keys]
    ['everything shown: most keys first', [],
      [[0, 1, 2, 1], [0, 2, 0, 1], [1, 2, 0, 1]], [0, 6, 9]],
    ['a hidden schema leaves its bands and its lines', [2],
      [[0, 1, 2, 1]], [0, 6, 9]],
    ['hiding the other end of a band', [0],
      [[1, 2, 0, 1]], [9]],
    ['only one bundled schema left: no bands', [1, 2],
      [], [0, 6]],
    ['nothing shown', [0, 1, 2, 3], [], []],
  ];
  for (const [what, hidden, bands, loose] of cases) {
    const shown = (t) => (hidden.includes(schemaOf[t]) ? -1 : schemaOf[t]);
    const got = Bands.bundle(keys, shown, bundles);
    assert.deepEqual(got.bands.map((b) => [b.a, b.b, b.ab, b.ba]), bands, what);
    assert.deepEqual(got.bands.map((b) => b.n), bands.map((b) => b[2] + b[3]), what);
    assert.deepEqual(got.loose, loose, what);
  }
  // Without rings nothing is bundled: every drawable key is a line, as before.
  assert.deepEqual(Bands.bundle(keys, (t) => schemaOf[t], () => false),
    { bands: [], loose: [0, 1, 2, 3, 4, 5, 6, 9] });
});

test('a band runs between the rings\' edges (their centres when they overlap), bowed, as wide as the log of its keys', () => {
  const near = (a, b) => Math.abs(a - b) < 1e-9;
  const a = { x: 0, y: 0, R: 10 }, b = { x: 100, y: 0, R: 20 };
  const c = Bands.course(a, b);
  assert.deepEqual([c.x1, c.y1, c.x2, c.y2], [10, 0, 80, 0], 'from edge to edge');
  // Bowed by a fifth of its length to one side; the label at the curve's middle.
  assert.ok(near(c.cx, 45) && near(Math.abs(c.cy), 14), JSON.stringify(c));
  assert.ok(near(c.mx, 45) && near(c.my, c.cy / 2));
  assert.ok(c.box.y0 <= Math.min(0, c.cy) && c.box.y1 >= Math.max(0, c.cy) && c.box.x0 === 10 && c.box.x1 === 80);
  // The bow is to the left of the way from the first ring to the second.
  const back = Bands.course(b, a);
  assert.deepEqual([back.x1, back.x2], [80, 10]);
  assert.ok(near(back.cy, -c.cy) && c.cy < 0, JSON.stringify([c.cy, back.cy]));
  // Rings that overlap: from centre to centre.
  const o = Bands.course({ x: 0, y: 0, R: 60 }, { x: 100, y: 0, R: 50 });
  assert.deepEqual([o.x1, o.y1, o.x2, o.y2], [0, 0, 100, 0]);

  const widths = [1, 2, 10, 100, 1000, 100000].map(Bands.width);
  assert.equal(widths[0], 1.5, 'one key: about a line');
  for (let i = 1; i < widths.length; i++) assert.ok(widths[i] >= widths[i - 1], 'never narrower for more keys');
  assert.ok(widths[3] > widths[2] && widths[2] > widths[1]);
  assert.equal(widths[5], Bands.WIDEST, 'capped');
  assert.equal(Bands.width(0), 1.5);
});

test('a band says how many keys go each way, only the ways that have some', () => {
  const names = (s) => ['sales', 'billing'][s];
  const count = (n) => String(n);
  const cases = [
    [{ a: 0, b: 1, ab: 300, ba: 112, n: 412 }, 'sales \u2192 billing: 300, billing \u2192 sales: 112'],
    [{ a: 0, b: 1, ab: 0, ba: 7, n: 7 }, 'billing \u2192 sales: 7'],
    [{ a: 0, b: 1, ab: 1, ba: 0, n: 1 }, 'sales \u2192 billing: 1'],
  ];
  for (const [band, text] of cases) assert.equal(Bands.describe(band, names, count), text);
});
