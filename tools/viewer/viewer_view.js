  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the view: pan and zoom, level of detail, dash patterns, which tables
  // and keys are in the document, and which names are drawn.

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
    // Both ends beyond one side: a miss (most keys, far from the window).
    if ((x0 < r.x0 && x1 < r.x0) || (x0 > r.x1 && x1 > r.x1) || (y0 < r.y0 && y1 < r.y0) || (y0 > r.y1 && y1 > r.y1)) return false;
    // Liang-Barsky clipping of the segment against the rectangle.
    var span = { t0: 0, t1: 1 }, dx = x1 - x0, dy = y1 - y0;
    return clipEdge(-dx, x0 - r.x0, span) && clipEdge(dx, r.x1 - x0, span) &&
      clipEdge(-dy, y0 - r.y0, span) && clipEdge(dy, r.y1 - y0, span);
  }

  function clipEdge(p, q, span) {
    if (p === 0) return q >= 0;
    var t = q / p;
    if (p < 0) {
      if (t > span.t1) return false;
      if (t > span.t0) span.t0 = t;
    } else {
      if (t < span.t0) return false;
      if (t < span.t1) span.t1 = t;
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
      nodes.forEach(function (n) { if (!n.culled) detach(n, n.run); });
      edges.forEach(function (e) { if (!e.culled) detach(e, e.wrap); });
      updateFans(cull);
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
    var arriving = nodes.filter(function (n) { return n.culled && !nodeOut(n); });
    if (layers) fillRuns(arriving.filter(function (n) { return !n.filled; }));
    arriving.forEach(function (n) { attach(n, n.run, groups.tables); });
    updateFans(cull);
    var coming = edges.filter(function (e) { return e.culled && !edgeOut(e) && !isFanned(e); });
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
      if (!e.culled && (edgeOut(e) || isFanned(e))) { detach(e, e.wrap); budget--; }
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

