/* Ranking for the viewer's search, over entries of the form
 * { keys: [bare, qualified...], column: name or null }, keys lower-cased.
 * A query matches a key exactly, as a prefix, as a substring, word by word
 * ("invoice id" finds invoices.invoice_id), or, when nothing else matches
 * it, with one typo (two for long queries: "usres" finds users). */
var NolvaSearch = (function () {
  'use strict';

  // Optimal string alignment distance, giving up beyond `most`.
  function distance(a, b, most) {
    if (Math.abs(a.length - b.length) > most) return most + 1;
    var prev2 = null, prev = [], row;
    for (var j = 0; j <= b.length; j++) prev.push(j);
    for (var i = 1; i <= a.length; i++) {
      row = [i];
      var least = i;
      for (j = 1; j <= b.length; j++) {
        var cost = a[i - 1] === b[j - 1] ? 0 : 1;
        var d = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost);
        if (prev2 && i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) d = Math.min(d, prev2[j - 2] + 1);
        row.push(d);
        if (d < least) least = d;
      }
      if (least > most) return most + 1;
      prev2 = prev;
      prev = row;
    }
    return prev[b.length];
  }

  function words(query) {
    return query.split(/[\s_.]+/).filter(function (w) { return w !== ''; });
  }

  // Lower is better: an exact name beats a prefix beats a substring beats
  // all words found, the bare name beats the qualified forms, and tables
  // come before columns. Infinity: no match.
  function rank(entry, query, parts) {
    var best = Infinity;
    for (var i = 0; i < entry.keys.length; i++) {
      var key = entry.keys[i];
      var at = key.indexOf(query);
      var grade;
      if (at >= 0) grade = key.length === query.length ? 0 : at === 0 ? 1 : 2;
      else if (parts.length > 1 && parts.every(function (w) { return key.indexOf(w) >= 0; })) grade = 3;
      else continue;
      best = Math.min(best, grade * 4 + i);
    }
    return best === Infinity ? best : best + (entry.column === null ? 0 : 32);
  }

  function typoRank(entry, query) {
    var most = query.length >= 8 ? 2 : 1;
    var d = distance(entry.keys[0], query, most);
    return d > most ? Infinity : 16 + d + (entry.column === null ? 0 : 32);
  }

  // The best `limit` entries for `query` and how many matched in all.
  function search(entries, query, limit) {
    query = query.trim().toLowerCase();
    if (query === '') return { total: 0, results: [], typos: false };
    var parts = words(query);
    var found = [];
    for (var i = 0; i < entries.length; i++) {
      var score = rank(entries[i], query, parts);
      if (score !== Infinity) found.push({ score: score, entry: entries[i] });
    }
    var typos = false;
    if (!found.length && query.length >= 4) {
      typos = true;
      for (i = 0; i < entries.length; i++) {
        var s = typoRank(entries[i], query);
        if (s !== Infinity) found.push({ score: s, entry: entries[i] });
      }
    }
    found.sort(function (a, b) {
      return a.score - b.score || a.entry.keys[0].length - b.entry.keys[0].length || a.entry.node - b.entry.node;
    });
    return { total: found.length, results: found.slice(0, limit).map(function (f) { return f.entry; }), typos: typos };
  }

  return { search: search, distance: distance };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaSearch;
