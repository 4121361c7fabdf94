/* The map viewer: pan and zoom, search, table and schema selection with a
 * side panel, schema toggles and deep links, over an SVG map written by
 * libnolva_ravuzo and carried packed in this page.
 *
 * The script is joined at build time from pieces by job, in the order
 * CMakeLists.txt lists them: this one opens the script, holds the shared
 * helpers and reads the map out of the page, then opens main(), which the
 * following pieces fill in and viewer_start.js closes. Logic that stands on
 * its own (columns.js, search.js) comes first, as modules tested in node.
 *
 * Everything the viewer knows about the map it reads once, at load, from the
 * map's own markup: the data-* attributes of the node, edge and schema
 * groups and the geometry of their first shapes. Text taken from the map only
 * ever reaches the page through textContent and attribute values, never as
 * markup. */
(function () {
  'use strict';

  var SVG_NS = 'http://www.w3.org/2000/svg';
  var started = performance.now();

  var app = document.getElementById('nv-app');
  var stage = document.getElementById('nv-stage');
  var message = document.getElementById('nv-message');
  var searchInput = document.getElementById('nv-search');
  var resultList = document.getElementById('nv-results');
  var legend = document.getElementById('nv-legend');
  var schemaList = document.getElementById('nv-schemas');
  var panel = document.getElementById('nv-panel');
  var panelBody = document.getElementById('nv-panel-body');
  var countsLabel = document.getElementById('nv-counts');
  var zoomLabel = document.getElementById('nv-zoom');

  var svg = null;
  var lazyColumns = null; // per table: the markup of its column orbits, until drawn
  var lazyLeft = 0;       // how many tables still have their orbits as text

  // ---------------------------------------------------------------- helpers

  function clamp(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v; }

  function numberAttr(el, name) {
    var v = el ? parseFloat(el.getAttribute(name)) : NaN;
    return isFinite(v) ? v : 0;
  }

  // An integer attribute, or null when it is missing or not a number.
  function intAttr(el, name) {
    var text = el.getAttribute(name);
    if (text === null || !/^\s*-?\d+\s*$/.test(text)) return null;
    return Number(text);
  }

  // Positions are matched as the map writes them: to the hundredth.
  function posKey(x, y) { return Math.round(x * 100) + ',' + Math.round(y * 100); }

  // Builds an HTML element; children are nodes or strings (as text).
  function h(tag, attrs) {
    var el = document.createElement(tag);
    if (attrs) {
      for (var name in attrs) {
        if (!Object.prototype.hasOwnProperty.call(attrs, name) || attrs[name] == null) continue;
        if (name === 'class') el.className = attrs[name];
        else el.setAttribute(name, attrs[name]);
      }
    }
    for (var i = 2; i < arguments.length; i++) {
      var child = arguments[i];
      if (child == null || child === false) continue;
      el.append(child);
    }
    return el;
  }

  function svgEl(tag, attrs) {
    var el = document.createElementNS(SVG_NS, tag);
    for (var name in attrs) {
      if (Object.prototype.hasOwnProperty.call(attrs, name)) el.setAttribute(name, attrs[name]);
    }
    return el;
  }

  // Readable numbers in the map's own style: groups of three digits.
  function formatCount(value) {
    if (value === null || value < 0) return 'unknown';
    var digits = String(Math.trunc(value));
    var out = '';
    while (digits.length > 3) {
      out = '\u2009' + digits.slice(-3) + out;
      digits = digits.slice(0, -3);
    }
    return digits + out;
  }

  function formatBytes(value) {
    if (value === null || value < 0) return 'unknown';
    if (value < 1024) return value + ' B';
    if (value < 1048576) return (value / 1024).toFixed(1) + ' KB';
    if (value < 1073741824) return (value / 1048576).toFixed(1) + ' MB';
    if (value < 1099511627776) return (value / 1073741824).toFixed(2) + ' GB';
    return (value / 1099511627776).toFixed(2) + ' TB';
  }

  function plural(n, one, many) { return formatCount(n) + ' ' + (n === 1 ? one : many); }

  var KIND_WORDS = {
    table: 'table',
    view: 'view',
    materialized_view: 'materialized view',
    foreign_table: 'foreign table',
  };
  // The class of a table's circle tells its kind when no attribute does.
  var KIND_OF_SHAPE = {
    'node-aux': 'view',
    'node-loop': 'materialized_view',
    'node-fk': 'foreign_table',
  };

  function kindOf(node) {
    if (node.kind !== undefined) return KIND_WORDS[node.kind] || node.kind;
    var kind = node.head.getAttribute('data-table-type');
    if (kind === null) {
      var shape = node.head.querySelector('circle');
      kind = (shape && KIND_OF_SHAPE[shape.getAttribute('class')]) || 'table';
    }
    return KIND_WORDS[kind] || kind;
  }

  // ------------------------------------------------------------ the map

  // The page carries the map gzip-compressed and base64-encoded in data
  // blocks: the drawing without the tables' column orbits, and the orbits in
  // blocks of a few hundred tables (or the whole map in one block, when it
  // was not laid out the way the library writes it). The drawing is unpacked
  // at once; a block of orbits only when one of its tables is shown close up
  // or selected, its orbits then kept as text per table until drawn.
  var columnBlocks = [];   // { el, first, count, loading }
  var blockOfTable = null; // table index -> index into columnBlocks
  // Tables above which the map is drawn by level of detail: close up, every
  // name and column label of a map drawn in full is painted again on each
  // frame, seen or not.
  var LOD_ABOVE = 100; // tables

  function bytesOf(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The text of a data block; the block gives up its copy once read.
  function unpack(el) {
    var stream = new Blob([bytesOf(el.textContent)]).stream().pipeThrough(new DecompressionStream('gzip'));
    el.textContent = '';
    return new Response(stream).text();
  }

  // The browser's own HTML parser, in a document of its own where nothing
  // runs, reads the map exactly as it would read it inline.
  function parseMarkup(markup) {
    return new DOMParser().parseFromString(markup, 'text/html');
  }

  // Each table's elements (its wrap and the siblings up to the next table's
  // wrap) are put in a group of their own, a run, by inserting the group's
  // tags into the text at the lines where the library starts a table: the
  // parser then builds the runs directly. A map laid out otherwise is read
  // as it is; wrapRuns groups its elements afterwards.
  var MARK_NODES = '\n  <g id="table_nodes">';
  var MARK_NODE = '\n    <g class="system-node-wrap"';
  var MARK_END = '\n  </g>\n</svg>';
  var RUN_OPEN = '<g class="nv-run">';
  var HEADS = ':scope > g.nv-run > g.system-node-wrap, :scope > g.system-node-wrap';

  function wrapRunsInText(text) {
    var open = text.indexOf(MARK_NODES);
    var close = text.lastIndexOf(MARK_END);
    var first = open < 0 ? -1 : text.indexOf(MARK_NODE, open);
    if (first < 0 || close < first) return text;
    return text.slice(0, first) + RUN_OPEN + text.slice(first, close).split(MARK_NODE).join('</g>' + RUN_OPEN + MARK_NODE).slice(RUN_OPEN.length + 4) +
      '</g>' + text.slice(close);
  }

  // The keys are kept as text, one piece per key, and made into elements
  // only when they come into view or into the panel: the parser then reads
  // the rest of the map alone. A map laid out otherwise is read whole.
  var MARK_EDGES = '\n  <g id="fk_edges">';
  var MARK_EDGE = '\n    <g class="system-edge-wrap"';
  var lazyEdges = null;

  function cutEdgesFromText(text) {
    var open = text.indexOf(MARK_EDGES);
    var first = open < 0 ? -1 : text.indexOf(MARK_EDGE, open);
    var close = first < 0 ? -1 : text.indexOf('\n  </g>' + MARK_NODES, first);
    if (close < 0 || text.indexOf(MARK_EDGES, open + 1) >= 0) return text;
    lazyEdges = text.slice(first, close).split(MARK_EDGE).slice(1).map(function (piece) { return MARK_EDGE + piece; });
    return text.slice(0, first) + text.slice(close);
  }

  // A map written in layers (see the page generator) opens from its
  // skeleton and its index; each table's and each key's text stays packed in
  // its block until the viewer shows it, asks for it, or has the time.
  var layers = null; // { index, tables, keys }: the index and two piece stores

  function blocksOf(cls) {
    var list = [];
    document.querySelectorAll('script.' + cls).forEach(function (el) {
      var first = Number(el.getAttribute('data-first')), count = Number(el.getAttribute('data-count'));
      var expected = list.length ? list[list.length - 1].first + list[list.length - 1].count : 0;
      if (first === expected && count > 0) list.push({ el: el, first: first, count: count, loading: null });
    });
    return list;
  }

  // The text of `total` pieces carried in the blocks of class `cls`: per
  // piece undefined while its block is packed, then a string until the piece
  // is made into elements.
  function pieceStore(cls, total) {
    var blocks = blocksOf(cls);
    var last = blocks[blocks.length - 1];
    if ((last ? last.first + last.count : 0) !== total) throw new Error('part of the map is missing from the page');
    var of = new Int32Array(total);
    blocks.forEach(function (block, b) { of.fill(b, block.first, block.first + block.count); });
    return { blocks: blocks, text: new Array(total), of: of, packed: blocks.length, arrived: null };
  }

  // Unpacks a store's block once; `arrived` hears of each block unpacked.
  function loadPieces(store, b) {
    var block = store.blocks[b];
    if (!block.loading) {
      block.loading = unpack(block.el).then(function (text) {
        var parts = text.split('\u0000');
        for (var j = 0; j < block.count; j++) store.text[block.first + j] = parts[j] || '';
        block.done = true;
        store.packed--;
        if (store.arrived) store.arrived(block);
      });
    }
    return block.loading;
  }

  function loadAllPieces(store) {
    return Promise.all(store.blocks.map(function (block, b) { return loadPieces(store, b); }));
  }

  // The blocks of column orbits; a small map's are unpacked at once.
  function findColumnBlocks() {
    columnBlocks = blocksOf('nv-map-columns');
    if (!columnBlocks.length) return;
    var last = columnBlocks[columnBlocks.length - 1];
    lazyColumns = new Array(last.first + last.count); // undefined: still packed
    lazyLeft = lazyColumns.length;
    blockOfTable = new Int32Array(lazyColumns.length);
    columnBlocks.forEach(function (block, b) { blockOfTable.fill(b, block.first, block.first + block.count); });
  }

  function unpackAllColumns() {
    columnBlocks.forEach(function (block) { block.loading = true; });
    return Promise.all(columnBlocks.map(unpackBlock));
  }

  function readLayers(data) {
    return Promise.all([unpack(data), unpack(document.getElementById('nv-index'))]).then(function (texts) {
      var map = parseMarkup(texts[0]).querySelector('svg');
      if (!map) return null;
      var index = JSON.parse(texts[1]);
      layers = {
        index: index,
        tables: pieceStore('nv-map-tables', index.tables.length / 7),
        keys: pieceStore('nv-map-keys', index.keys.length / 3),
      };
      stage.appendChild(document.adoptNode(map));
      findColumnBlocks();
      // A small map is drawn whole: all of it is needed at once.
      if (layers.tables.text.length > LOD_ABOVE) return map;
      return Promise.all([loadAllPieces(layers.tables), loadAllPieces(layers.keys), unpackAllColumns()])
        .then(function () { return map; });
    });
  }

  function readMap() {
    var data = document.getElementById('nv-map');
    if (!data) return Promise.resolve(null);
    if (data.hasAttribute('data-tables-at') && document.getElementById('nv-index')) return readLayers(data);
    return unpack(data).then(function (text) {
      var map = parseMarkup(wrapRunsInText(cutEdgesFromText(text))).querySelector('svg');
      if (!map) return null;
      stage.appendChild(document.adoptNode(map));
      findColumnBlocks();
      if (columnBlocks.length) {
        // A map drawn without data attributes or tooltips names its tables'
        // schemas only in their column groups: those are needed at once. So
        // are the orbits of a small map, which is drawn whole.
        var heads = map.querySelectorAll(HEADS.replace(/:scope/g, 'g#table_nodes'));
        var head = heads[0];
        if (heads.length <= LOD_ABOVE || (head && head.getAttribute('data-schema') === null && !head.querySelector('title'))) {
          return unpackAllColumns().then(function () { return map; });
        }
      }
      return map;
    });
  }

  // A block's orbits, one per table (separated by a character no XML text
  // holds), become text for their tables.
  function unpackBlock(block) {
    return unpack(block.el).then(function (text) {
      var parts = text.split('\u0000');
      for (var j = 0; j < block.count; j++) {
        var i = block.first + j;
        if (lazyColumns[i] !== undefined) continue;
        if (parts[j]) lazyColumns[i] = parts[j];
        else { lazyColumns[i] = null; lazyLeft--; }
      }
    });
  }

  readMap().then(function (map) {
    svg = map;
    main();
  }, function (err) {
    app.classList.remove('nv-loading');
    message.textContent = 'The viewer could not read this map: ' + err.message;
    throw err;
  });

  function main() {
  var mapLoaded = performance.now();
  if (!svg) {
    message.textContent = 'This page holds no map.';
    app.classList.remove('nv-loading');
    return;
  }

