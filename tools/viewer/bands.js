/* Keys between schemas, bundled. Seen from afar, the keys from the tables of
 * one schema to those of another are drawn as one band per pair of schemas,
 * wider the more keys it stands for, instead of a line per key criss-crossing
 * the map. Keys within a schema, and keys of a schema that is not bundled (one
 * drawn without a ring), stay lines of their own.
 *
 * Keys are { from, to } (table indices; the key's table `from` references
 * `to`, a negative end is one the map could not place). */
var NolvaBands = (function () {
  'use strict';

  // schemaOf(t): the schema index of table t, or -1 for a table that is not
  // drawn (its schema is hidden). bundles(s): whether schema s takes part in
  // bands. Returns { bands, loose }:
  //   bands: [{ a, b, ab, ba, n }], a < b the two schemas, ab the keys from
  //          a's tables to b's, ba the other way, n both; most keys first
  //          (ties by a, then b);
  //   loose: the indices of the keys drawn as lines of their own, in order.
  // A key with an unplaced or undrawn end, or from a table to itself, is in
  // neither.
  function bundle(keys, schemaOf, bundles) {
    var byPair = new Map(), loose = [];
    for (var i = 0; i < keys.length; i++) {
      var key = keys[i];
      if (key.from < 0 || key.to < 0 || key.from === key.to) continue;
      var from = schemaOf(key.from), to = schemaOf(key.to);
      if (from < 0 || to < 0) continue;
      if (from === to || !bundles(from) || !bundles(to)) {
        loose.push(i);
        continue;
      }
      var a = Math.min(from, to), b = Math.max(from, to);
      var id = a * 1048576 + b;
      var band = byPair.get(id);
      if (!band) byPair.set(id, band = { a: a, b: b, ab: 0, ba: 0, n: 0 });
      if (from === a) band.ab++;
      else band.ba++;
      band.n++;
    }
    var bands = Array.from(byPair.values());
    bands.sort(function (x, y) { return y.n - x.n || x.a - y.a || x.b - y.b; });
    return { bands: bands, loose: loose };
  }

  // Where a band runs between two rings { x, y, R }: from the edge of one to
  // the edge of the other along the line between their centres (from centre
  // to centre when the rings touch or overlap), bowed to one side by a fifth
  // of its length so that bands along one line (A-B, B-C and A-C) stay
  // apart. A quadratic curve: start, control point, end, and its middle,
  // where the label goes.
  var BOW = 0.2;
  function course(ra, rb) {
    var dx = rb.x - ra.x, dy = rb.y - ra.y;
    var d = Math.hypot(dx, dy);
    var ux = d > 0 ? dx / d : 1, uy = d > 0 ? dy / d : 0;
    var edges = d > ra.R + rb.R;
    var x1 = edges ? ra.x + ux * ra.R : ra.x, y1 = edges ? ra.y + uy * ra.R : ra.y;
    var x2 = edges ? rb.x - ux * rb.R : rb.x, y2 = edges ? rb.y - uy * rb.R : rb.y;
    var length = Math.hypot(x2 - x1, y2 - y1);
    // The bow goes to the left of the way from a to b.
    var cx = (x1 + x2) / 2 + uy * length * BOW, cy = (y1 + y2) / 2 - ux * length * BOW;
    return {
      x1: x1, y1: y1, cx: cx, cy: cy, x2: x2, y2: y2,
      mx: (x1 + 2 * cx + x2) / 4, my: (y1 + 2 * cy + y2) / 4,
      // A box holding the whole curve (the hull of its three points).
      box: { x0: Math.min(x1, cx, x2), y0: Math.min(y1, cy, y2), x1: Math.max(x1, cx, x2), y1: Math.max(y1, cy, y2) },
    };
  }

  // A band's width in screen pixels: a key's line and a half for one key,
  // growing with the logarithm of the count, at most WIDEST.
  var WIDEST = 16;
  function width(n) {
    return Math.min(WIDEST, 1.5 + 1.5 * Math.log2(Math.max(1, n)));
  }

  // What a band says of itself in full: its count each way (only the ways
  // that have keys), e.g. "sales → billing: 300, billing → sales: 112".
  // names: schema index to name; count: number to text.
  function describe(band, names, count) {
    var ways = [];
    if (band.ab) ways.push(names(band.a) + ' \u2192 ' + names(band.b) + ': ' + count(band.ab));
    if (band.ba) ways.push(names(band.b) + ' \u2192 ' + names(band.a) + ': ' + count(band.ba));
    return ways.join(', ');
  }

  return { bundle: bundle, course: course, width: width, describe: describe, WIDEST: WIDEST };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaBands;
