/* The key graph of a map: the tables within a few key hops of one table,
 * and lists grouped by schema (the shortest key paths between two tables are
 * NolvaPaths').
 *
 * Tables are { out: [key index...], in: [key index...] } and keys are
 * { from, to } (table indices; the key's table `from` references `to`, and a
 * negative end is one the map could not place). Keys are followed in either
 * direction; each step says which. */
var NolvaGraph = (function () {
  'use strict';

  // Tables and keys from plain [from, to] pairs (for callers without a map).
  function link(tableCount, pairs) {
    var tables = [];
    for (var i = 0; i < tableCount; i++) tables.push({ out: [], in: [] });
    var keys = pairs.map(function (p, k) {
      if (p[0] >= 0) tables[p[0]].out.push(k);
      if (p[1] >= 0) tables[p[1]].in.push(k);
      return { from: p[0], to: p[1] };
    });
    return { tables: tables, keys: keys };
  }

  // The steps out of table `t`: each key once per direction that leaves it.
  function eachStep(tables, keys, t, fn) {
    tables[t].out.forEach(function (k) { if (keys[k].to >= 0 && keys[k].to !== t) fn(k, keys[k].to, true); });
    tables[t].in.forEach(function (k) { if (keys[k].from >= 0 && keys[k].from !== t) fn(k, keys[k].from, false); });
  }

  // The tables within `hops` key hops of `start` (breadth first, `keep`
  // deciding which tables may be passed through or shown), each with its
  // distance and the direction of the key that first reached it
  // ('out': `start`'s side references it, 'in': it references that side),
  // and the keys between any two of them.
  function neighbourhood(tables, keys, start, hops, keep) {
    var dist = new Map([[start, 0]]);
    var side = new Map([[start, 'self']]);
    var frontier = [start];
    for (var d = 1; d <= hops && frontier.length; d++) {
      var next = [];
      frontier.forEach(function (t) {
        eachStep(tables, keys, t, function (k, other, forward) {
          if (dist.has(other) || (keep && !keep(other))) return;
          dist.set(other, d);
          side.set(other, forward ? 'out' : 'in');
          next.push(other);
        });
      });
      frontier = next;
    }
    var inside = [];
    dist.forEach(function (_, t) {
      tables[t].out.forEach(function (k) { if (dist.has(keys[k].to)) inside.push(k); });
    });
    inside.sort(function (a, b) { return a - b; });
    return { dist: dist, side: side, keys: inside };
  }

  // Items grouped by a name (a schema): groups in order of size, then name;
  // items keep their order within a group.
  function groupBy(items, nameOf) {
    var groups = new Map();
    items.forEach(function (item) {
      var name = nameOf(item);
      var group = groups.get(name);
      if (!group) { group = { name: name, items: [] }; groups.set(name, group); }
      group.items.push(item);
    });
    return Array.from(groups.values()).sort(function (a, b) {
      return b.items.length - a.items.length || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
    });
  }

  // The column pairs of a key from its "from->to" text: comma-separated
  // lists of equal length pair up; anything else is one pair as written.
  function keyColumns(text) {
    if (!text) return [];
    var at = text.indexOf('->');
    if (at < 0 || text.indexOf('->', at + 2) >= 0) return [];
    var a = text.slice(0, at), b = text.slice(at + 2);
    var as = a.split(','), bs = b.split(',');
    if (as.length !== bs.length) return [[a, b]];
    return as.map(function (x, i) { return [x.trim(), bs[i].trim()]; });
  }

  return { link: link, neighbourhood: neighbourhood, groupBy: groupBy, keyColumns: keyColumns };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaGraph;
