/* The map viewer: pan and zoom, search, table and schema selection with a
 * side panel, schema toggles and deep links, over an SVG map written by
 * libnolva_ravuzo and carried packed in this page.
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

  function readMap() {
    var data = document.getElementById('nv-map');
    if (!data) return Promise.resolve(null);
    return unpack(data).then(function (text) {
      var map = parseMarkup(wrapRunsInText(cutEdgesFromText(text))).querySelector('svg');
      if (!map) return null;
      stage.appendChild(document.adoptNode(map));
      document.querySelectorAll('script.nv-map-columns').forEach(function (el) {
        var first = Number(el.getAttribute('data-first')), count = Number(el.getAttribute('data-count'));
        var expected = columnBlocks.length ? columnBlocks[columnBlocks.length - 1].first + columnBlocks[columnBlocks.length - 1].count : 0;
        if (first === expected && count > 0) columnBlocks.push({ el: el, first: first, count: count, loading: false });
      });
      if (columnBlocks.length) {
        var last = columnBlocks[columnBlocks.length - 1];
        lazyColumns = new Array(last.first + last.count); // undefined: still packed
        lazyLeft = lazyColumns.length;
        blockOfTable = new Int32Array(lazyColumns.length);
        columnBlocks.forEach(function (block, b) { blockOfTable.fill(b, block.first, block.first + block.count); });
        // A map drawn without data attributes or tooltips names its tables'
        // schemas only in their column groups: those are needed at once. So
        // are the orbits of a small map, which is drawn whole.
        var heads = map.querySelectorAll(HEADS.replace(/:scope/g, 'g#table_nodes'));
        var head = heads[0];
        if (heads.length <= LOD_ABOVE || (head && head.getAttribute('data-schema') === null && !head.querySelector('title'))) {
          columnBlocks.forEach(function (block) { block.loading = true; });
          return Promise.all(columnBlocks.map(unpackBlock)).then(function () { return map; });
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

  // ------------------------------------------------------------- the index

  // "45 relations: 38 tables, 6 views, 1 foreign table", or "38 tables"
  // when all of them are tables; kinds in order of first appearance.
  function describeRelations() {
    var counts = new Map();
    nodes.forEach(function (node) {
      var word = kindOf(node);
      counts.set(word, (counts.get(word) || 0) + 1);
    });
    if (counts.size === 0) return plural(0, 'table', 'tables');
    if (counts.size === 1 && counts.has('table')) return plural(nodes.length, 'table', 'tables');
    var parts = [];
    counts.forEach(function (n, word) { parts.push(plural(n, word, word + 's')); });
    return plural(nodes.length, 'relation', 'relations') + ': ' + parts.join(', ');
  }

  var groups = {
    schemas: svg.querySelector('g#schema_rings'),
    edges: svg.querySelector('g#fk_edges'),
    tables: svg.querySelector('g#table_nodes'),
  };

  var nodes = [];            // tables, in map order
  var edges = [];            // foreign keys, in map order
  var schemas = [];          // schemas, rings first, in map order
  var edgeIndex = new Map(); // edge wrap -> edge index
  var schemaByWrap = new Map();
  var schemaByName = new Map();
  var nodeByKey = new Map();
  var nodeById = null;       // built on demand: table name or schema.name -> index

  // The elements a table owns: its wrap and every sibling up to the next
  // table's wrap (decorations, column orbits, column groups, name label).
  // Each table's are moved into a group of their own, its run, so that a
  // large map can take whole tables out of the document and put them back
  // (see updateCulling). Runs start out of the document on a large map.
  var runIndex = new Map(); // run -> node index

  function wrapRuns(heads) {
    var inText = heads.length > 0 && Array.prototype.every.call(heads, function (head) {
      return head.parentNode.parentNode === groups.tables && head.parentNode.firstElementChild === head;
    });
    for (var i = 0; i < heads.length; i++) {
      var run = heads[i].parentNode;
      if (!inText) {
        run = svgEl('g', { class: 'nv-run' });
        var stop = i + 1 < heads.length ? heads[i + 1] : null;
        for (var el = heads[i]; el && el !== stop;) {
          var next = el.nextElementSibling;
          run.appendChild(el);
          el = next;
        }
      }
      nodes[i].run = run;
      runIndex.set(run, i);
    }
    // A large map starts with no table in the document (see updateCulling);
    // when the runs are all the group holds, they leave it in one step.
    if (detail.enabled) {
      if (inText && groups.tables.childElementCount === heads.length) groups.tables.replaceChildren();
      else nodes.forEach(function (n) { n.run.remove(); });
      nodes.forEach(function (n) { n.culled = true; });
    } else if (!inText) {
      nodes.forEach(function (n) { groups.tables.appendChild(n.run); });
    }
  }

  function eachInRun(node, fn) {
    for (var el = node.run.firstElementChild; el; el = el.nextElementSibling) fn(el);
  }

  function titleLines(el) {
    var title = el.querySelector('title');
    return title ? title.textContent.split('\n') : [];
  }

  function indexNodes() {
    if (!groups.tables) return;
    var heads = groups.tables.querySelectorAll(HEADS);
    for (var i = 0; i < heads.length; i++) {
      var head = heads[i];
      var shape = head.querySelector('circle');
      nodes.push({
        index: i,
        head: head,
        x: numberAttr(shape, 'cx'),
        y: numberAttr(shape, 'cy'),
        r: numberAttr(shape, 'r'),
        name: head.getAttribute('data-table'),
        schema: head.getAttribute('data-schema'),
        schemaIndex: -1,
        out: [],
        in: [],
        key: '',
        run: null,     // a group holding the table's elements (see wrapRuns)
        culled: false, // its run is out of the document
      });
    }
    wrapRuns(heads);
    // A map written without data attributes still names its tables in the
    // tooltips and labels; take the names from there.
    for (var j = 0; j < nodes.length; j++) {
      var node = nodes[j];
      if (node.name !== null && node.schema !== null) continue;
      var lines = titleLines(node.head);
      if (node.name === null) {
        if (lines.length) node.name = lines[0];
        else {
          eachInRun(node, function (el) {
            if (node.name === null && el.matches('text.hash')) node.name = el.textContent;
          });
        }
      }
      if (node.schema === null) {
        for (var k = 1; k < lines.length; k++) {
          if (lines[k].startsWith('schema: ')) { node.schema = lines[k].slice(8); break; }
        }
      }
      if (node.schema === null && lazyColumns && typeof lazyColumns[j] === 'string') {
        var named = /<g class="system-column-wrap"[^>]*? data-schema="([^"]*)"/.exec(lazyColumns[j]);
        if (named) node.schema = named[1].replace(/&(lt|gt|quot|apos|amp);/g, function (_, e) { return XML_ENTITIES[e]; });
      }
      if (node.schema === null) {
        // Column groups always name their table's schema.
        eachInRun(node, function (el) {
          if (node.schema === null && el.classList.contains('system-column-wrap')) {
            node.schema = el.getAttribute('data-schema');
          }
        });
      }
      if (node.name === null) node.name = '';
      if (node.schema === null) node.schema = '';
    }
  }

  function lookupById(id) {
    if (id === null) return -1;
    if (!nodeById) {
      nodeById = new Map();
      for (var i = nodes.length - 1; i >= 0; i--) {
        nodeById.set(nodes[i].schema + '.' + nodes[i].name, i);
      }
      for (var j = nodes.length - 1; j >= 0; j--) nodeById.set(nodes[j].name, j);
    }
    var found = nodeById.get(id);
    return found === undefined ? -1 : found;
  }

  function idMatches(node, id) {
    return id !== null && (id === node.name || id === node.schema + '.' + node.name);
  }

  // An edge's line runs between the centres of its two tables, so the line's
  // ends find the tables even though the edge names them by an identifier the
  // nodes do not carry. Tables sharing a centre are told apart by name.
  // What indexing needs of a key, from its element or from its text.
  function edgeFromWrap(wrap) {
    var line = wrap.querySelector('line');
    return {
      wrap: wrap,
      text: null,
      attr: function (name) { return wrap.getAttribute(name); },
      line: line && [numberAttr(line, 'x1'), numberAttr(line, 'y1'), numberAttr(line, 'x2'), numberAttr(line, 'y2')],
      path: wrap.querySelector('path') !== null,
      branch: wrap.querySelector('.branch') !== null,
    };
  }

  var EDGE_TAG = /^\s*<g class="system-edge-wrap"((?:\s+[\w-]+="[^"]*")*)\s*>/;
  var EDGE_LINE = /<line class="([^"]*)" x1="([^"]*)" y1="([^"]*)" x2="([^"]*)" y2="([^"]*)"/;

  function unescapeXml(text) {
    return text.replace(/&(lt|gt|quot|apos|amp);/g, function (_, name) { return XML_ENTITIES[name]; });
  }

  function edgeFromText(text) {
    var tag = EDGE_TAG.exec(text);
    var attrs = tag ? tag[1] : '';
    var line = EDGE_LINE.exec(text);
    var coords = line && [Number(line[2]), Number(line[3]), Number(line[4]), Number(line[5])];
    return {
      wrap: null,
      text: text,
      attr: function (name) {
        var at = attrs.indexOf(' ' + name + '="');
        if (at < 0) return null;
        var start = at + name.length + 3;
        return unescapeXml(attrs.slice(start, attrs.indexOf('"', start)));
      },
      line: coords && coords.every(isFinite) ? coords : null,
      path: !line && text.indexOf('<path') >= 0,
      branch: line ? line[1] === 'branch' : / class="branch"/.test(text),
    };
  }

  // Makes the elements of keys still held as text, all in one parse.
  function wrapsOf(list) {
    var todo = list.filter(function (e) { return !e.wrap; });
    if (!todo.length) return;
    var parsed = parseMarkup('<svg xmlns="' + SVG_NS + '">' + todo.map(function (e) { return e.text; }).join('') + '</svg>')
      .querySelector('svg');
    var made = parsed ? Array.from(parsed.children) : [];
    todo.forEach(function (e, i) {
      var wrap = made[i] ? document.adoptNode(made[i]) : svgEl('g', { class: 'system-edge-wrap' });
      e.wrap = wrap;
      e.text = null;
      edgeIndex.set(wrap, e.index);
      setEdgeVisibility(e);
    });
  }

  function indexEdges() {
    var byPos = new Map();
    nodes.forEach(function (node) {
      var key = posKey(node.x, node.y);
      var at = byPos.get(key);
      if (at === undefined) byPos.set(key, node.index);
      else if (typeof at === 'number') byPos.set(key, [at, node.index]);
      else at.push(node.index);
    });
    // `other` is the edge's resolved first end: the map draws no key from a
    // table to itself, so of two tables on one spot the other one is meant.
    function resolve(x, y, id, other) {
      var at = byPos.get(posKey(x, y));
      if (at === undefined) return lookupById(id);
      if (typeof at === 'number') return at;
      for (var i = 0; i < at.length; i++) if (idMatches(nodes[at[i]], id)) return at[i];
      return at[0] !== other ? at[0] : at[1];
    }
    if (!groups.edges) return;
    var sources = lazyEdges ? lazyEdges.map(edgeFromText)
      : Array.prototype.map.call(groups.edges.querySelectorAll(':scope > g.system-edge-wrap'), edgeFromWrap);
    lazyEdges = null;
    for (var i = 0; i < sources.length; i++) {
      var source = sources[i];
      var from, to;
      if (source.line) {
        var c = source.line;
        from = resolve(c[0], c[1], source.attr('data-fk-from'), -1);
        to = resolve(c[2], c[3], source.attr('data-fk-to'), from);
      } else if (source.path) {
        // A key drawn as a curve (a table referencing itself): its ends are
        // found by name.
        from = lookupById(source.attr('data-fk-from'));
        to = lookupById(source.attr('data-fk-to'));
      } else {
        continue;
      }
      var edge = {
        index: edges.length,
        wrap: source.wrap, // null while the key is still text (see wrapsOf)
        text: source.text,
        from: from,
        to: to,
        inferred: source.attr('data-fk-type') === 'inferred' || source.branch,
        culled: !source.wrap, // its wrap is out of the document
      };
      edges.push(edge);
      if (edge.wrap) edgeIndex.set(edge.wrap, edge.index);
      if (edge.from >= 0) nodes[edge.from].out.push(edge.index);
      if (edge.to >= 0) nodes[edge.to].in.push(edge.index);
    }
  }

  function indexSchemas() {
    if (groups.schemas) {
      var wraps = groups.schemas.querySelectorAll(':scope > g.system-schema-wrap');
      for (var i = 0; i < wraps.length; i++) {
        var wrap = wraps[i];
        var ring = wrap.querySelector('circle.macro-ring') || wrap.querySelector('circle');
        var name = wrap.getAttribute('data-schema');
        if (name === null) name = titleLines(wrap)[0] || '';
        var schema = {
          index: schemas.length, name: name, wrap: wrap,
          cx: numberAttr(ring, 'cx'), cy: numberAttr(ring, 'cy'), R: numberAttr(ring, 'r'),
          nodes: [], hidden: false,
        };
        schemas.push(schema);
        schemaByWrap.set(wrap, schema);
        if (!schemaByName.has(name)) schemaByName.set(name, schema);
      }
    }
    nodes.forEach(function (node) {
      var schema = schemaByName.get(node.schema);
      if (!schema) {
        // A map drawn without schema rings: the schema exists only as a name.
        schema = { index: schemas.length, name: node.schema, wrap: null, cx: 0, cy: 0, R: 0, nodes: [], hidden: false };
        schemas.push(schema);
        schemaByName.set(node.schema, schema);
      }
      node.schemaIndex = schema.index;
      schema.nodes.push(node.index);
    });
  }

  // Deep-link keys: schema/name, with /2, /3 ... for repeated pairs.
  function enc(text) { return encodeURIComponent(text); }

  function assignKeys() {
    var seen = new Map();
    nodes.forEach(function (node) {
      var base = enc(node.schema) + '/' + enc(node.name);
      var n = (seen.get(base) || 0) + 1;
      seen.set(base, n);
      node.key = n === 1 ? base : base + '/' + n;
      nodeByKey.set(node.key, node.index);
    });
  }

  // The columns of a table: from its column groups, which carry one column
  // each, or else from the compact list on its wrap.
  var parseFlags = NolvaColumns.parseFlags;

  // Draws the column orbits of the given tables that are still text, all
  // of them parsed in one go, each put back where the map had it: before
  // the table's name.
  function drawColumns(list) {
    if (!lazyColumns) return [];
    var todo = [];
    list.forEach(function (node) {
      var text = lazyColumns[node.index];
      if (text === undefined) loadBlock(blockOfTable[node.index]);
      else if (text !== null) todo.push(node);
    });
    if (!todo.length) return todo;
    var markup = '<svg xmlns="' + SVG_NS + '">' + todo.map(function (node) {
      var text = '<g>' + lazyColumns[node.index] + '\n</g>';
      lazyColumns[node.index] = null;
      lazyLeft--;
      return text;
    }).join('') + '</svg>';
    var parsed = parseMarkup(markup).querySelector('svg');
    var holders = parsed ? parsed.children : [];
    todo.forEach(function (node, i) {
      var holder = holders[i];
      if (!holder) return;
      var label = null;
      eachInRun(node, function (el) { if (el.localName === 'text' && el.classList.contains('hash')) label = el; });
      var fragment = document.createDocumentFragment();
      while (holder.firstChild) fragment.appendChild(document.adoptNode(holder.firstChild));
      node.run.insertBefore(fragment, label);
    });
    return todo;
  }

  // Unpacks a block of orbits; its tables are drawn as they are wanted.
  function loadBlock(b) {
    var block = columnBlocks[b];
    if (block.loading) return;
    block.loading = true;
    unpackBlock(block).then(function () { columnsArrived(block); });
  }

  // A selected table of the block is drawn and listed again with its
  // columns; the tables in view get theirs over the next frames.
  function columnsArrived(block) {
    if (selection && selection.type === 'table') {
      var node = selection.node;
      if (node.index >= block.first && node.index < block.first + block.count && lazyColumns[node.index] !== null) {
        drawColumns([node]);
        drawSelection();
        showTablePanel(node, selection.column);
      }
    }
    if (detail.columns) requestTidy();
  }

  function columnsOf(node) {
    drawColumns([node]);
    var columns = [];
    eachInRun(node, function (el) {
      if (!el.classList.contains('system-column-wrap')) return;
      columns.push({
        name: el.getAttribute('data-column-name') || '',
        type: el.getAttribute('data-column-type') || '',
        flags: parseFlags(el.getAttribute('data-column-flags') || '', ' | '),
      });
    });
    if (columns.length) return columns;
    return NolvaColumns.parseList(node.head.getAttribute('data-columns-detail'), intAttr(node.head, 'data-column-count'));
  }

  // Column names for the search: the compact list is one attribute per
  // table; when it cannot be split cleanly the column groups decide.
  var XML_ENTITIES = { lt: '<', gt: '>', quot: '"', apos: "'", amp: '&' };
  var COLUMN_NAME = /<g class="system-column-wrap"[^>]*? data-column-name="([^"]*)"/g;

  function columnNamesOf(node) {
    if (lazyColumns && typeof lazyColumns[node.index] === 'string') {
      // Orbits still kept as text: read the names there, drawing nothing.
      var named = Array.from(lazyColumns[node.index].matchAll(COLUMN_NAME), function (m) {
        return m[1].replace(/&(lt|gt|quot|apos|amp);/g, function (_, name) { return XML_ENTITIES[name]; });
      });
      if (named.length) return named;
    }
    var listed = NolvaColumns.parseList(node.head.getAttribute('data-columns-detail'), intAttr(node.head, 'data-column-count'));
    if (listed.length && !listed.some(function (c) { return c.ambiguous; })) return listed.map(function (c) { return c.name; });
    return columnsOf(node).map(function (c) { return c.name; });
  }

  // --------------------------------------------------------------- the view

  var canvas = { w: 0, h: 0 };
  var bounds = { x0: 0, y0: 0, x1: 0, y1: 0 }; // the canvas and every table on it
  var view = { k: 1, tx: 0, ty: 0, fitted: true };
  var screen = { x: 0, y: 0, w: 1, h: 1 };
  var limits = { min: 0.01, max: 16 };
  var viewport = null;
  var veil = null;
  var overlay = { root: null, edges: null, marks: null, nodes: null };
  var overlayHeads = new Map();
  var overlayEdges = new Map();
  var overlayMembers = new Set(); // tables drawn in the overlay
  var detail = { enabled: false, columnsAt: 0.6, labelsAt: 0.3, columns: true, labels: true };
  // Beyond this scale keys are drawn without dash patterns (see updateDashes).
  var dashes = { plainAt: 0, plain: false };
  var frameRequested = false;
  var ZOOM_STEP = 1.4;

  function readCanvas() {
    canvas.w = numberAttr(svg, 'width');
    canvas.h = numberAttr(svg, 'height');
    if (!(canvas.w > 0 && canvas.h > 0) && svg.viewBox && svg.viewBox.baseVal) {
      canvas.w = svg.viewBox.baseVal.width;
      canvas.h = svg.viewBox.baseVal.height;
    }
    if (!(canvas.w > 0 && canvas.h > 0)) { canvas.w = 1000; canvas.h = 1000; }
  }

  // One group carries the pan-and-zoom transform for the whole drawing; the
  // page draws the map one to one in screen pixels otherwise. The selection
  // lives in a second group with the same transform: the veil that fades the
  // map and, above it, the selection's elements again at full strength. Both
  // are composited layers of their own, so panning moves them without
  // drawing anything again, and a new selection redraws only the overlay.
  function buildViewport() {
    svg.removeAttribute('viewBox');
    viewport = svgEl('g', { id: 'nv-viewport' });
    var children = Array.prototype.slice.call(svg.children);
    children.forEach(function (child) {
      var tag = child.localName;
      if (tag !== 'desc' && tag !== 'title' && tag !== 'defs' && tag !== 'style') viewport.appendChild(child);
    });
    var margin = 10 * Math.max(canvas.w, canvas.h, 1000);
    veil = svgEl('path', { id: 'nv-veil', 'fill-rule': 'evenodd' });
    veil.style.display = 'none';
    veil.dataset.rect = 'M' + (-margin) + ' ' + (-margin) + 'H' + (canvas.w + margin) +
      'V' + (canvas.h + margin) + 'H' + (-margin) + 'Z';
    overlay.root = svgEl('g', { id: 'nv-overlay' });
    overlay.edges = svgEl('g', { class: 'nv-overlay-edges' });
    overlay.marks = svgEl('g', { class: 'nv-overlay-marks' });
    overlay.nodes = svgEl('g', { class: 'nv-overlay-nodes' });
    overlay.root.append(veil, overlay.edges, overlay.marks, overlay.nodes);
    svg.append(viewport, overlay.root);
  }

  function measureScreen() {
    var rect = stage.getBoundingClientRect();
    screen.x = rect.left;
    screen.y = rect.top;
    screen.w = Math.max(1, rect.width);
    screen.h = Math.max(1, rect.height);
  }

  // The part of the window the map is seen through: the panel covers the
  // right side of wide windows and the lower half of narrow ones (sizes as
  // the stylesheet sets them, so that no layout has to be forced).
  var panelWidth = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--nv-panel-width')) || 380;
  function visibleArea() {
    var area = { x: 0, y: 0, w: screen.w, h: screen.h };
    if (panel.hidden) return area;
    if (screen.w > 720) area.w = Math.max(200, screen.w - Math.min(panelWidth, screen.w - 24) - 36);
    else area.h = Math.max(150, screen.h * 0.52 - 24); // the sheet over the lower half
    return area;
  }

  // What "fit" shows: the canvas, and any table a caller placed outside it.
  function frame() {
    var f = { x0: 0, y0: 0, x1: canvas.w, y1: canvas.h };
    nodes.forEach(function (n) {
      f.x0 = Math.min(f.x0, n.x - n.r - 30);
      f.y0 = Math.min(f.y0, n.y - n.r - 30);
      f.x1 = Math.max(f.x1, n.x + n.r + 30);
      f.y1 = Math.max(f.y1, n.y + n.r + 30);
    });
    return f;
  }

  function fitScale(area) {
    var f = frame();
    return Math.min(area.w / (f.x1 - f.x0), area.h / (f.y1 - f.y0)) * 0.96;
  }

  function updateLimits() {
    var fit = fitScale({ w: screen.w, h: screen.h });
    limits.min = Math.min(fit / 4, 0.5);
    limits.max = Math.max(16, fit * 4);
    dashes.plainAt = fit * 2;
  }

  // A dash pattern is drawn dash by dash along the whole line, on screen or
  // not: close up, the keys of a table referenced by thousands run for tens
  // of thousands of pixels each and would take seconds per frame. Beyond
  // twice the fitted scale (where no line is longer than about twice the
  // window) inferred keys are therefore told
  // from declared ones by colour and weight instead of dashes (see the
  // stylesheet's nv-plain rules). One class on the map switches it; only the
  // dashed shapes depend on it, so only they are restyled.
  function updateDashes() {
    var plain = view.k >= dashes.plainAt;
    if (plain === dashes.plain) return;
    dashes.plain = plain;
    svg.classList.toggle('nv-plain', plain);
  }

  // Fits the map into the part of the window the panel leaves free.
  function fitView() {
    var area = visibleArea();
    var f = frame();
    var k = fitScale(area);
    view.k = k;
    view.tx = area.x + (area.w - (f.x1 + f.x0) * k) / 2;
    view.ty = area.y + (area.h - (f.y1 + f.y0) * k) / 2;
    view.fitted = true;
    requestRender();
  }

  function centreOn(x, y, k, area) {
    view.k = clamp(k, limits.min, limits.max);
    view.tx = area.x + area.w / 2 - x * view.k;
    view.ty = area.y + area.h / 2 - y * view.k;
    view.fitted = false;
    requestRender();
  }

  function zoomAt(factor, sx, sy) {
    var k = clamp(view.k * factor, limits.min, limits.max);
    var f = k / view.k;
    view.tx = sx - (sx - view.tx) * f;
    view.ty = sy - (sy - view.ty) * f;
    view.k = k;
    view.fitted = false;
    requestRender();
  }

  function zoomCentre(factor) { zoomAt(factor, screen.w / 2, screen.h / 2); }

  function panBy(dx, dy) {
    view.tx += dx;
    view.ty += dy;
    view.fitted = false;
    requestRender();
  }

  // Centres the table, close enough to read its columns, and steps back (up
  // to twice as far) so that the tables at the other end of its keys are in
  // view as well.
  function zoomToNode(node) {
    var area = visibleArea();
    var close = Math.min(area.w, area.h) / Math.max(node.r * 10 + 200, 400);
    var dx = node.r, dy = node.r;
    neighboursOf(node).forEach(function (i) {
      var n = nodes[i];
      dx = Math.max(dx, Math.abs(n.x - node.x) + n.r);
      dy = Math.max(dy, Math.abs(n.y - node.y) + n.r);
    });
    var around = Math.min((area.w / 2 - 40) / (dx + 20), (area.h / 2 - 40) / (dy + 30));
    var k = clamp(around, close / 2, close);
    if (detail.enabled) k = Math.max(k, detail.columnsAt * 1.2);
    centreOn(node.x, node.y, k, area);
  }

  // The shown tables at the other end of a table's keys.
  function neighboursOf(node) {
    var found = new Set();
    node.out.forEach(function (i) { if (edges[i].to >= 0) found.add(edges[i].to); });
    node.in.forEach(function (i) { if (edges[i].from >= 0) found.add(edges[i].from); });
    found.delete(node.index);
    return Array.from(found).filter(function (i) { return isShown(nodes[i]); });
  }

  function zoomToSchema(schema) {
    var area = visibleArea();
    if (schema.R > 0) {
      centreOn(schema.cx, schema.cy, Math.min(area.w, area.h) / (schema.R * 2 + 110), area);
      return;
    }
    // No ring: frame the schema's tables.
    var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    schema.nodes.forEach(function (i) {
      var n = nodes[i];
      x0 = Math.min(x0, n.x - n.r); y0 = Math.min(y0, n.y - n.r);
      x1 = Math.max(x1, n.x + n.r); y1 = Math.max(y1, n.y + n.r);
    });
    if (!isFinite(x0)) return;
    var k = Math.min(area.w / (x1 - x0 + 160), area.h / (y1 - y0 + 160));
    centreOn((x0 + x1) / 2, (y0 + y1) / 2, k, area);
  }

  // Far out, a large map leaves out its column orbits, and farther out the
  // names and inner rings of its tables; small maps always show everything.
  function updateDetail() {
    if (!detail.enabled) return;
    var columns = view.k >= detail.columnsAt;
    var labels = view.k >= detail.labelsAt;
    if (columns !== detail.columns) {
      detail.columns = columns;
      svg.classList.toggle('nv-lod-columns', !columns);
    }
    detail.labels = labels; // drawn table by table: see updateCulling
  }

  var cull = null; // { x0, y0, x1, y1 } in canvas units, or null: nothing culled
  var cullFar = null; // whether the map is seen from afar (nothing in the document)
  var tidy = { node: 0, edge: 0, requested: false };
  var TIDY_BUDGET = 1500;  // runs and keys taken out per frame
  var COLUMNS_BUDGET = 12; // tables whose orbits are drawn per frame
  var NOWHERE = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };

  function windowRect() {
    var x0 = -view.tx / view.k, y0 = -view.ty / view.k;
    return { x0: x0, y0: y0, x1: x0 + screen.w / view.k, y1: y0 + screen.h / view.k };
  }

  function lineMeetsRect(x0, y0, x1, y1, r) {
    // Liang-Barsky clipping of the segment against the rectangle.
    var t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    var p = [-dx, dx, -dy, dy], q = [x0 - r.x0, r.x1 - x0, y0 - r.y0, r.y1 - y0];
    for (var i = 0; i < 4; i++) {
      if (p[i] === 0) { if (q[i] < 0) return false; continue; }
      var t = q[i] / p[i];
      if (p[i] < 0) { if (t > t1) return false; if (t > t0) t0 = t; }
      else { if (t < t0) return false; if (t < t1) t1 = t; }
    }
    return true;
  }

  function nodeOut(n) {
    var m = n.r + 120;
    return cull !== null && (n.x + m < cull.x0 || n.x - m > cull.x1 || n.y + m < cull.y0 || n.y - m > cull.y1);
  }

  function edgeOut(e) {
    if (cull === null) return false;
    if (e.from < 0 || e.to < 0) return cull === NOWHERE;
    var a = nodes[e.from], b = nodes[e.to];
    return !lineMeetsRect(a.x, a.y, b.x, b.y, cull);
  }

  function attach(item, el, parent) {
    if (!item.culled || !parent) return;
    item.culled = false;
    parent.appendChild(el);
  }

  function detach(item, el) {
    if (item.culled) return;
    item.culled = true;
    el.remove();
  }

  // A large map keeps in the document only the tables and keys near the
  // window, and none while seen from afar (the far view's canvas draws them
  // then): the browser styles every element of an SVG in the document on
  // every change of its classes, hidden (display: none) or not, so a map of
  // tens of thousands of tables costs what its neighbourhood costs. The kept
  // region is the window grown by half its size on every side; it is worked
  // out again only when the window leaves it or shrinks well inside it, so a
  // pan rarely changes anything. What comes into the region is put back in
  // the frame that needs it; what left it is taken out over the next frames,
  // a bounded number per frame, merely drawn off screen until then.
  function updateCulling() {
    if (!detail.enabled) return;
    if (view.k < detail.labelsAt) {
      if (cullFar === true) return;
      cullFar = true;
      cull = NOWHERE;
      nodes.forEach(function (n) { detach(n, n.run); });
      edges.forEach(function (e) { detach(e, e.wrap); });
      if (selection && selection.type === 'table') selectionDirty = true; // unclipped
      return;
    }
    var w = windowRect();
    var ww = w.x1 - w.x0, wh = w.y1 - w.y0;
    if (cullFar === false && cull && w.x0 >= cull.x0 && w.y0 >= cull.y0 && w.x1 <= cull.x1 &&
        w.y1 <= cull.y1 && (cull.x1 - cull.x0) < ww * 4) return;
    var next = { x0: w.x0 - ww / 2, y0: w.y0 - wh / 2, x1: w.x1 + ww / 2, y1: w.y1 + wh / 2 };
    var everything = next.x0 <= bounds.x0 && next.y0 <= bounds.y0 && next.x1 >= bounds.x1 && next.y1 >= bounds.y1;
    if (everything && !cull && cullFar === false) return;
    cull = everything ? null : next;
    cullFar = false;
    nodes.forEach(function (n) { if (!nodeOut(n)) attach(n, n.run, groups.tables); });
    var coming = edges.filter(function (e) { return e.culled && !edgeOut(e); });
    wrapsOf(coming);
    coming.forEach(function (e) { attach(e, e.wrap, groups.edges); });
    queueLabels();
    if (selection && selection.type === 'table') selectionDirty = true; // clipped to the new region
    tidy.node = 0;
    tidy.edge = 0;
    requestTidy();
  }

  // Names of tables never overlap one another: of two that would, the more
  // important one is drawn (the selection, then search results, then tables
  // with more keys, then more rows). Labels scale with the map, so whether
  // two overlap does not depend on the zoom; the choice is made again when
  // tables come into the document, the selection or the search changes.
  var LABEL_ADVANCE = 6.75; // the map's label font: 10.35px monospace, 0.5px spacing
  var labelsQueued = false;

  function importance(n) {
    if (selection && selection.type === 'table' && selection.node === n) return 4e15;
    var rows = n.rows === undefined ? (n.rows = Math.max(0, intAttr(n.head, 'data-row-estimate') || 0)) : n.rows;
    return (searchedNodes.has(n.index) ? 2e15 : 0) + (n.out.length + n.in.length) * 1e12 + Math.min(rows, 1e12 - 1);
  }

  function labelOf(n) {
    if (n.label === undefined) {
      n.label = null;
      eachInRun(n, function (el) { if (el.localName === 'text' && el.classList.contains('hash')) n.label = el; });
      if (n.label) {
        var w = n.label.textContent.length * LABEL_ADVANCE, x = numberAttr(n.label, 'x'), y = numberAttr(n.label, 'y');
        var anchor = n.label.getAttribute('text-anchor');
        var x0 = anchor === 'middle' ? x - w / 2 : anchor === 'end' ? x - w : x;
        n.labelBox = { x0: x0, y0: y - 10, x1: x0 + w, y1: y + 3 };
      }
    }
    return n.label;
  }

  function placeLabels() {
    labelsQueued = false;
    var shown = nodes.filter(function (n) { return !n.culled && n.run && isShown(n) && labelOf(n); });
    shown.sort(function (a, b) { return importance(b) - importance(a); });
    var grid = new Map(), CELL = 200;
    shown.forEach(function (n) {
      var b = n.labelBox, clash = false, cells = [];
      for (var cx = Math.floor(b.x0 / CELL); cx <= Math.floor(b.x1 / CELL); cx++) {
        for (var cy = Math.floor(b.y0 / CELL); cy <= Math.floor(b.y1 / CELL); cy++) {
          var key = cx + ',' + cy, list = grid.get(key);
          cells.push(key);
          if (list && !clash) clash = list.some(function (o) { return o.x0 < b.x1 && b.x0 < o.x1 && o.y0 < b.y1 && b.y0 < o.y1; });
        }
      }
      n.label.classList.toggle('nv-label-hidden', clash);
      if (clash) return;
      cells.forEach(function (key) { if (!grid.has(key)) grid.set(key, []); grid.get(key).push(b); });
    });
  }

  function queueLabels() {
    if (labelsQueued) return;
    labelsQueued = true;
    requestAnimationFrame(placeLabels);
  }

  function requestTidy() {
    if (tidy.requested) return;
    tidy.requested = true;
    requestAnimationFrame(function () { tidyUp(TIDY_BUDGET); });
  }

  // One frame's share of what the region asks for: the column orbits of the
  // tables in the window, then taking out what left the region. Goes on in
  // the next frame while anything is left.
  function tidyUp(budget) {
    tidy.requested = false;
    if (!detail.enabled) return;
    if (drawVisibleColumns(COLUMNS_BUDGET)) budget = 0;
    for (; tidy.node < nodes.length && budget > 0; tidy.node++) {
      var n = nodes[tidy.node];
      if (!n.culled && nodeOut(n)) { detach(n, n.run); budget--; }
    }
    for (; tidy.edge < edges.length && budget > 0; tidy.edge++) {
      var e = edges[tidy.edge];
      if (!e.culled && edgeOut(e)) { detach(e, e.wrap); budget--; }
    }
    if (budget <= 0) requestTidy();
  }

  // Close up, the tables in view (and a margin around it) get their column
  // orbits drawn, up to `most` tables; a selection showing one of them is
  // drawn again with them. Returns whether any were left for later.
  function drawVisibleColumns(most) {
    if (!lazyLeft || !detail.columns) return false;
    var x0 = -view.tx / view.k, y0 = -view.ty / view.k;
    var x1 = x0 + screen.w / view.k, y1 = y0 + screen.h / view.k;
    var list = [];
    for (var i = 0; i < nodes.length; i++) {
      var n = nodes[i];
      if (lazyColumns[i] === null || !isShown(n)) continue;
      var m = n.r + 120;
      if (n.x + m < x0 || n.x - m > x1 || n.y + m < y0 || n.y - m > y1) continue;
      if (list.length === most) return finish(true);
      list.push(n);
    }
    return finish(false);
    function finish(more) {
      var drawn = drawColumns(list);
      if (selection && drawn.some(function (n) { return overlayMembers.has(n.index); })) drawSelection();
      return more;
    }
  }

  // ------------------------------------------------------------ far view

  // Seen from afar, a large map's tables and keys are drawn on a canvas
  // beneath the map, from the index, and the map's own table and key groups
  // leave the drawing (display: none, one class on the map): the browser then
  // neither styles, lays out nor paints their tens of thousands of elements,
  // and a frame costs a few batched strokes. The rings, schema names and the
  // selection's overlay stay in the map above the canvas.
  var far = { on: false, canvas: null, ctx: null, paper: '#f7f1e5', page: '#e8e0d0' };
  var SCHEMA_HUES = [172, 28, 262, 205, 340, 88, 4, 235, 52, 300, 130, 190];

  function buildFarCanvas() {
    far.canvas = h('canvas', { id: 'nv-far', 'aria-hidden': 'true', hidden: '' });
    stage.insertBefore(far.canvas, svg);
    far.ctx = far.canvas.getContext('2d', { alpha: false });
    var bg = svg.querySelector('rect.bg');
    if (bg) far.paper = getComputedStyle(bg).fill || far.paper;
    far.page = getComputedStyle(document.body).backgroundColor;
  }

  function schemaColour(index, light) {
    var hue = SCHEMA_HUES[index % SCHEMA_HUES.length];
    return light ? 'hsl(' + hue + ' 45% 88%)' : 'hsl(' + hue + ' 45% 32%)';
  }

  function setFar(on) {
    if (on === far.on) return;
    far.on = on;
    svg.classList.toggle('nv-far', on);
    far.canvas.hidden = !on;
  }

  // What the far view draws, in flat arrays, made again when a schema is
  // shown or hidden: per kind of key its segments, per schema its tables.
  var farData = null;

  function buildFarData() {
    var kinds = [[], []]; // declared, inferred: x1 y1 x2 y2 ...
    edges.forEach(function (e) {
      if (e.from < 0 || e.to < 0 || e.from === e.to) return;
      var a = nodes[e.from], b = nodes[e.to];
      if (!isShown(a) || !isShown(b)) return;
      kinds[e.inferred ? 1 : 0].push(a.x, a.y, b.x, b.y);
    });
    var bySchema = new Map();
    nodes.forEach(function (n) {
      if (!isShown(n)) return;
      var list = bySchema.get(n.schemaIndex);
      if (!list) bySchema.set(n.schemaIndex, list = []);
      list.push(n.x, n.y, n.r);
    });
    farData = {
      keys: kinds.map(function (list) { return Float64Array.from(list); }),
      tables: Array.from(bySchema, function (entry) { return { schema: entry[0], xyr: Float64Array.from(entry[1]) }; }),
    };
  }

  function drawFar() {
    if (!farData) buildFarData();
    var c = far.canvas, ctx = far.ctx;
    var ratio = window.devicePixelRatio || 1;
    var w = Math.round(screen.w * ratio), hgt = Math.round(screen.h * ratio);
    if (c.width !== w || c.height !== hgt) { c.width = w; c.height = hgt; }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = far.page;
    ctx.fillRect(0, 0, w, hgt);
    ctx.setTransform(ratio * view.k, 0, 0, ratio * view.k, ratio * view.tx, ratio * view.ty);
    ctx.fillStyle = far.paper;
    ctx.fillRect(0, 0, canvas.w, canvas.h);
    var win = windowRect();
    var x0 = win.x0, y0 = win.y0, x1 = win.x1, y1 = win.y1;
    var px = 1 / view.k; // one screen pixel in canvas units
    // Keys: declared ones grey, inferred ones in the close-up colour. A key
    // whose box misses the window is left out.
    var colours = ['rgba(75,85,99,0.45)', 'rgba(183,121,31,0.55)'];
    ctx.lineWidth = px;
    farData.keys.forEach(function (k, kind) {
      ctx.beginPath();
      for (var i = 0; i < k.length; i += 4) {
        var ax = k[i], ay = k[i + 1], bx = k[i + 2], by = k[i + 3];
        if ((ax < x0 && bx < x0) || (ax > x1 && bx > x1) || (ay < y0 && by < y0) || (ay > y1 && by > y1)) continue;
        ctx.moveTo(ax, ay);
        ctx.lineTo(bx, by);
      }
      ctx.strokeStyle = colours[kind];
      ctx.stroke();
    });
    // Tables, a path per schema in its colour; at least two pixels across.
    farData.tables.forEach(function (group) {
      var t = group.xyr;
      ctx.beginPath();
      for (var i = 0; i < t.length; i += 3) {
        var x = t[i], y = t[i + 1], r = Math.max(t[i + 2], 2 * px);
        if (x + r < x0 || x - r > x1 || y + r < y0 || y - r > y1) continue;
        ctx.moveTo(x + r, y);
        ctx.arc(x, y, r, 0, 2 * Math.PI);
      }
      ctx.fillStyle = schemaColour(group.schema, true);
      ctx.strokeStyle = schemaColour(group.schema, false);
      ctx.fill();
      ctx.stroke();
    });
    drawSchemaNames(ctx, ratio);
    drawMinimap();
  }

  // Schema names at their rings' centres (or their tables' middle), in
  // screen pixels so that they read at any distance; largest schemas
  // first, and a name that would overlap one already drawn is left out.
  function drawSchemaNames(ctx, ratio) {
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.font = '600 13px system-ui, "DejaVu Sans", sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.lineJoin = 'round';
    var placed = [];
    schemas.slice().sort(function (a, b) { return b.nodes.length - a.nodes.length; }).forEach(function (schema) {
      if (schema.hidden || !schema.nodes.length) return;
      var at = schemaCentre(schema);
      var x = view.tx + at.x * view.k, y = view.ty + at.y * view.k;
      var w = ctx.measureText(schema.name).width + 8, hgt = 18;
      var box = { x0: x - w / 2, y0: y - hgt / 2, x1: x + w / 2, y1: y + hgt / 2 };
      if (box.x1 < 0 || box.x0 > screen.w || box.y1 < 0 || box.y0 > screen.h) return;
      if (placed.some(function (p) { return p.x0 < box.x1 && box.x0 < p.x1 && p.y0 < box.y1 && box.y0 < p.y1; })) return;
      placed.push(box);
      ctx.lineWidth = 4;
      ctx.strokeStyle = 'rgba(255,252,246,0.9)';
      ctx.strokeText(schema.name, x, y);
      ctx.fillStyle = schemaColour(schema.index, false);
      ctx.fillText(schema.name, x, y);
    });
  }

  function schemaCentre(schema) {
    if (schema.R > 0) return { x: schema.cx, y: schema.cy };
    var x = 0, y = 0;
    schema.nodes.forEach(function (i) { x += nodes[i].x; y += nodes[i].y; });
    return { x: x / schema.nodes.length, y: y / schema.nodes.length };
  }

  // The minimap: the whole map in small, its tables in their schemas'
  // colours, and the window as a rectangle. A click or drag on it centres
  // the view there. Its picture is made once (again when a schema is
  // toggled); each frame draws only the rectangle.
  var minimap = { canvas: null, ctx: null, picture: null, k: 1, x0: 0, y0: 0, size: 160 };

  function buildMinimap() {
    minimap.canvas = h('canvas', { id: 'nv-minimap', class: 'nv-card', width: String(minimap.size), height: String(minimap.size),
      role: 'img', 'aria-label': 'Overview of the whole map; click to go there' });
    app.appendChild(minimap.canvas);
    minimap.ctx = minimap.canvas.getContext('2d');
    var f = frame();
    minimap.k = minimap.size / Math.max(f.x1 - f.x0, f.y1 - f.y0);
    minimap.x0 = f.x0 - (minimap.size / minimap.k - (f.x1 - f.x0)) / 2;
    minimap.y0 = f.y0 - (minimap.size / minimap.k - (f.y1 - f.y0)) / 2;
    var go = function (e) {
      if (e.type === 'pointermove' && !(e.buttons & 1)) return;
      var box = minimap.canvas.getBoundingClientRect();
      var x = minimap.x0 + (e.clientX - box.left) * (minimap.size / box.width) / minimap.k;
      var y = minimap.y0 + (e.clientY - box.top) * (minimap.size / box.height) / minimap.k;
      centreOn(x, y, view.k, { x: 0, y: 0, w: screen.w, h: screen.h });
    };
    minimap.canvas.addEventListener('pointerdown', go);
    minimap.canvas.addEventListener('pointermove', go);
  }

  function drawMinimap() {
    if (!minimap.canvas) return;
    var ctx = minimap.ctx, size = minimap.size;
    if (!minimap.picture) {
      if (!farData) buildFarData();
      var picture = document.createElement('canvas');
      picture.width = size;
      picture.height = size;
      var pc = picture.getContext('2d');
      pc.fillStyle = far.paper;
      pc.fillRect(0, 0, size, size);
      pc.setTransform(minimap.k, 0, 0, minimap.k, -minimap.x0 * minimap.k, -minimap.y0 * minimap.k);
      farData.tables.forEach(function (group) {
        pc.fillStyle = schemaColour(group.schema, false);
        var t = group.xyr;
        for (var i = 0; i < t.length; i += 3) {
          var r = Math.max(t[i + 2], 1 / minimap.k);
          pc.fillRect(t[i] - r, t[i + 1] - r, 2 * r, 2 * r);
        }
      });
      minimap.picture = picture;
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(minimap.picture, 0, 0);
    var w = windowRect();
    ctx.strokeStyle = '#0f766e';
    ctx.lineWidth = 2;
    ctx.strokeRect((w.x0 - minimap.x0) * minimap.k, (w.y0 - minimap.y0) * minimap.k,
      Math.max(3, (w.x1 - w.x0) * minimap.k), Math.max(3, (w.y1 - w.y0) * minimap.k));
  }

  // The table drawn under a point of the far view, if any (the smallest of
  // those that hold it, so that a table on top of a larger one is found).
  function tableAt(x, y) {
    var best = null;
    var slack = 3 / view.k;
    for (var i = 0; i < nodes.length; i++) {
      var n = nodes[i];
      var r = Math.max(n.r, 2 / view.k) + slack;
      var dx = x - n.x, dy = y - n.y;
      if (dx * dx + dy * dy <= r * r && isShown(n) && (!best || n.r < best.r)) best = n;
    }
    return best;
  }

  function requestRender() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(render);
  }

  function render() {
    frameRequested = false;
    var transform = 'matrix(' + view.k + ',0,0,' + view.k + ',' + view.tx + ',' + view.ty + ')';
    viewport.style.transform = transform;
    overlay.root.style.transform = transform;
    updateDashes();
    updateDetail();
    updateCulling();
    if (selectionDirty) drawSelection();
    if (far.canvas) {
      setFar(detail.enabled && view.k < detail.labelsAt);
      if (far.on) drawFar();
      else drawMinimap();
    }
    if (lazyLeft && detail.columns) requestTidy(); // orbits for what came into view
    zoomLabel.textContent = Math.round(view.k * 100) + '%';
    scheduleHash();
    scrollPanel();
  }

  // ------------------------------------------------------------ selection

  var selection = null; // { type: 'table', node, column } or { type: 'schema', schema }

  function isShown(node) { return !schemas[node.schemaIndex].hidden; }

  var BRIEF_ABOVE = 40; // neighbours above which they are shown in brief

  function clearOverlay() {
    overlay.edges.replaceChildren();
    overlay.marks.replaceChildren();
    overlay.nodes.replaceChildren();
    overlayHeads.clear();
    overlayEdges.clear();
    overlayMembers.clear();
    veil.style.display = 'none';
  }

  // Copies a table's elements into the overlay: all of them, or (`brief`)
  // only its circle and name, which is what a hub's hundreds of neighbours
  // can afford.
  function cloneRun(node, column, brief) {
    overlayMembers.add(node.index);
    eachInRun(node, function (el) {
      if (brief && el !== node.head && !(el.localName === 'text' && el.classList.contains('hash'))) return;
      var copy = el.cloneNode(true);
      copy.classList.remove('nv-culled', 'nv-hidden');
      if (el === node.head) overlayHeads.set(copy, node.index);
      if (column !== null && copy.classList.contains('system-column-wrap') &&
          copy.getAttribute('data-column-name') === column) {
        copy.classList.add('nv-column-hit');
      }
      overlay.nodes.appendChild(copy);
    });
  }

  function halo(x, y, r, className) {
    overlay.marks.appendChild(svgEl('circle', { class: className, cx: x, cy: y, r: r }));
  }

  var selectionDirty = false; // the overlay waits for the next frame

  function drawSelection() {
    selectionDirty = false;
    clearOverlay();
    if (!selection) return;
    if (selection.type === 'schema') {
      var s = selection.schema;
      var d = veil.dataset.rect;
      if (s.R > 0) {
        d += 'M' + (s.cx - s.R) + ' ' + s.cy + 'a' + s.R + ' ' + s.R + ' 0 1 0 ' + (2 * s.R) + ' 0' +
          'a' + s.R + ' ' + s.R + ' 0 1 0 ' + (-2 * s.R) + ' 0Z';
        halo(s.cx, s.cy, s.R, 'nv-halo nv-halo-schema');
      }
      veil.setAttribute('d', d);
      veil.style.display = '';
      if (s.R <= 0) s.nodes.forEach(function (i) { cloneRun(nodes[i], null); });
      return;
    }
    var node = selection.node;
    var neighbours = new Set();
    // Close up on a large map, what lies outside the kept region (see
    // updateCulling) is left out of the overlay as well; it is drawn again
    // when the region moves. Seen from afar everything is in it.
    var clip = detail.enabled && cullFar === false;
    function addEdge(edgeIdx, className, other) {
      var edge = edges[edgeIdx];
      if (other < 0 || !isShown(nodes[other])) return;
      if (other !== node.index) neighbours.add(other);
      if (clip && edgeOut(edge)) return;
      var copy = edge.wrap.cloneNode(true);
      copy.classList.remove('nv-culled', 'nv-hidden');
      copy.classList.add(className);
      overlayEdges.set(copy, edgeIdx);
      overlay.edges.appendChild(copy);
    }
    wrapsOf(node.out.concat(node.in).map(function (i) { return edges[i]; })
      .filter(function (e) { return !clip || !edgeOut(e); }));
    node.out.forEach(function (i) { addEdge(i, 'nv-out', edges[i].to); });
    node.in.forEach(function (i) { addEdge(i, 'nv-in', edges[i].from); });
    veil.setAttribute('d', veil.dataset.rect);
    veil.style.display = '';
    var brief = neighbours.size > BRIEF_ABOVE;
    neighbours.forEach(function (i) {
      var n = nodes[i];
      if (clip && nodeOut(n)) return;
      halo(n.x, n.y, n.r + 5, 'nv-halo nv-halo-neighbour');
      cloneRun(n, null, brief);
    });
    halo(node.x, node.y, node.r + 9, 'nv-halo');
    cloneRun(node, selection.column);
  }

  function selectTable(node, options) {
    options = options || {};
    queueLabels();
    if (!isShown(node)) setSchemaHidden(schemas[node.schemaIndex], false);
    selection = { type: 'table', node: node, column: options.column == null ? null : options.column };
    drawColumns([node]); // the overlay and the panel show them
    // On a large map the overlay is drawn in the next frame, once the view
    // (and with it the region the overlay keeps) is settled.
    if (detail.enabled) selectionDirty = true;
    else drawSelection();
    showTablePanel(node, selection.column);
    markLegend();
    if (options.zoom) zoomToNode(node);
    if (selectionDirty) requestRender();
    scheduleHash();
  }

  function selectSchema(schema, options) {
    options = options || {};
    if (schema.hidden) setSchemaHidden(schema, false);
    selection = { type: 'schema', schema: schema };
    drawSelection();
    showSchemaPanel(schema);
    markLegend();
    if (options.zoom) zoomToSchema(schema);
    scheduleHash();
  }

  function clearSelection() {
    if (!selection) return;
    queueLabels();
    selection = null;
    drawSelection();
    panel.hidden = true;
    app.classList.remove('nv-has-panel');
    panelBody.replaceChildren();
    markLegend();
    scheduleHash();
  }

  // ------------------------------------------------------------- the panel

  function tableLink(node) {
    return h('a', { href: '#table=' + node.key, 'data-node': String(node.index) },
      h('span', { class: 'nv-link-schema' }, node.schema + '.'), node.name);
  }

  function schemaLink(schema) {
    return h('a', { href: '#schema=' + enc(schema.name), 'data-schema-index': String(schema.index) }, schema.name);
  }

  function facts(rows) {
    var list = h('dl', { class: 'nv-facts' });
    rows.forEach(function (row) { list.append(h('dt', null, row[0]), h('dd', null, row[1])); });
    return list;
  }

  // The panel opens at its top, or with `row` in the middle. It is scrolled
  // in the next frame, after the view's changes for that frame: scrolling
  // lays the page out, and doing it any earlier would lay it out once more
  // for the frame itself.
  var panelScroll = null;

  function openPanel(children, row) {
    panelBody.replaceChildren.apply(panelBody, children.filter(function (c) { return c != null; }));
    panel.hidden = false;
    app.classList.add('nv-has-panel');
    if (panelScroll === null) {
      requestAnimationFrame(function () { if (!frameRequested) scrollPanel(); }); // else render() does
    }
    panelScroll = row || panel;
  }

  function scrollPanel() {
    var target = panelScroll;
    panelScroll = null;
    if (target === null || panel.hidden) return;
    if (target === panel) panel.scrollTop = 0;
    else if (target.isConnected) target.scrollIntoView({ block: 'center' });
  }

  function describeColumns(edgeWrap) {
    var text = edgeWrap.getAttribute('data-fk-columns');
    if (!text) return null;
    var at = text.indexOf('->');
    return at >= 0 && text.indexOf('->', at + 2) < 0
      ? text.slice(0, at) + ' \u2192 ' + text.slice(at + 2)
      : text;
  }

  function edgeItem(edge, other, outgoing) {
    var wrap = edge.wrap;
    var notes = [];
    var cols = describeColumns(wrap);
    if (cols) notes.push(cols);
    var onDelete = wrap.getAttribute('data-on-delete');
    if (onDelete) notes.push('ON DELETE ' + onDelete);
    if (wrap.getAttribute('data-fk-type') === 'inferred') notes.push('inferred');
    return h('li', { class: outgoing ? 'nv-out' : 'nv-in' },
      tableLink(other), notes.length ? h('div', { class: 'nv-via' }, notes.join(' \u00b7 ')) : null);
  }

  // A table's keys in one direction: listed, or, when there are many (a
  // hub's hundreds), grouped by the schema of the table at the other end,
  // largest group first, each group's list made when it is first opened.
  var GROUP_ABOVE = 60;
  var pendingGroups = new WeakMap(); // <details> -> the keys it will list

  function edgeSection(title, list, node, outgoing) {
    var found = [];
    list.forEach(function (i) {
      var edge = edges[i];
      var other = outgoing ? edge.to : edge.from;
      if (other >= 0) found.push({ edge: edge, other: nodes[other] });
    });
    var listClass = 'nv-links ' + (outgoing ? 'nv-outgoing' : 'nv-incoming');
    var body;
    if (!found.length) {
      body = h('p', { class: 'nv-none' }, outgoing ? 'References no other table.' : 'No table references it.');
    } else if (found.length <= GROUP_ABOVE) {
      wrapsOf(found.map(function (f) { return f.edge; }));
      body = h('ul', { class: listClass }, ...found.map(function (f) { return edgeItem(f.edge, f.other, outgoing); }));
    } else {
      var bySchema = new Map();
      found.forEach(function (f) {
        var group = bySchema.get(f.other.schemaIndex);
        if (!group) bySchema.set(f.other.schemaIndex, group = []);
        group.push(f);
      });
      var ordered = Array.from(bySchema).sort(function (a, b) {
        return b[1].length - a[1].length || (schemas[a[0]].name < schemas[b[0]].name ? -1 : 1);
      });
      body = h('div', { class: 'nv-groups ' + (outgoing ? 'nv-outgoing' : 'nv-incoming') }, ...ordered.map(function (entry) {
        var group = h('details', { class: 'nv-group', 'data-schema-group': schemas[entry[0]].name },
          h('summary', null, schemas[entry[0]].name + ' ', h('span', { class: 'nv-count' }, formatCount(entry[1].length))),
          h('ul', { class: listClass }));
        pendingGroups.set(group, { list: entry[1], outgoing: outgoing });
        return group;
      }));
    }
    return [h('h3', null, title + ' (' + found.length + ')'), body];
  }

  function fillGroup(group) {
    var pending = pendingGroups.get(group);
    if (!pending) return;
    pendingGroups.delete(group);
    wrapsOf(pending.list.map(function (f) { return f.edge; }));
    group.querySelector('ul').append(...pending.list.map(function (f) { return edgeItem(f.edge, f.other, pending.outgoing); }));
  }


  function columnRow(column, hit) {
    var f = column.flags;
    var stats = [];
    if (f.distinct !== null && isFinite(f.distinct)) stats.push(formatCount(f.distinct) + ' distinct');
    if (f.nullFraction !== null && isFinite(f.nullFraction)) stats.push(Math.round(f.nullFraction * 100) + '% null');
    return h('tr', { class: hit ? 'nv-hit' : null },
      h('td', null, column.name === '' ? '?' : column.name,
        column.ambiguous ? h('span', { class: 'nv-badge nv-badge-ambiguous', title: 'may be one column or several' }, '?') : null),
      h('td', { class: 'nv-type' }, column.type),
      h('td', null,
        f.pk ? h('span', { class: 'nv-badge nv-badge-pk', title: 'primary key' }, 'PK') : null,
        f.fk ? h('span', { class: 'nv-badge nv-badge-fk', title: 'foreign key' }, 'FK') : null,
        f.nullable ? h('span', { class: 'nv-badge nv-badge-null', title: 'nullable' }, 'NULL') : null),
      h('td', { class: 'nv-stats' }, stats.join(' \u00b7 ')));
  }

  function showTablePanel(node, column) {
    var head = node.head;
    var rows = intAttr(head, 'data-row-estimate');
    var size = intAttr(head, 'data-size-bytes');
    var fkCount = intAttr(head, 'data-fk-count');
    var indexCount = intAttr(head, 'data-index-count');
    var comment = head.getAttribute('data-comment');
    var columns = columnsOf(node);
    var columnCount = intAttr(head, 'data-column-count');
    if (columnCount === null) columnCount = columns.length;

    // A fact the map does not carry is left out; one it marks unknown says so.
    var factRows = [];
    if (rows !== null) factRows.push(['Rows', rows < 0 ? 'unknown' : '~' + formatCount(rows)]);
    if (size !== null) factRows.push(['Size', formatBytes(size)]);
    factRows.push(['Columns', formatCount(columnCount)]);
    if (fkCount !== null) factRows.push(['Foreign keys', formatCount(fkCount)]);
    if (indexCount !== null) factRows.push(['Indexes', formatCount(indexCount)]);

    var hitRow = null;
    var columnTable = null;
    if (columns.length) {
      columnTable = h('table', { class: 'nv-columns' });
      var body = h('tbody');
      columns.forEach(function (c) {
        var row = columnRow(c, column !== null && c.name === column);
        if (column !== null && c.name === column && !hitRow) hitRow = row;
        body.append(row);
      });
      columnTable.append(body);
    }
    openPanel([
      h('div', { class: 'nv-kicker' }, schemaLink(schemas[node.schemaIndex]), ' \u00b7 ' + kindOf(node)),
      h('h2', null, node.name),
      facts(factRows),
      comment !== null ? h('p', { class: 'nv-comment' }, comment) : null,
      h('h3', null, 'Columns (' + columns.length + ')'),
      columnTable || h('p', { class: 'nv-none' }, 'No columns.'),
      columns.some(function (c) { return c.ambiguous; })
        ? h('p', { class: 'nv-note' }, 'Some column names hold \u201c||\u201d or \u201c::\u201d, which also ' +
          'separate the map\u2019s list of columns: entries marked ? may stand for one column or several.') : null,
    ].concat(edgeSection('References', node.out, node, true),
      edgeSection('Referenced by', node.in, node, false)), hitRow);
  }

  function showSchemaPanel(schema) {
    var wrap = schema.wrap;
    var tables = wrap ? intAttr(wrap, 'data-table-count') : null;
    var fks = wrap ? intAttr(wrap, 'data-direct-fk-count') : null;
    var rows = wrap ? intAttr(wrap, 'data-total-rows') : null;
    var factRows = [['Tables', formatCount(tables === null ? schema.nodes.length : tables)]];
    if (fks !== null) factRows.push(['Foreign keys', formatCount(fks)]);
    if (rows !== null) factRows.push(['Rows', '~' + formatCount(rows)]);
    var LIMIT = 500;
    var items = schema.nodes.slice(0, LIMIT).map(function (i) {
      var n = nodes[i];
      return h('li', null, h('a', { href: '#table=' + n.key, 'data-node': String(i) }, n.name));
    });
    openPanel([
      h('div', { class: 'nv-kicker' }, 'schema'),
      h('h2', null, schema.name),
      facts(factRows),
      h('h3', null, 'Tables (' + schema.nodes.length + ')'),
      items.length ? h('ul', { class: 'nv-links' }, ...items) : h('p', { class: 'nv-none' }, 'No tables.'),
      schema.nodes.length > LIMIT
        ? h('p', { class: 'nv-none' }, '+' + (schema.nodes.length - LIMIT) + ' more; search to find them.') : null,
    ]);
  }

  // --------------------------------------------------------------- schemas

  function setEdgeVisibility(edge) {
    var hidden = (edge.from >= 0 && !isShown(nodes[edge.from])) || (edge.to >= 0 && !isShown(nodes[edge.to]));
    if (edge.wrap) edge.wrap.classList.toggle('nv-hidden', hidden); // else set when it is made
  }

  function setSchemaHidden(schema, hidden) {
    if (schema.hidden === hidden) return;
    schema.hidden = hidden;
    farData = null;
    minimap.picture = null;
    if (far.canvas) requestRender();
    if (schema.wrap) schema.wrap.classList.toggle('nv-hidden', hidden);
    schema.nodes.forEach(function (i) { nodes[i].run.classList.toggle('nv-hidden', hidden); });
    schema.nodes.forEach(function (i) {
      nodes[i].out.forEach(function (e) { setEdgeVisibility(edges[e]); });
      nodes[i].in.forEach(function (e) { setEdgeVisibility(edges[e]); });
    });
    var item = schemaList.children[schema.index];
    if (item) {
      item.classList.toggle('nv-off', hidden);
      item.querySelector('input').checked = !hidden;
    }
    if (selection) {
      var gone = selection.type === 'table' ? !isShown(selection.node) : selection.schema.hidden;
      if (gone) clearSelection();
      else drawSelection();
    }
    scheduleHash();
  }

  function buildLegend() {
    if (!schemas.length) {
      legend.hidden = true;
      return;
    }
    schemas.forEach(function (schema) {
      schemaList.append(h('li', null,
        h('input', { type: 'checkbox', checked: '', 'data-schema-index': String(schema.index),
          'aria-label': 'Show schema ' + schema.name, title: 'Show or hide this schema' }),
        h('button', { type: 'button', 'data-schema-index': String(schema.index), title: 'Select this schema' },
          schema.name),
        h('span', { class: 'nv-count' }, formatCount(schema.nodes.length))));
    });
  }

  function markLegend() {
    var current = selection && selection.type === 'schema' ? selection.schema.index
      : selection ? selection.node.schemaIndex : -1;
    for (var i = 0; i < schemaList.children.length; i++) {
      schemaList.children[i].classList.toggle('nv-current', i === current);
    }
  }

  // ---------------------------------------------------------------- search

  var searchIndex = null;
  var results = [];
  var activeResult = -1;

  function buildSearchIndex() {
    searchIndex = [];
    nodes.forEach(function (node) {
      var name = node.name.toLowerCase();
      var qualified = node.schema.toLowerCase() + '.' + name;
      searchIndex.push({ node: node.index, column: null, keys: [name, qualified] });
      columnNamesOf(node).forEach(function (column) {
        var c = column.toLowerCase();
        searchIndex.push({ node: node.index, column: column, keys: [c, name + '.' + c, qualified + '.' + c] });
      });
    });
  }

  var searchTotal = 0;
  var searchedNodes = new Set();
  var searchTypos = false;

  function runSearch(text) {
    var query = text.trim().toLowerCase();
    if (query !== '' && !searchIndex) buildSearchIndex();
    var found = NolvaSearch.search(searchIndex || [], query, 50);
    results = found.results;
    searchedNodes = new Set(results.map(function (e) { return e.node; }));
    queueLabels();
    searchTotal = found.total;
    searchTypos = found.typos;
    activeResult = results.length ? 0 : -1;
    drawResults(query, text.trim() !== '');
  }

  function highlighted(text, query) {
    var at = query ? text.toLowerCase().indexOf(query) : -1;
    var span = h('span', { class: 'nv-result-name' });
    if (at < 0) span.append(text);
    else span.append(text.slice(0, at), h('mark', null, text.slice(at, at + query.length)), text.slice(at + query.length));
    return span;
  }

  function drawResults(query, open) {
    var items = results.map(function (entry, i) {
      var node = nodes[entry.node];
      var label = node.schema + '.' + node.name + (entry.column === null ? '' : '.' + entry.column);
      var meta = entry.column === null ? kindOf(node) : 'column';
      if (!isShown(node)) meta += ', hidden';
      return h('li', { id: 'nv-result-' + i, role: 'option', 'data-result': String(i),
        'aria-selected': i === activeResult ? 'true' : 'false' },
      highlighted(label, query), h('span', { class: 'nv-result-meta' }, meta));
    });
    if (open && !items.length) items.push(h('li', { class: 'nv-empty', role: 'option', 'aria-disabled': 'true' }, 'No table or column matches.'));
    else if (open) {
      // How many matched in all, and whether only near misses did.
      var tables = results.filter(function (e) { return e.column === null; }).length;
      var note = (searchTotal > results.length ? 'first ' + results.length + ' of ' + formatCount(searchTotal) + ' matches'
        : plural(searchTotal, 'match', 'matches')) + ' \u00b7 ' + plural(tables, 'table', 'tables') + ', ' +
        plural(results.length - tables, 'column', 'columns') + (searchTotal > results.length ? ' shown' : '') +
        (searchTypos ? ' \u00b7 spelled differently' : '');
      items.push(h('li', { class: 'nv-total', role: 'presentation' }, note));
    }
    resultList.replaceChildren.apply(resultList, items);
    resultList.hidden = !open;
    searchInput.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (activeResult >= 0) searchInput.setAttribute('aria-activedescendant', 'nv-result-' + activeResult);
    else searchInput.removeAttribute('aria-activedescendant');
  }

  function moveActive(step) {
    if (!results.length) return;
    activeResult = (activeResult + step + results.length) % results.length;
    for (var i = 0; i < resultList.children.length; i++) {
      resultList.children[i].setAttribute('aria-selected', i === activeResult ? 'true' : 'false');
    }
    searchInput.setAttribute('aria-activedescendant', 'nv-result-' + activeResult);
    resultList.children[activeResult].scrollIntoView({ block: 'nearest' });
  }

  function closeResults() {
    resultList.hidden = true;
    searchInput.setAttribute('aria-expanded', 'false');
  }

  function pickResult(i) {
    var entry = results[i];
    if (!entry) return;
    closeResults();
    searchInput.blur();
    selectTable(nodes[entry.node], { zoom: true, column: entry.column });
  }

  // ------------------------------------------------------------ deep links

  // The fragment holds the selection, the view and the hidden schemas:
  //   #table=<schema>/<name>[&column=<name>] or #schema=<name>,
  //   &view=<x>,<y>,<scale> (the canvas point at the window's centre),
  //   &hide=<schema>/<schema>...
  // Every name is percent-encoded, so '/', '&' and '=' only ever separate.
  var hashTimer = 0;
  var writtenHash = null;

  function currentHash() {
    var parts = [];
    if (selection && selection.type === 'table') {
      parts.push('table=' + selection.node.key);
      if (selection.column !== null) parts.push('column=' + enc(selection.column));
    } else if (selection) {
      parts.push('schema=' + enc(selection.schema.name));
    }
    if (!view.fitted) {
      var cx = (screen.w / 2 - view.tx) / view.k;
      var cy = (screen.h / 2 - view.ty) / view.k;
      parts.push('view=' + cx.toFixed(1) + ',' + cy.toFixed(1) + ',' + Number(view.k.toPrecision(5)));
    }
    var hidden = schemas.filter(function (s) { return s.hidden; }).map(function (s) { return enc(s.name); });
    if (hidden.length) parts.push('hide=' + hidden.join('/'));
    return parts.length ? '#' + parts.join('&') : '';
  }

  function scheduleHash() {
    if (!ready) return;
    clearTimeout(hashTimer);
    hashTimer = setTimeout(writeHash, 200);
  }

  function writeHash() {
    var hash = currentHash();
    if (hash === location.hash || (hash === '' && location.hash === '')) {
      writtenHash = location.hash;
      return;
    }
    // A new selection is a new history entry, so that Back returns to the
    // one before; a moved view or a toggled schema rewrites the current one.
    var fresh = selectionPart(hash) !== selectionPart(location.hash);
    writtenHash = hash;
    var url = hash === '' ? location.pathname + location.search : hash;
    try {
      if (fresh) history.pushState(null, '', url);
      else history.replaceState(history.state, '', url);
    } catch (err) {
      if (fresh) location.assign(hash === '' ? '#' : hash);
      else location.replace(hash === '' ? '#' : hash);
    }
  }

  function selectionPart(hash) {
    var state = parseHash(hash);
    return state.table ? 'table=' + state.table + '&column=' + (state.column || '') : state.schema ? 'schema=' + state.schema : '';
  }

  function decode(text) {
    try { return decodeURIComponent(text); } catch (err) { return null; }
  }

  function parseHash(hash) {
    var state = {};
    hash.replace(/^#/, '').split('&').forEach(function (pair) {
      var at = pair.indexOf('=');
      if (at > 0) state[pair.slice(0, at)] = pair.slice(at + 1);
    });
    return state;
  }

  function applyHash(hash, initial) {
    var state = parseHash(hash);
    var hide = new Set();
    if (state.hide) {
      state.hide.split('/').forEach(function (part) {
        var name = decode(part);
        if (name !== null) hide.add(name);
      });
    }
    schemas.forEach(function (s) { setSchemaHidden(s, hide.has(s.name)); });

    var target = null;
    if (state.table) {
      // Keys are matched in their canonical encoding, whatever the address
      // bar did to the characters.
      var parts = state.table.split('/').map(decode);
      if (parts.length >= 2 && parts[0] !== null && parts[1] !== null) {
        var key = enc(parts[0]) + '/' + enc(parts[1]) + (parts.length > 2 && parts[2] !== '1' ? '/' + parts[2] : '');
        var found = nodeByKey.get(key);
        if (found !== undefined) target = { type: 'table', node: nodes[found] };
      }
    } else if (state.schema) {
      var schemaName = decode(state.schema);
      var schema = schemaName === null ? undefined : schemaByName.get(schemaName);
      if (schema) target = { type: 'schema', schema: schema };
    }

    var viewParts = state.view ? state.view.split(',').map(Number) : [];
    var hasView = viewParts.length === 3 && viewParts.every(isFinite) && viewParts[2] > 0;
    if (!target) clearSelection();
    else if (target.type === 'table') {
      selectTable(target.node, { zoom: !hasView, column: state.column ? decode(state.column) : null });
    } else {
      selectSchema(target.schema, { zoom: !hasView });
    }
    if (hasView) centreOn(viewParts[0], viewParts[1], viewParts[2], { x: 0, y: 0, w: screen.w, h: screen.h });
    else if (!target && (initial || !view.fitted)) fitView();
  }

  // ---------------------------------------------------------------- events

  var pointers = new Map();
  var gesture = null;
  var suppressClick = false;

  function localPoint(e) { return { x: e.clientX - screen.x, y: e.clientY - screen.y }; }

  function startPan(id, p, moved) {
    gesture = { type: 'pan', id: id, x0: p.x, y0: p.y, tx0: view.tx, ty0: view.ty, moved: moved };
  }

  function startPinch() {
    var pts = Array.from(pointers.values());
    var a = pts[0], b = pts[1];
    gesture = {
      type: 'pinch',
      d0: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)),
      mx: (a.x + b.x) / 2, my: (a.y + b.y) / 2,
      k0: view.k, tx0: view.tx, ty0: view.ty,
    };
  }

  function onPointerDown(e) {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (pointers.size === 0) suppressClick = false;
    pointers.set(e.pointerId, localPoint(e));
    if (pointers.size === 1) startPan(e.pointerId, localPoint(e), false);
    else if (pointers.size === 2) {
      startPinch();
      pointers.forEach(function (_, id) { try { svg.setPointerCapture(id); } catch (err) { /* already gone */ } });
    }
  }

  function onPointerMove(e) {
    if (!pointers.has(e.pointerId) || !gesture) return;
    var p = localPoint(e);
    pointers.set(e.pointerId, p);
    if (gesture.type === 'pan') {
      if (e.pointerId !== gesture.id) return;
      var dx = p.x - gesture.x0, dy = p.y - gesture.y0;
      if (!gesture.moved) {
        if (Math.hypot(dx, dy) < 4) return;
        gesture.moved = true;
        // Capture only once the pointer really drags, so that a plain click
        // still reaches the element under it.
        try { svg.setPointerCapture(e.pointerId); } catch (err) { /* already gone */ }
        stage.classList.add('nv-dragging');
      }
      view.tx = gesture.tx0 + dx;
      view.ty = gesture.ty0 + dy;
      view.fitted = false;
      requestRender();
      return;
    }
    var pts = Array.from(pointers.values());
    var a = pts[0], b = pts[1];
    var k = clamp(gesture.k0 * Math.hypot(a.x - b.x, a.y - b.y) / gesture.d0, limits.min, limits.max);
    var cx = (gesture.mx - gesture.tx0) / gesture.k0;
    var cy = (gesture.my - gesture.ty0) / gesture.k0;
    view.k = k;
    view.tx = (a.x + b.x) / 2 - cx * k;
    view.ty = (a.y + b.y) / 2 - cy * k;
    view.fitted = false;
    requestRender();
  }

  function onPointerUp(e) {
    if (!pointers.delete(e.pointerId)) return;
    if (gesture && (gesture.type === 'pinch' || gesture.moved)) suppressClick = true;
    if (pointers.size === 1) {
      // One finger left after a pinch: it goes on panning from here.
      var rest = pointers.entries().next().value;
      startPan(rest[0], rest[1], true);
    } else if (pointers.size === 0) {
      gesture = null;
      stage.classList.remove('nv-dragging');
    }
  }

  function onWheel(e) {
    e.preventDefault();
    var dy = e.deltaY;
    if (e.deltaMode === 1) dy *= 16;
    else if (e.deltaMode === 2) dy *= screen.h;
    // Pinching on a touchpad arrives as a wheel with the control key held.
    var p = localPoint(e);
    zoomAt(Math.exp(-dy * (e.ctrlKey ? 0.01 : 0.0015)), p.x, p.y);
  }

  // Which table, edge or schema an event target belongs to.
  function nodeOfRunElement(el, heads) {
    var head = el;
    while (head && !head.classList.contains('system-node-wrap')) head = head.previousElementSibling;
    var i = head ? heads.get(head) : undefined;
    return i === undefined ? null : nodes[i];
  }

  function hitTest(target, p) {
    for (var el = target; el && el !== svg; el = el.parentNode) {
      var parent = el.parentNode;
      var inRun = parent && runIndex.has(parent);
      if (inRun || parent === overlay.nodes) {
        var node = inRun ? nodes[runIndex.get(parent)] : nodeOfRunElement(el, overlayHeads);
        if (!node) return null;
        var column = el.classList.contains('system-column-wrap') ? el.getAttribute('data-column-name') : null;
        return { type: 'table', node: node, column: column };
      }
      if (parent === groups.edges || parent === overlay.edges) {
        var e = (parent === groups.edges ? edgeIndex : overlayEdges).get(el);
        if (e === undefined || edges[e].from < 0) return null;
        return { type: 'table', node: nodes[edges[e].from], column: null };
      }
      if (parent === groups.schemas) {
        var s = schemaByWrap.get(el);
        return s ? { type: 'schema', schema: s } : null;
      }
    }
    var x = (p.x - view.tx) / view.k, y = (p.y - view.ty) / view.k;
    if (far.on) {
      var found = tableAt(x, y);
      if (found) return { type: 'table', node: found, column: null };
    }
    // Empty space: a click within a few pixels of a schema ring selects it.
    var best = null, bestGap = 8;
    schemas.forEach(function (s) {
      if (s.hidden || s.R <= 0) return;
      var gap = Math.abs(Math.hypot(x - s.cx, y - s.cy) - s.R) * view.k;
      if (gap <= bestGap) { best = s; bestGap = gap; }
    });
    return best ? { type: 'schema', schema: best } : null;
  }

  function onMapClick(e) {
    if (suppressClick) { suppressClick = false; return; }
    var hit = hitTest(e.target, localPoint(e));
    if (!hit) clearSelection();
    else if (hit.type === 'schema') selectSchema(hit.schema, {});
    else selectTable(hit.node, { column: hit.column });
  }

  var help = document.getElementById('nv-help');
  var helpButton = document.querySelector('#nv-controls button[data-action="help"]');

  function toggleHelp() {
    help.hidden = !help.hidden;
    helpButton.setAttribute('aria-expanded', help.hidden ? 'false' : 'true');
  }

  function isTyping(target) {
    return target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement &&
      target.type !== 'checkbox' && target.type !== 'button') || (target && target.isContentEditable);
  }

  function onKeyDown(e) {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || isTyping(e.target)) return;
    var step = e.shiftKey ? 240 : 60;
    switch (e.key) {
      case '+': case '=': case 'Add': zoomCentre(ZOOM_STEP); break;
      case '-': case '_': case 'Subtract': zoomCentre(1 / ZOOM_STEP); break;
      case '0': fitView(); break;
      case 'ArrowLeft': panBy(step, 0); break;
      case 'ArrowRight': panBy(-step, 0); break;
      case 'ArrowUp': panBy(0, step); break;
      case 'ArrowDown': panBy(0, -step); break;
      case '/': searchInput.focus(); searchInput.select(); break;
      case '?': toggleHelp(); break;
      case 'f':
        if (!selection) return;
        if (selection.type === 'table') zoomToNode(selection.node);
        else zoomToSchema(selection.schema);
        break;
      case 'Escape':
        if (!help.hidden) toggleHelp();
        else if (selection) clearSelection();
        else return;
        break;
      default: return;
    }
    e.preventDefault();
  }

  function onSearchKey(e) {
    switch (e.key) {
      case 'ArrowDown': moveActive(1); break;
      case 'ArrowUp': moveActive(-1); break;
      case 'Enter':
        if (resultList.hidden) runSearch(searchInput.value);
        pickResult(activeResult);
        break;
      case 'Escape':
        if (!resultList.hidden) closeResults();
        else searchInput.blur();
        break;
      default: return;
    }
    e.preventDefault();
  }

  function onPanelClick(e) {
    var summary = e.target.closest('summary');
    if (summary && summary.parentNode.classList.contains('nv-group')) { fillGroup(summary.parentNode); return; }
    var link = e.target.closest('a[data-node], a[data-schema-index]');
    if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
    e.preventDefault();
    if (link.hasAttribute('data-node')) selectTable(nodes[Number(link.getAttribute('data-node'))], { zoom: true });
    else selectSchema(schemas[Number(link.getAttribute('data-schema-index'))], { zoom: true });
  }

  function onLegendEvent(e) {
    var el = e.target.closest('[data-schema-index]');
    if (!el) return;
    var schema = schemas[Number(el.getAttribute('data-schema-index'))];
    if (e.type === 'change' && el.localName === 'input') setSchemaHidden(schema, !el.checked);
    else if (e.type === 'click' && el.localName === 'button') selectSchema(schema, { zoom: true });
  }

  function onResize() {
    var cx = (screen.w / 2 - view.tx) / view.k, cy = (screen.h / 2 - view.ty) / view.k;
    measureScreen();
    updateLimits();
    if (view.fitted) fitView();
    else centreOn(cx, cy, view.k, { x: 0, y: 0, w: screen.w, h: screen.h });
  }

  function bindEvents() {
    svg.addEventListener('pointerdown', onPointerDown);
    svg.addEventListener('pointermove', onPointerMove);
    svg.addEventListener('pointerup', onPointerUp);
    svg.addEventListener('pointercancel', onPointerUp);
    svg.addEventListener('wheel', onWheel, { passive: false });
    svg.addEventListener('click', onMapClick);
    document.addEventListener('keydown', onKeyDown);
    searchInput.addEventListener('input', function () { runSearch(searchInput.value); });
    searchInput.addEventListener('keydown', onSearchKey);
    searchInput.addEventListener('focus', function () { if (searchInput.value.trim()) runSearch(searchInput.value); });
    resultList.addEventListener('mousedown', function (e) { e.preventDefault(); });
    resultList.addEventListener('click', function (e) {
      var item = e.target.closest('li[data-result]');
      if (item) pickResult(Number(item.getAttribute('data-result')));
    });
    document.addEventListener('pointerdown', function (e) {
      if (!e.target.closest('#nv-search-box')) closeResults();
    });
    panel.addEventListener('click', onPanelClick);
    document.getElementById('nv-panel-close').addEventListener('click', clearSelection);
    document.getElementById('nv-legend-toggle').addEventListener('click', function (e) {
      var body = document.getElementById('nv-legend-body');
      body.hidden = !body.hidden;
      e.currentTarget.setAttribute('aria-expanded', body.hidden ? 'false' : 'true');
    });
    schemaList.addEventListener('change', onLegendEvent);
    schemaList.addEventListener('click', onLegendEvent);
    document.getElementById('nv-controls').addEventListener('click', function (e) {
      var button = e.target.closest('button[data-action]');
      if (!button) return;
      var action = button.getAttribute('data-action');
      if (action === 'zoom-in') zoomCentre(ZOOM_STEP);
      else if (action === 'zoom-out') zoomCentre(1 / ZOOM_STEP);
      else if (action === 'help') toggleHelp();
      else fitView();
    });
    window.addEventListener('resize', onResize);
    // Back and Forward (and an edited address) bring their entry's state.
    function followAddress() {
      if (location.hash === writtenHash) return;
      writtenHash = location.hash;
      applyHash(location.hash, false);
    }
    window.addEventListener('hashchange', followAddress);
    window.addEventListener('popstate', followAddress);
  }

  // ----------------------------------------------------------------- start

  var ready = false;
  // Milliseconds since the page's navigation began: when the script started
  // (the page was read), the map was parsed, indexed, ready, first drawn.
  var timings = { script: started, parsed: mapLoaded, nodes: 0, indexed: 0, ready: 0, firstFrame: 0 };

  function start() {
    readCanvas();
    var tableCount = groups.tables ? groups.tables.querySelectorAll(HEADS).length : 0;
    if (lazyColumns && lazyColumns.length !== tableCount) {
      lazyColumns = null; // not this map's orbits: draw the tables without them
      lazyLeft = 0;
    }
    detail.enabled = tableCount > LOD_ABOVE;
    indexNodes();
    timings.nodes = performance.now();
    indexEdges();
    if (detail.enabled) {
      // Keys too start out of the document, in one step when they are all
      // the group holds.
      if (edges.every(function (e) { return e.culled; })) {
        // still text: nothing to take out
      } else if (groups.edges && groups.edges.childElementCount === edges.length) {
        groups.edges.replaceChildren();
        edges.forEach(function (e) { e.culled = true; });
      } else {
        edges.forEach(function (e) { detach(e, e.wrap); });
      }
    }
    indexSchemas();
    assignKeys();
    if (!detail.enabled) {
      // A small map is drawn whole.
      wrapsOf(edges);
      edges.forEach(function (e) { attach(e, e.wrap, groups.edges); });
      drawColumns(nodes);
      queueLabels();
    }
    timings.indexed = performance.now();
    bounds = { x0: 0, y0: 0, x1: canvas.w, y1: canvas.h };
    nodes.forEach(function (n) {
      bounds.x0 = Math.min(bounds.x0, n.x - n.r - 120);
      bounds.y0 = Math.min(bounds.y0, n.y - n.r - 120);
      bounds.x1 = Math.max(bounds.x1, n.x + n.r + 120);
      bounds.y1 = Math.max(bounds.y1, n.y + n.r + 120);
    });
    buildViewport();
    buildLegend();
    countsLabel.textContent = describeRelations() + ' \u00b7 ' +
      plural(edges.length, 'foreign key', 'foreign keys') + ' \u00b7 ' +
      plural(schemas.length, 'schema', 'schemas');
    svg.classList.toggle('nv-lod', detail.enabled);
    if (detail.enabled) {
      buildFarCanvas();
      buildMinimap();
    }
    measureScreen();
    updateLimits();
    bindEvents();
    applyHash(location.hash, true);
    render();
    app.classList.remove('nv-loading');
    message.textContent = '';
    ready = true;
    writtenHash = location.hash;
    timings.ready = performance.now();
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        timings.firstFrame = performance.now();
        document.documentElement.setAttribute('data-viewer', 'ready');
      });
    });
  }

  // Read-only facts for scripts that drive the page (tests, measurements).
  window.nolvaViewer = Object.freeze({
    get ready() { return ready; },
    get timings() { return Object.assign({}, timings); },
    get view() { return { k: view.k, tx: view.tx, ty: view.ty, fitted: view.fitted }; },
    get selection() {
      if (!selection) return null;
      if (selection.type === 'schema') return { type: 'schema', schema: selection.schema.name };
      return { type: 'table', schema: selection.node.schema, name: selection.node.name, column: selection.column };
    },
    get counts() { return { tables: nodes.length, edges: edges.length, schemas: schemas.length }; },
    // Every table, whether its elements are in the document.
    tables: function () {
      return nodes.map(function (n) { return { schema: n.schema, name: n.name, drawn: n.run.isConnected }; });
    },
    get detail() { return { columns: detail.columns, labels: detail.labels, dashes: !dashes.plain }; },
    // Where a table's centre is on screen, in client coordinates.
    locate: function (schema, name) {
      var node = nodes.find(function (n) { return n.schema === schema && n.name === name; });
      if (!node) return null;
      return { x: screen.x + view.tx + node.x * view.k, y: screen.y + view.ty + node.y * view.k, r: node.r * view.k };
    },
  });

  try {
    start();
  } catch (err) {
    app.classList.remove('nv-loading');
    message.textContent = 'The viewer could not read this map: ' + err.message;
    throw err;
  }
}
})();
