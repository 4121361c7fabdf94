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

  // Words SQL reserves (PostgreSQL's list, which holds the standard's
  // common ones): a table or column so named must be quoted.
  var RESERVED = new Set(('all analyse analyze and any array as asc asymmetric authorization binary both case cast check ' +
    'collate collation column concurrently constraint create cross current_catalog current_date current_role ' +
    'current_schema current_time current_timestamp current_user default deferrable desc distinct do else end ' +
    'except false fetch for foreign freeze from full grant group having ilike in initially inner intersect into is ' +
    'isnull join lateral leading left like limit localtime localtimestamp natural not notnull null offset on only ' +
    'or order outer overlaps placing primary references returning right select session_user similar some ' +
    'symmetric system_user table tablesample then to trailing true union unique user using variadic verbose when ' +
    'where window with').split(' '));

  // A name as SQL writes it: as it is when it is a plain lower-case word
  // that SQL does not reserve, else in double quotes with its own double
  // quotes doubled (an unquoted name is folded to lower case, so "Orders"
  // must be quoted to stay itself).
  function quoteName(name) {
    return /^[a-z_][a-z0-9_]*$/.test(name) && !RESERVED.has(name) ? name : '"' + name.replace(/"/g, '""') + '"';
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
