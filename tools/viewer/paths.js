/* Shortest key paths between two tables: "how do I join X to Y", and the
 * joins along one as SQL. Keys are walked in either direction (a join works
 * both ways); each step says which way its key points. Keys from a table to
 * itself never shorten a path and are left out. */
var NolvaPaths = (function () {
  'use strict';

  // edges: [{ from, to }] by table index (-1: unknown end). Returns up to
  // `most` shortest paths from table `a` to table `b`, each a list of steps
  // { edge, forward } where forward means the key points from the step's
  // first table to its second. No path: an empty list.
  function shortest(tableCount, edges, a, b, most) {
    if (a === b || a < 0 || b < 0) return [];
    var around = [];
    for (var t = 0; t < tableCount; t++) around.push([]);
    edges.forEach(function (e, i) {
      if (e.from < 0 || e.to < 0 || e.from === e.to) return;
      around[e.from].push({ edge: i, other: e.to, forward: true });
      around[e.to].push({ edge: i, other: e.from, forward: false });
    });
    // Breadth first from a; every table keeps the steps that reach it on a
    // shortest path.
    var depth = new Int32Array(tableCount).fill(-1);
    var reachedBy = new Array(tableCount);
    depth[a] = 0;
    var queue = [a];
    for (var q = 0; q < queue.length; q++) {
      var at = queue[q];
      if (depth[b] >= 0 && depth[at] >= depth[b]) break; // b's level is complete
      var level = [];
      around[at].forEach(function (step) {
        if (depth[step.other] === -1) {
          depth[step.other] = depth[at] + 1;
          reachedBy[step.other] = [];
          level.push(step.other);
        }
        if (depth[step.other] === depth[at] + 1) reachedBy[step.other].push({ from: at, edge: step.edge, forward: step.forward });
      });
      queue.push.apply(queue, level);
    }
    if (depth[b] < 0) return [];
    // Walk back from b, at most `most` paths.
    var paths = [];
    (function back(table, tail) {
      if (paths.length >= most) return;
      if (table === a) { paths.push(tail); return; }
      reachedBy[table].forEach(function (r) {
        back(r.from, [{ edge: r.edge, forward: r.forward }].concat(tail));
      });
    })(b, []);
    return paths;
  }

  // The steps of a path from shortest() walked from table `a`, each with
  // the tables it goes between: { edge, from, to, forward }.
  function walk(edges, a, path) {
    var at = a;
    return path.map(function (s) {
      var next = s.forward ? edges[s.edge].to : edges[s.edge].from;
      var step = { edge: s.edge, from: at, to: next, forward: s.forward };
      at = next;
      return step;
    });
  }

  // A name as SQL writes it: as it is when it is a plain word, else in
  // double quotes with its own double quotes doubled.
  function quoteName(name) {
    return /^[A-Za-z_][A-Za-z0-9_]*$/.test(name) ? name : '"' + name.replace(/"/g, '""') + '"';
  }

  // The joins along a path as SQL: FROM the first table, then one JOIN per
  // step, ON the referencing table's columns equal to the referenced
  // table's (without ON when the map does not name the key's columns).
  // Tables are { schema, name }; steps are { from, to, forward, pairs },
  // `forward` when the key points from `from` to `to`, and `pairs` the
  // key's [referencing column, referenced column] pairs.
  function joinSql(start, steps) {
    var qualified = function (t) { return quoteName(t.schema) + '.' + quoteName(t.name); };
    var lines = ['FROM ' + qualified(start)];
    steps.forEach(function (s) {
      var ref = s.forward ? s.from : s.to, target = s.forward ? s.to : s.from;
      var conds = s.pairs.map(function (pair) {
        return qualified(ref) + '.' + quoteName(pair[0]) + ' = ' + qualified(target) + '.' + quoteName(pair[1]);
      });
      lines.push('JOIN ' + qualified(s.to) + (conds.length ? ' ON ' + conds.join(' AND ') : ''));
    });
    return lines.join('\n');
  }

  return { shortest: shortest, walk: walk, quoteName: quoteName, joinSql: joinSql };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaPaths;
