  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): start-up and the read-only facts for scripts; closes main() and the
  // script.

  // ----------------------------------------------------------------- start

  var ready = false;
  // Milliseconds since the page's navigation began: when the script started
  // (the page was read), the map was parsed, indexed, ready, first drawn.
  var timings = { script: started, parsed: mapLoaded, nodes: 0, indexed: 0, ready: 0, firstFrame: 0 };

  function start() {
    readCanvas();
    var tableCount = layers ? layers.tables.text.length : groups.tables ? groups.tables.querySelectorAll(HEADS).length : 0;
    if (lazyColumns && lazyColumns.length !== tableCount) {
      lazyColumns = null; // not this map's orbits: draw the tables without them
      lazyLeft = 0;
    }
    detail.enabled = tableCount > LOD_ABOVE;
    indexNodes();
    if (layers && !detail.enabled) {
      // A small map is drawn whole.
      fillRuns(nodes);
      nodes.forEach(function (n) { attach(n, n.run, groups.tables); });
    }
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
      document.querySelectorAll('.nv-key-fan').forEach(function (el) { el.hidden = false; });
      buildFarCanvas();
      buildMinimap();
    }
    measureScreen();
    updateLimits();
    bindEvents();
    if (typeof NolvaFeatures === 'object') features = NolvaFeatures.install(featureApi());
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
        unpackInBackground();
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
      return nodes.map(function (n) { return { schema: n.schema, name: n.name, drawn: !n.culled && n.run.isConnected }; });
    },
    // The far view: whether it is drawn, how many keys it draws as lines of
    // their own and how many bands between schemas.
    get far() {
      var lines = farData ? (farData.keys[0].length + farData.keys[1].length) / 4 : 0;
      return { on: far.on, lines: lines, bands: farData ? farData.bands.length : 0, names: namedTables.slice() };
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
