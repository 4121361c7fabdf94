/* Searching a schema as a set: word-wise, typo-tolerant matching of tables,
 * columns and column types, with totals and results grouped by what they
 * are.
 *
 * A name is read as words: cut at anything not a letter or digit and where
 * lower case turns upper ("invoiceId", "invoice_id" and "invoice id" are the
 * same two words). Every word of a query must match a word of the entry
 * (for a column: of the column, its table or its schema), exactly, as a
 * prefix, or within a small edit distance (one slip from four letters, two
 * from eight; swapped neighbours count as one). "type:NAME" keeps only
 * columns whose type starts with NAME. */
var NolvaMatch = (function () {
  'use strict';

  function words(text) {
    return String(text)
      .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
      .toLowerCase()
      .split(/[^\p{L}\p{N}]+/u)
      .filter(function (w) { return w !== ''; });
  }

  // Optimal string alignment distance, giving up beyond `most`: the
  // search module's (joined before this one in the page).
  var distance = (typeof NolvaSearch === 'object' ? NolvaSearch : require('./search.js')).distance;

  function slack(word) { return word.length >= 8 ? 2 : word.length >= 4 ? 1 : 0; }

  // How well a query word matches a name's word: 0 exact, 1 prefix, 2 + the
  // number of slips for a near miss, Infinity for none.
  function wordCost(q, w) {
    if (q === w) return 0;
    if (w.startsWith(q)) return 1;
    var most = slack(q);
    if (!most) return Infinity;
    var d = distance(q, w, most);
    if (d > most && w.length > q.length) d = distance(q, w.slice(0, q.length), most) + 1; // a near prefix
    return d <= most ? 2 + d : Infinity;
  }

  // The cost of a whole query against groups of words, the first group (the
  // entry's own name) preferred: Infinity when a query word matches nothing.
  // `memo` holds one map per query word (a schema repeats its words). With
  // `own`, some word must match the first group: a column is found by its
  // own name, not merely by being in a table that matches.
  function cost(queryWords, groups, memo, own) {
    var total = 0, owned = false;
    for (var i = 0; i < queryWords.length; i++) {
      var best = Infinity;
      for (var g = 0; g < groups.length; g++) {
        for (var j = 0; j < groups[g].length; j++) {
          var w = groups[g][j];
          var c = memo[i].get(w);
          if (c === undefined) { c = wordCost(queryWords[i], w); memo[i].set(w, c); }
          if (c !== Infinity) best = Math.min(best, c + g * 0.5);
          if (c !== Infinity && g === 0) owned = true;
        }
      }
      if (best === Infinity) return Infinity;
      total += best;
    }
    return own && !owned ? Infinity : total;
  }

  function parseQuery(text) {
    var type = null;
    var rest = String(text).replace(/(?:^|\s)type:(\S*)/i, function (_, t) { type = t.toLowerCase(); return ' '; });
    return { words: words(rest), type: type };
  }

  // The index: tables [{ schema, name, columns: [{ name, type }] }] read
  // into words once.
  // Names repeat (id, created_at, a schema's name on each of its tables):
  // each is read into words once, and its words shared. An index may be
  // built in parts: `first` numbers the tables of a part, `seen` carries
  // the words already read from one part to the next.
  function buildIndex(tables, first, seen) {
    first = first || 0;
    seen = seen || new Map();
    function wordsOnce(text) {
      var w = seen.get(text);
      if (w === undefined) { w = words(text); seen.set(text, w); }
      return w;
    }
    return tables.map(function (t, i) {
      return {
        table: first + i,
        schema: t.schema,
        name: t.name,
        words: wordsOnce(t.name),
        schemaWords: wordsOnce(t.schema),
        columns: (t.columns || []).map(function (c) {
          var type = c.type || '';
          return { name: c.name, type: type, words: wordsOnce(c.name), typeWords: wordsOnce(type), typeLower: type.toLowerCase() };
        }),
      };
    });
  }

  function byCost(a, b) { return a.cost - b.cost || a.label.length - b.label.length || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0); }

  // Everything that matches `text`: totals, and tables, columns and types in
  // order of fit (at most `limit` of each listed; totals count them all).
  function search(index, text, limit) {
    limit = limit || 200;
    var q = parseQuery(text);
    var out = { words: q.words, type: q.type, tables: [], columns: [], types: [], totals: { tables: 0, columns: 0, types: 0 } };
    if (!q.words.length && q.type === null) return out;
    var types = new Map();
    var memo = q.words.map(function () { return new Map(); });
    index.forEach(function (t) {
      if (q.type === null) {
        var c = cost(q.words, [t.words, t.schemaWords], memo);
        if (c !== Infinity) out.tables.push({ table: t.table, column: null, cost: c, label: t.schema + '.' + t.name });
      }
      t.columns.forEach(function (col) {
        if (q.type !== null && !col.typeLower.startsWith(q.type)) return;
        var c = q.words.length ? cost(q.words, [col.words, t.words, t.schemaWords], memo, true) : 0;
        if (c === Infinity) return;
        out.columns.push({ table: t.table, column: col.name, type: col.type, cost: c, label: t.schema + '.' + t.name + '.' + col.name });
        if (q.type !== null) {
          var seen = types.get(col.type);
          types.set(col.type, { type: col.type, count: (seen ? seen.count : 0) + 1, cost: 0, label: col.type });
        }
      });
      if (q.type === null && q.words.length) {
        t.columns.forEach(function (col) {
          if (!col.type) return;
          var tc = cost(q.words, [col.typeWords], memo);
          if (tc === Infinity) return;
          var seen = types.get(col.type);
          types.set(col.type, { type: col.type, count: (seen ? seen.count : 0) + 1, cost: tc, label: col.type });
        });
      }
    });
    out.types = Array.from(types.values());
    ['tables', 'columns', 'types'].forEach(function (group) {
      out[group].sort(byCost);
      out.totals[group] = out[group].length;
      out[group] = out[group].slice(0, limit);
    });
    return out;
  }

  return { words: words, parseQuery: parseQuery, buildIndex: buildIndex, search: search };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaMatch;
