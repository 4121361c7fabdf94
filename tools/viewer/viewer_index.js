  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the index: tables, keys and schemas read from the map, the tables'
  // runs, keys made from their text when needed, the columns of a table.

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
    if (layers) { indexLayeredNodes(); return; }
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

  // Makes the elements of keys still held as text, all in one parse. A key
  // whose text is still packed gets an empty wrap, filled when the text
  // arrives (see keysArrived).
  function wrapsOf(list) {
    var todo = [], texts = [];
    list.forEach(function (e) {
      if (e.wrap) return;
      var text = keyText(e);
      if (typeof text === 'string') {
        todo.push(e);
        texts.push(text);
        return;
      }
      e.wrap = svgEl('g', { class: 'system-edge-wrap' });
      e.pending = true;
      edgeIndex.set(e.wrap, e.index);
      setEdgeVisibility(e);
    });
    if (!todo.length) return;
    var parsed = parseMarkup('<svg xmlns="' + SVG_NS + '">' + texts.join('') + '</svg>').querySelector('svg');
    var made = parsed ? Array.from(parsed.children) : [];
    todo.forEach(function (e, i) {
      var wrap = made[i] ? document.adoptNode(made[i]) : svgEl('g', { class: 'system-edge-wrap' });
      e.wrap = wrap;
      e.text = null;
      if (e.piece !== undefined) layers.keys.text[e.piece] = null;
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
    if (layers) { indexLayeredEdges(); return; }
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
    // Orbits go into the table's run: made first, all in one parse; a table
    // whose run still waits for its text keeps its orbits as text till then.
    if (layers) fillRuns(list.filter(function (n) { return !n.filled && typeof lazyColumns[n.index] === 'string'; }));
    list.forEach(function (node) {
      var text = lazyColumns[node.index];
      if (text === undefined) loadBlock(blockOfTable[node.index]);
      else if (text !== null && (!layers || node.filled)) todo.push(node);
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
    return listedColumns(node);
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
    var listed = listedColumns(node);
    // A table of a map in layers is not made into elements for this.
    if ((listed.length && !listed.some(function (c) { return c.ambiguous; })) || (layers && !node.filled)) {
      return listed.map(function (c) { return c.name; });
    }
    return columnsOf(node).map(function (c) { return c.name; });
  }


  // The compact list of columns on a table's wrap.
  function listedColumns(node) {
    var count = tableAttr(node, 'data-column-count');
    return NolvaColumns.parseList(tableAttr(node, 'data-columns-detail'),
      count !== null && /^\s*-?\d+\s*$/.test(count) ? Number(count) : null);
  }
