  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): a map written in layers: its tables and keys made
  // from the index at once, and into elements only when they are shown.

  // ------------------------------------------------------ tables from text

  // A table of a map written in layers. Its run (the group of its elements)
  // is made when first asked for: empty while its text is still packed, and
  // filled when the text is there (fillRuns), in one parse for all the
  // tables that need it.
  function LazyNode(index, name, schema, x, y, r, kind, rows) {
    this.index = index;
    this.name = name;
    this.schema = schema;
    this.schemaIndex = -1;
    this.x = x;
    this.y = y;
    this.r = r;
    this.kind = kind;
    this.rowEstimate = rows; // null when the map does not say
    this.rows = rows === null ? 0 : Math.max(0, rows);
    this.out = [];
    this.in = [];
    this.key = '';
    this.culled = true;
    this.filled = false;
    this.lazyRun = null;
  }
  var EMPTY_HEAD = svgEl('g', {});
  Object.defineProperty(LazyNode.prototype, 'run', {
    get: function () {
      if (!this.lazyRun) fillRuns([this]);
      return this.lazyRun;
    },
  });
  // The table's wrap, or an element with no attributes while it has none.
  Object.defineProperty(LazyNode.prototype, 'head', {
    get: function () {
      var run = this.run;
      return (this.filled && run.firstElementChild) || EMPTY_HEAD;
    },
  });

  function indexLayeredNodes() {
    var t = layers.index.tables, names = layers.index.schemas;
    for (var i = 0, j = 0; j < t.length; i++, j += 7) {
      nodes.push(new LazyNode(i, String(t[j]), String(names[t[j + 1]]), +t[j + 2] || 0, +t[j + 3] || 0, +t[j + 4] || 0,
        String(t[j + 5]), typeof t[j + 6] === 'number' ? t[j + 6] : null));
    }
    layers.tables.arrived = tablesArrived;
  }

  // Gives each table of `list` its run, and fills the runs whose text is
  // there, all in one parse; asks for the blocks of the others.
  function fillRuns(list) {
    var store = layers.tables, todo = [];
    list.forEach(function (node) {
      if (!node.lazyRun) {
        node.lazyRun = svgEl('g', { class: 'nv-run' });
        if (schemas.length && !isShown(node)) node.lazyRun.classList.add('nv-hidden');
        runIndex.set(node.lazyRun, node.index);
      }
      if (node.filled) return;
      var text = store.text[node.index];
      if (typeof text === 'string') todo.push(node);
      else loadPieces(store, store.of[node.index]);
    });
    if (!todo.length) return;
    var parsed = parseMarkup('<svg xmlns="' + SVG_NS + '">' + todo.map(function (node) {
      return '<g>' + store.text[node.index] + '\n</g>';
    }).join('') + '</svg>').querySelector('svg');
    var holders = parsed ? parsed.children : [];
    todo.forEach(function (node, i) {
      store.text[node.index] = null;
      node.filled = true;
      node.label = undefined;
      var holder = holders[i];
      if (!holder) return;
      var fragment = document.createDocumentFragment();
      while (holder.firstChild) fragment.appendChild(document.adoptNode(holder.firstChild));
      node.lazyRun.appendChild(fragment);
    });
  }

  // Makes the runs of the tables in view (or otherwise asked for) that were
  // waiting for this block, and draws again what shows them.
  function tablesArrived(block) {
    var waiting = [];
    for (var i = block.first; i < block.first + block.count; i++) {
      if (nodes[i].lazyRun && !nodes[i].filled) waiting.push(nodes[i]);
    }
    if (!waiting.length) return;
    fillRuns(waiting);
    queueLabels();
    requestTidy();
    if (!selection || selection.type !== 'table') return;
    var node = selection.node;
    if (waiting.indexOf(node) >= 0) {
      drawColumns([node]);
      showTablePanel(node, selection.column);
    }
    if (waiting.some(function (n) { return overlayMembers.has(n.index); })) {
      selectionDirty = true;
      requestRender();
    }
  }

  // An attribute of a table's wrap: from the element once it is made, else
  // from its text while that is unpacked, else nothing.
  var WRAP_TAG = /^\s*<g class="system-node-wrap"((?:\s+[\w-]+="[^"]*")*)\s*>/;
  function tableAttr(node, name) {
    if (!layers || node.filled) return node.head.getAttribute(name);
    var text = layers.tables.text[node.index];
    var tag = typeof text === 'string' ? WRAP_TAG.exec(text) : null;
    return tag ? attrOfTag(tag[1], name) : null;
  }

  function attrOfTag(attrs, name) {
    var at = attrs.indexOf(' ' + name + '="');
    if (at < 0) return null;
    var start = at + name.length + 3;
    return unescapeXml(attrs.slice(start, attrs.indexOf('"', start)));
  }

  // Whether the text of the tables `tables` (indexes) and the keys `keys`
  // (indexes) is unpacked or made; if not, their blocks are asked for and
  // `fn` is called once they are all in.
  function piecesIn(tables, keys, fn) {
    if (!layers) return true;
    var pending = new Map();
    function want(store, piece) {
      var b = store.of[piece];
      if (!store.blocks[b].done && !pending.has(b + (store === layers.keys ? 'k' : 't'))) {
        pending.set(b + (store === layers.keys ? 'k' : 't'), loadPieces(store, b));
      }
    }
    tables.forEach(function (i) { want(layers.tables, i); });
    keys.forEach(function (i) { if (edges[i].piece !== undefined) want(layers.keys, edges[i].piece); });
    if (!pending.size) return true;
    Promise.all(Array.from(pending.values())).then(fn);
    return false;
  }

  // Whether every table's text is unpacked (or made), and a way to have it so.
  function tablesReady() { return !layers || layers.tables.packed === 0; }
  function whenTablesReady(fn) {
    if (tablesReady()) { fn(); return; }
    loadAllPieces(layers.tables).then(fn);
  }

  // ------------------------------------------------------- keys from text

  var edgeOfPiece = null; // key piece -> edge index, or -1

  function indexLayeredEdges() {
    var k = layers.index.keys;
    edgeOfPiece = new Int32Array(k.length / 3).fill(-1);
    for (var p = 0, j = 0; j < k.length; p++, j += 3) {
      if (k[j + 2] < 0) continue;
      var edge = {
        index: edges.length, piece: p, wrap: null, text: null,
        from: k[j] < nodes.length ? k[j] : -1, to: k[j + 1] < nodes.length ? k[j + 1] : -1,
        inferred: k[j + 2] === 1, culled: true, pending: false,
      };
      edgeOfPiece[p] = edge.index;
      edges.push(edge);
      if (edge.from >= 0) nodes[edge.from].out.push(edge.index);
      if (edge.to >= 0) nodes[edge.to].in.push(edge.index);
    }
    layers.keys.arrived = keysArrived;
  }

  // The text of a key still to be made, or undefined while its block is
  // packed (which is then asked for).
  function keyText(e) {
    if (e.piece === undefined) return e.text;
    var text = layers.keys.text[e.piece];
    if (text === undefined) loadPieces(layers.keys, layers.keys.of[e.piece]);
    return text;
  }

  // Fills the keys that were made before their text was there: the wrap
  // already in use takes the attributes and children of the parsed one.
  function keysArrived(block) {
    var waiting = [];
    for (var p = block.first; p < block.first + block.count; p++) {
      var i = edgeOfPiece[p];
      if (i >= 0 && edges[i].pending) waiting.push(edges[i]);
    }
    if (!waiting.length) return;
    var parsed = parseMarkup('<svg xmlns="' + SVG_NS + '">' + waiting.map(function (e) {
      return layers.keys.text[e.piece];
    }).join('') + '</svg>').querySelector('svg');
    var made = parsed ? Array.from(parsed.children) : [];
    var shown = false;
    waiting.forEach(function (e, i) {
      e.pending = false;
      layers.keys.text[e.piece] = null;
      var from = made[i];
      if (!from) return;
      Array.prototype.forEach.call(from.attributes, function (a) { if (a.name !== 'class') e.wrap.setAttribute(a.name, a.value); });
      from.classList.forEach(function (c) { e.wrap.classList.add(c); });
      while (from.firstChild) e.wrap.appendChild(document.adoptNode(from.firstChild));
      setEdgeVisibility(e);
      shown = shown || overlayEdges.size > 0;
    });
    if (shown && selection) {
      selectionDirty = true;
      requestRender();
    }
    if (selection && selection.type === 'table' && waiting.some(function (e) {
      return e.from === selection.node.index || e.to === selection.node.index;
    })) showTablePanel(selection.node, selection.column);
  }

  // An attribute of a key, from its element or its text; nothing while its
  // block is packed.
  function edgeAttr(e, name) {
    if (e.wrap && !e.pending) return e.wrap.getAttribute(name);
    var text = keyText(e);
    var tag = typeof text === 'string' ? EDGE_TAG.exec(text) : null;
    return tag ? attrOfTag(tag[1], name) : null;
  }

  // With the page open, the rest of the map is unpacked a block at a time
  // while the page is idle, keys first: searches, paths and panels then
  // need not wait for it. Nothing of it is parsed until it is shown.
  function unpackInBackground() {
    if (!layers) return;
    var queue = [];
    layers.keys.blocks.forEach(function (block, b) { queue.push([layers.keys, b]); });
    layers.tables.blocks.forEach(function (block, b) { queue.push([layers.tables, b]); });
    var idle = typeof requestIdleCallback === 'function' ? requestIdleCallback : function (fn) { setTimeout(fn, 50); };
    function next() {
      var item = queue.shift();
      if (!item) return;
      loadPieces(item[0], item[1]).then(function () { idle(next); });
    }
    idle(next);
  }
