  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the far view on a canvas, schema names and the minimap.

  // ------------------------------------------------------------ far view

  // Seen from afar, a large map's tables and keys are drawn on a canvas
  // beneath the map, from the index, and the map's own table and key groups
  // leave the drawing (display: none, one class on the map): the browser then
  // neither styles, lays out nor paints their tens of thousands of elements,
  // and a frame costs a few batched strokes. The rings, schema names and the
  // selection's overlay stay in the map above the canvas.
  var far = { on: false, canvas: null, ctx: null, bands: null, paper: '#f7f1e5', page: '#e8e0d0' };
  var BAND_FONT = '600 11px system-ui, "DejaVu Sans", sans-serif'; // as #nv-bands text in the stylesheet
  var SCHEMA_HUES = [172, 28, 262, 205, 340, 88, 4, 235, 52, 300, 130, 190];

  function buildFarCanvas() {
    far.canvas = h('canvas', { id: 'nv-far', 'aria-hidden': 'true', hidden: '' });
    stage.insertBefore(far.canvas, svg);
    far.ctx = far.canvas.getContext('2d', { alpha: false });
    var bg = svg.querySelector('rect.bg');
    if (bg) far.paper = getComputedStyle(bg).fill || far.paper;
    far.page = getComputedStyle(document.body).backgroundColor;
    // The bands' labels, in screen pixels beneath the selection's overlay.
    far.bands = svgEl('g', { id: 'nv-bands' });
    svg.insertBefore(far.bands, overlay.root);
    if (schemas.filter(function (s) { return s.R > 0; }).length > 1) {
      document.querySelectorAll('.nv-key-band').forEach(function (el) { el.hidden = false; });
    }
  }

  function schemaColour(index, light, alpha) {
    var hue = SCHEMA_HUES[index % SCHEMA_HUES.length];
    var tail = alpha === undefined ? ')' : ' / ' + alpha + ')';
    return light ? 'hsl(' + hue + ' 45% 88%' + tail : 'hsl(' + hue + ' 45% 32%' + tail;
  }

  function setFar(on) {
    if (on === far.on) return;
    far.on = on;
    svg.classList.toggle('nv-far', on);
    far.canvas.hidden = !on;
  }

  // What the far view draws, in flat arrays, made again when a schema is
  // shown or hidden: per kind of key its segments, per schema its tables,
  // and the bands that stand for the keys between two schemas with rings
  // (see bands.js): from afar those keys are one band per pair of schemas
  // rather than thousands of lines across the map. A map without rings, or
  // with one schema, has no bands and draws every key as a line.
  var farData = null;

  function buildFarData() {
    var kinds = [[], []]; // declared, inferred: x1 y1 x2 y2 ...
    var bundled = NolvaBands.bundle(edges,
      function (t) { return isShown(nodes[t]) ? nodes[t].schemaIndex : -1; },
      function (s) { return schemas[s].R > 0; });
    bundled.loose.forEach(function (i) {
      var e = edges[i], a = nodes[e.from], b = nodes[e.to];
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
      bands: bundled.bands.map(makeBand),
      ranked: rankTables(),
    };
    if (far.bands) {
      var labels = document.createDocumentFragment();
      farData.bands.forEach(function (band) { labels.appendChild(band.label); });
      far.bands.replaceChildren(labels);
    }
    // The map's opaque database core sits above the canvas, in the middle of
    // the rings, where the bands cross: with bands it lets them show through.
    svg.classList.toggle('nv-banded', farData.bands.length > 0);
  }

  // A band and its label: text in the map above the canvas (a few dozen
  // elements, moved each frame), which carries the count each way in its
  // title, as a tooltip and for assistive technology.
  function makeBand(band) {
    var a = schemas[band.a], b = schemas[band.b];
    var title = plural(band.n, 'key', 'keys') + ' between ' + a.name + ' and ' + b.name + '\n' +
      NolvaBands.describe(band, function (s) { return schemas[s].name; }, formatCount);
    var text = svgEl('text', {});
    text.textContent = plural(band.n, 'key', 'keys');
    var titleEl = svgEl('title', {});
    titleEl.textContent = title;
    var label = svgEl('g', { class: 'nv-band', role: 'img', 'data-schema-a': a.name, 'data-schema-b': b.name,
      'data-keys-ab': String(band.ab), 'data-keys-ba': String(band.ba) });
    label.style.display = 'none';
    label.append(titleEl, text);
    far.ctx.font = BAND_FONT;
    return {
      a: band.a, b: band.b, n: band.n,
      course: NolvaBands.course({ x: a.cx, y: a.cy, R: a.R }, { x: b.cx, y: b.cy, R: b.R }),
      width: NolvaBands.width(band.n),
      label: label, labelWidth: far.ctx.measureText(text.textContent).width + 8, at: null,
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
    // whose box misses the window is left out. Strokes go out a few hundred
    // lines at a time: the rasteriser's cost for one path grows faster than
    // its number of crossing lines.
    var BATCH = 256;
    var colours = ['rgba(75,85,99,0.45)', 'rgba(183,121,31,0.55)'];
    ctx.lineWidth = px;
    farData.keys.forEach(function (k, kind) {
      ctx.strokeStyle = colours[kind];
      ctx.beginPath();
      var inPath = 0;
      for (var i = 0; i < k.length; i += 4) {
        var ax = k[i], ay = k[i + 1], bx = k[i + 2], by = k[i + 3];
        if ((ax < x0 && bx < x0) || (ax > x1 && bx > x1) || (ay < y0 && by < y0) || (ay > y1 && by > y1)) continue;
        ctx.moveTo(ax, ay);
        ctx.lineTo(bx, by);
        if (++inPath === BATCH) {
          ctx.stroke();
          ctx.beginPath();
          inPath = 0;
        }
      }
      if (inPath) ctx.stroke();
    });
    // Bands between schemas, under the tables, shaded from one schema's
    // colour to the other's; their width is in screen pixels.
    ctx.lineCap = 'butt';
    farData.bands.forEach(function (band) {
      var c = band.course, box = c.box;
      if (box.x1 < x0 || box.x0 > x1 || box.y1 < y0 || box.y0 > y1) return;
      var shade = ctx.createLinearGradient(c.x1, c.y1, c.x2, c.y2);
      shade.addColorStop(0, schemaColour(band.a, false, 0.42));
      shade.addColorStop(1, schemaColour(band.b, false, 0.42));
      ctx.beginPath();
      ctx.moveTo(c.x1, c.y1);
      ctx.quadraticCurveTo(c.cx, c.cy, c.x2, c.y2);
      ctx.lineWidth = band.width * px;
      ctx.strokeStyle = shade;
      ctx.stroke();
    });
    ctx.lineWidth = px;
    // Tables in their schema's colour, at least two pixels across: a
    // table of a few pixels as a square (far cheaper to fill than a
    // circle, and as good at that size), a larger one as a ringed disc.
    farData.tables.forEach(function (group) {
      var t = group.xyr;
      var dark = schemaColour(group.schema, false), light = schemaColour(group.schema, true);
      var inPath = 0;
      ctx.fillStyle = dark;
      for (var i = 0; i < t.length; i += 3) {
        var x = t[i], y = t[i + 1], r = Math.max(t[i + 2], 2 * px);
        if (x + r < x0 || x - r > x1 || y + r < y0 || y - r > y1 || r > 3 * px) continue;
        ctx.fillRect(x - r, y - r, 2 * r, 2 * r);
      }
      ctx.fillStyle = light;
      ctx.strokeStyle = dark;
      ctx.beginPath();
      for (var j = 0; j < t.length; j += 3) {
        var cx = t[j], cy = t[j + 1], cr = t[j + 2];
        if (cr <= 3 * px || cx + cr < x0 || cx - cr > x1 || cy + cr < y0 || cy - cr > y1) continue;
        ctx.moveTo(cx + cr, cy);
        ctx.arc(cx, cy, cr, 0, 2 * Math.PI);
        if (++inPath === BATCH) {
          ctx.fill();
          ctx.stroke();
          ctx.beginPath();
          inPath = 0;
        }
      }
      if (inPath) {
        ctx.fill();
        ctx.stroke();
      }
    });
    var placed = drawSchemaNames(ctx, ratio);
    drawTableNames(ctx, placed);
    placeBandLabels(placed);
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
    return placed;
  }

  // The tables named from afar: the most connected first (keys either way,
  // then rows), a few hundred at most, shown tables only.
  var RANKED_MOST = 400;
  var NAMED_MOST = 60;
  function rankTables() {
    // A score per table, the cut-off found by a typed sort of the scores
    // alone: only the few hundred above it are sorted as tables.
    var score = new Float64Array(nodes.length);
    nodes.forEach(function (n, i) {
      var rows = n.rows === undefined ? (n.rows = Math.max(0, intAttr(n.head, 'data-row-estimate') || 0)) : n.rows;
      score[i] = isShown(n) ? (n.in.length + n.out.length) * 1e12 + Math.min(rows, 1e12 - 1) : -1;
    });
    var sorted = Float64Array.from(score).sort();
    var cut = Math.max(0, sorted[Math.max(0, sorted.length - RANKED_MOST)]);
    var list = [];
    nodes.forEach(function (n, i) { if (score[i] >= cut && score[i] >= 0) list.push(i); });
    list.sort(function (a, b) { return score[b] - score[a] || a - b; });
    return list.slice(0, RANKED_MOST).map(function (i) { return { node: nodes[i], width: 0 }; });
  }

  // Names of the most important tables under their circles, in screen
  // pixels; one that would cover a schema's name or a name already drawn
  // is left out, and no more than NAMED_MOST are drawn.
  var namedTables = [];
  function drawTableNames(ctx, placed) {
    namedTables = [];
    ctx.font = '600 11px system-ui, "DejaVu Sans", sans-serif';
    ctx.lineWidth = 3;
    ctx.strokeStyle = 'rgba(255,252,246,0.9)';
    for (var i = 0; i < farData.ranked.length && namedTables.length < NAMED_MOST; i++) {
      var item = farData.ranked[i], n = item.node;
      var x = view.tx + n.x * view.k, y = view.ty + n.y * view.k + Math.max(n.r * view.k, 2) + 8;
      if (x < -100 || x > screen.w + 100 || y < -20 || y > screen.h + 20) continue;
      if (!item.width) item.width = ctx.measureText(n.name).width + 6;
      var box = { x0: x - item.width / 2, y0: y - 7, x1: x + item.width / 2, y1: y + 7 };
      if (box.x1 < 0 || box.x0 > screen.w || box.y1 < 0 || box.y0 > screen.h) continue;
      if (placed.some(function (p) { return p.x0 < box.x1 && box.x0 < p.x1 && p.y0 < box.y1 && box.y0 < p.y1; })) continue;
      placed.push(box);
      namedTables.push(n.schema + '.' + n.name);
      ctx.strokeText(n.name, x, y);
      ctx.fillStyle = schemaColour(n.schemaIndex, false);
      ctx.fillText(n.name, x, y);
    }
  }

  // Each band's label at the middle of the band, most keys first; one that
  // would cover a schema's name or a label already placed, or is out of the
  // window, is left out, and none is placed once MOST_BAND_LABELS are (a map
  // of hundreds of schemas may have thousands of bands). An element is
  // written only when its place changes.
  var MOST_BAND_LABELS = 150;
  function placeBandLabels(placed) {
    var left = MOST_BAND_LABELS;
    farData.bands.forEach(function (band) {
      var x = Math.round(view.tx + band.course.mx * view.k), y = Math.round(view.ty + band.course.my * view.k);
      var w = band.labelWidth, hgt = 16;
      var box = { x0: x - w / 2, y0: y - hgt / 2, x1: x + w / 2, y1: y + hgt / 2 };
      var shown = left > 0 && !(box.x1 < 0 || box.x0 > screen.w || box.y1 < 0 || box.y0 > screen.h) &&
        !placed.some(function (p) { return p.x0 < box.x1 && box.x0 < p.x1 && p.y0 < box.y1 && box.y0 < p.y1; });
      if (shown) {
        placed.push(box);
        left--;
      }
      var at = shown ? x + ',' + y : null;
      if (at === band.at) return;
      band.at = at;
      band.label.style.display = shown ? '' : 'none';
      if (shown) band.label.setAttribute('transform', 'translate(' + x + ' ' + y + ')');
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

  // Zooming a large map with the wheel (or a touchpad's pinch): while the
  // wheel turns, a frame only stretches what was last drawn (a transform of
  // the map's element and the far view's canvas, which the compositor
  // applies without painting anything), and the map is drawn at the new
  // scale when the wheel rests or the stretch reaches PREVIEW_MOST either
  // way. Drawing a large map at a new scale repaints every key crossing the
  // window, which near a table referenced by thousands takes far longer
  // than a frame.
  var PREVIEW_MOST = 4;
  var WHEEL_REST = 140; // ms
  var drawn = null;     // the view as last drawn: { k, tx, ty }
  var wheel = { turning: false, timer: 0 };

  function wheelTurned() {
    if (!detail.enabled) return;
    wheel.turning = true;
    clearTimeout(wheel.timer);
    wheel.timer = setTimeout(function () { wheel.turning = false; requestRender(); }, WHEEL_REST);
  }

  function stretch(transform) {
    svg.style.transform = transform;
    if (far.canvas) far.canvas.style.transform = transform;
  }

  function previewed() {
    if (!wheel.turning || !drawn) return false;
    var s = view.k / drawn.k;
    if (s > PREVIEW_MOST || s < 1 / PREVIEW_MOST) return false;
    stretch('matrix(' + s + ',0,0,' + s + ',' + (view.tx - s * drawn.tx) + ',' + (view.ty - s * drawn.ty) + ')');
    zoomLabel.textContent = Math.round(view.k * 100) + '%';
    return true;
  }

  function render() {
    frameRequested = false;
    if (previewed()) return;
    if (drawn) stretch('');
    drawn = { k: view.k, tx: view.tx, ty: view.ty };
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

