// The viewer's script modules that hold logic, run in node on their own (no
// browser): they are the same files the page's script is joined from.
//
//   node --test tests/browser/modules.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Columns = require('../../tools/viewer/columns.js');

test('the compact column list: separators inside names never invent columns', () => {
  const cases = [
    // [what, list, column count, expected names, which are ambiguous]
    ['plain columns', 'id::bigint::PK|NOT NULL|distinct=5||name::text::NULL|null=0.25', 2,
      ['id', 'name'], []],
    ['"||" inside a name', 'id::bigint::PK||a||b::int::FK|NULL', 2, ['id', 'a||b'], ['a||b']],
    ['"::" inside a name', 'c::d::text::NOT NULL||id::int::PK', 2, ['c::d', 'id'], ['c::d']],
    ['a whole column inside a name: the count gives it away', 'x::int::PK||y::text::NULL', 1,
      ['x', 'y'], ['x', 'y']],
    ['no flags, empty type', 'a::::', 1, ['a'], []],
    ['no count on the table', 'a::int::PK||b||c::text::', null, ['a', 'b||c'], ['b||c']],
    ['trailing text without type', 'a::int::PK||zzz', 2, ['a', 'zzz'], ['zzz']],
    ['nothing', '', 0, [], []],
  ];
  for (const [what, list, count, names, ambiguous] of cases) {
    const parsed = Columns.parseList(list, count);
    assert.deepEqual(parsed.map((c) => c.name), names, what);
    assert.deepEqual(parsed.filter((c) => c.ambiguous).map((c) => c.name), ambiguous, what);
  }
  const [id, name] = Columns.parseList('id::bigint::PK|NOT NULL|distinct=5||name::text::NULL|null=0.25', 2);
  assert.deepEqual([id.type, id.flags], ['bigint', { pk: true, fk: false, nullable: false, distinct: 5, nullFraction: null }]);
  assert.deepEqual([name.type, name.flags], ['text', { pk: false, fk: false, nullable: true, distinct: null, nullFraction: 0.25 }]);
});

const Search = require('../../tools/viewer/search.js');

test('search ranks exact, prefix, substring and word matches, and forgives a typo only when nothing matches', () => {
  const entry = (node, column, ...keys) => ({ node, column, keys });
  const entries = [
    entry(0, null, 'users', 'auth.users'),
    entry(1, null, 'invoices', 'billing.invoices'),
    entry(1, 'invoice_id', 'invoice_id', 'invoices.invoice_id', 'billing.invoices.invoice_id'),
    entry(2, null, 'user_roles', 'auth.user_roles'),
    entry(3, null, 'superusers', 'auth.superusers'),
  ];
  const names = (query) => Search.search(entries, query, 10).results.map((e) => e.keys[e.keys.length - 1]);
  const cases = [
    ['exact before prefix before substring', 'users', ['auth.users', 'auth.superusers']],
    ['prefix', 'user', ['auth.users', 'auth.user_roles', 'auth.superusers']],
    ['qualified', 'billing.inv', ['billing.invoices', 'billing.invoices.invoice_id']],
    ['words in any form', 'invoice id', ['billing.invoices.invoice_id']],
    ['a swapped pair', 'usres', ['auth.users']],
    ['one letter off', 'invoicez', ['billing.invoices']],
    ['too far off', 'xyzzy', []],
    ['blank', '   ', []],
  ];
  for (const [what, query, expected] of cases) assert.deepEqual(names(query), expected, what);
  assert.equal(Search.search(entries, 'usres', 10).typos, true);
  assert.equal(Search.search(entries, 'user', 10).typos, false);
  // The total counts every match, however few are returned.
  const many = Array.from({ length: 120 }, (_, i) => entry(i, null, `t_${i}`, `s.t_${i}`));
  assert.deepEqual([Search.search(many, 't_', 50).total, Search.search(many, 't_', 50).results.length], [120, 50]);
});

const Paths = require('../../tools/viewer/paths.js');

test('paths take keys either way, shortest first, and say which way each key points', () => {
  // 0 order_items -> 1 orders -> 2 customers; 3 invoices -> 1 orders;
  // 3 invoices -> 2 customers; 4 stands alone; 1 references itself.
  const keys = [{ from: 0, to: 1 }, { from: 1, to: 2 }, { from: 3, to: 1 }, { from: 3, to: 2 }, { from: 1, to: 1 }];
  const show = (paths) => paths.map((p) => p.map((s) => `${s.edge}${s.forward ? '>' : '<'}`).join(' '));
  const cases = [
    ['along the keys', 0, 2, ['0> 1>']],
    ['against them', 2, 0, ['1< 0<']],
    ['both ways, every shortest path', 1, 3, ['2<']],
    ['two of equal length', 0, 3, ['0> 2<']],
    ['none', 0, 4, []],
    ['to itself: nothing to join', 1, 1, []],
  ];
  for (const [what, a, b, expected] of cases) assert.deepEqual(show(Paths.shortest(5, keys, a, b, 5)), expected, what);
  assert.deepEqual(show(Paths.shortest(5, keys, 2, 3, 5)), ['3<']);
  const square = [{ from: 0, to: 1 }, { from: 1, to: 3 }, { from: 0, to: 2 }, { from: 2, to: 3 }];
  assert.deepEqual(show(Paths.shortest(4, square, 0, 3, 5)).sort(), ['0> 1>', '2> 3>']);
  assert.equal(Paths.shortest(4, square, 0, 3, 1).length, 1);
});
