/* What a big schema needs beyond the map itself: the focused neighbourhood
 * of a table as a diagram of cards, the key paths between two tables, search
 * over sets with totals and typo tolerance, the "Referenced by" list grouped
 * by schema, export, and their keys in the page's list of shortcuts.
 *
 * The viewer hands over its index and a few of its functions once, through
 * install(); what this module adds to the fragment (focus, path) it gives
 * back through hashParts() and reads in applyHash(). Text from the map only
 * ever reaches the page through textContent and attribute values. */
var NolvaFeatures = (function () {
  'use strict';

  var SVG_NS = 'http://www.w3.org/2000/svg';

  // Cards of the neighbourhood diagram, in diagram units.
  var CARD = { w: 230, head: 34, row: 16, rows: 14, gapX: 80, gapY: 18, group: 40 };
  var GROUP_ABOVE = 8;   // a layer with more tables than this is grouped by schema
  var EXPANDED_MOST = 30; // tables shown from an expanded group

  function install(api) {
    var h = api.h, nodes = api.nodes, edges = api.edges;
    var app = document.getElementById('nv-app');

    var focus = { on: false, hops: 1, node: null, expanded: new Set() };
    var path = { from: null, to: null };
    var found = { index: null, result: null, highlight: false, timer: 0 };

    function shown(i) { return api.isShown(nodes[i]); }
    function label(node) { return node.schema + '.' + node.name; }
    function clip(text, most) { return text.length > most ? text.slice(0, most - 1) + '\u2026' : text; }
    function el(tag, attrs) {
      var e = document.createElementNS(SVG_NS, tag);
      for (var name in attrs) if (Object.prototype.hasOwnProperty.call(attrs, name)) e.setAttribute(name, attrs[name]);
      for (var i = 2; i < arguments.length; i++) if (arguments[i] != null) e.append(arguments[i]);
      return e;
    }
    function selectedTable() {
      var s = api.selection;
      return s && s.type === 'table' ? s.node : null;
    }
    function tableLink(node) {
      return h('a', { href: '#table=' + node.key, 'data-node': String(node.index) },
        h('span', { class: 'nv-link-schema' }, node.schema + '.'), node.name);
    }
    // Columns as the compact list gives them (cheap, draws nothing), or as
    // the drawn column groups do.
    function columnsFor(node) {
      var listed = api.listedColumns(node);
      return listed.length ? listed : api.columnsOf(node);
    }
    // An attribute of a key, from its element or its text.
    function edgeAttr(e, name) { return api.edgeAttr(e, name); }
    function keyPairs(e) { return NolvaGraph.keyColumns(edgeAttr(edges[e], 'data-fk-columns')); }

    // -------------------------------------------------------------- toolbar

    function button(id, text, name, title) {
      return h('button', { type: 'button', id: id, 'aria-label': name, title: title }, text);
    }
    var focusButton = button('nv-focus-toggle', 'Focus', 'Show the neighbourhood of the selected table', 'Neighbourhood of the selected table (n)');
    focusButton.setAttribute('aria-pressed', 'false');
    var pathButton = button('nv-join-toggle', 'Path', 'Find the key paths between two tables', 'Key paths between two tables (p)');
    pathButton.setAttribute('aria-expanded', 'false');
    var exportButton = button('nv-export-toggle', 'Export', 'Export tables, keys or a picture', 'Export (e)');
    exportButton.setAttribute('aria-expanded', 'false');
    var toolbar = h('div', { id: 'nv-tools', class: 'nv-card', role: 'toolbar', 'aria-label': 'Tools' },
      focusButton, pathButton, exportButton);

    // ---------------------------------------------------------------- cards

    function closeButton(name, onClick) {
      var b = h('button', { type: 'button', class: 'nv-close', 'aria-label': name, title: name }, '\u00d7');
      b.addEventListener('click', onClick);
      return b;
    }

    var hopsSelect = h('select', { id: 'nv-hops', 'aria-label': 'Key hops' },
      h('option', { value: '1' }, '1 hop'), h('option', { value: '2' }, '2 hops'), h('option', { value: '3' }, '3 hops'));
    var focusTitle = h('h2', { id: 'nv-focus-title' });
    var focusNote = h('p', { class: 'nv-note', id: 'nv-focus-note' });
    var focusDiagram = el('svg', { id: 'nv-focus-diagram', role: 'group', 'aria-labelledby': 'nv-focus-title', preserveAspectRatio: 'xMidYMid meet' });
    var focusCard = h('section', { id: 'nv-focus', class: 'nv-card', 'aria-labelledby': 'nv-focus-title', hidden: '' },
      h('div', { class: 'nv-card-head' }, focusTitle, hopsSelect,
        closeButton('Close the neighbourhood', function () { setFocus(false); })),
      focusNote, focusDiagram);

    var pathFrom = h('input', { id: 'nv-join-from', type: 'search', autocomplete: 'off', spellcheck: 'false', placeholder: 'table' });
    var pathTo = h('input', { id: 'nv-join-to', type: 'search', autocomplete: 'off', spellcheck: 'false', placeholder: 'table' });
    var pathGo = h('button', { type: 'submit', id: 'nv-join-go' }, 'Find paths');
    var pathOut = h('div', { id: 'nv-join-out', 'aria-live': 'polite' });
    var pathForm = h('form', { id: 'nv-join-form' },
      h('label', { for: 'nv-join-from' }, 'From'), pathFrom,
      h('label', { for: 'nv-join-to' }, 'To'), pathTo, pathGo);
    var pathCard = h('section', { id: 'nv-join', class: 'nv-card', 'aria-labelledby': 'nv-join-title', hidden: '' },
      h('div', { class: 'nv-card-head' }, h('h2', { id: 'nv-join-title' }, 'How to join two tables'),
        closeButton('Close the key paths', function () { showPath(false); })),
      pathForm, pathOut);

    var exportScope = h('p', { class: 'nv-note', id: 'nv-export-scope' });
    var exportList = h('div', { class: 'nv-export-list' });
    [['tables-csv', 'Tables as CSV'], ['keys-csv', 'Keys as CSV'], ['json', 'Tables and keys as JSON'],
      ['svg', 'Picture as SVG'], ['png', 'Picture as PNG']].forEach(function (item) {
      exportList.append(h('button', { type: 'button', 'data-export': item[0] }, item[1]));
    });
    var exportCard = h('section', { id: 'nv-export', class: 'nv-card', 'aria-labelledby': 'nv-export-title', hidden: '' },
      h('div', { class: 'nv-card-head' }, h('h2', { id: 'nv-export-title' }, 'Export'),
        closeButton('Close the export', function () { showExport(false); })),
      exportScope, exportList);

    // The page's list of shortcuts gets these tools' keys.
    var shortcuts = document.querySelector('#nv-help dl');
    if (shortcuts) {
      [[['n'], 'the neighbourhood of the selected table'], [['1', '2', '3'], 'key hops shown in the neighbourhood'],
        [['p'], 'key paths between two tables'], [['e'], 'export tables, keys or a picture'],
        [['Alt', '\u2190'], 'back to the previous selection'], [['Alt', '\u2192'], 'forward again']].forEach(function (row) {
        var keys = h('dt');
        row[0].forEach(function (k, i) { keys.append(i ? ' ' : '', h('kbd', null, k)); });
        shortcuts.append(keys, h('dd', null, row[1]));
      });
    }

    var foundSummary = h('div', { id: 'nv-found-summary', hidden: '' },
      h('span', { id: 'nv-found-totals', 'aria-live': 'polite' }),
      h('button', { type: 'button', id: 'nv-found-list', 'aria-expanded': 'false', 'aria-controls': 'nv-found' }, 'List all'),
      h('button', { type: 'button', id: 'nv-found-mark', 'aria-pressed': 'false' }, 'Highlight on map'));
    var foundBody = h('div', { id: 'nv-found-body' });
    var foundCard = h('section', { id: 'nv-found', class: 'nv-card', 'aria-labelledby': 'nv-found-title', hidden: '' },
      h('div', { class: 'nv-card-head' }, h('h2', { id: 'nv-found-title' }, 'Matches'),
        closeButton('Close the matches', function () { showFound(false); })),
      foundBody);

    app.append(toolbar, focusCard, pathCard, exportCard, foundCard);
    api.searchInput.after(foundSummary);

    // Marks on the map (search matches, a key path) ride with the overlay.
    var marks = el('g', { id: 'nv-marks' });
    api.overlay.append(marks);

    // The path, matches and export cards share one place: one at a time.
    function cardShown(card, on) {
      if (on && card.hidden) {
        if (card !== pathCard && !pathCard.hidden) showPath(false);
        if (card !== foundCard && !foundCard.hidden) showFound(false);
        if (card !== exportCard && !exportCard.hidden) showExport(false);
      }
      card.hidden = !on;
      app.classList.toggle('nv-has-' + card.id.slice(3), on);
    }

    // ---------------------------------------------------------------- focus

    function setFocus(on, hops) {
      if (hops) focus.hops = hops;
      hopsSelect.value = String(focus.hops);
      var node = selectedTable();
      on = on && node !== null;
      var changed = on !== focus.on || (on && (node !== focus.node || focus.drawnHops !== focus.hops));
      focus.on = on;
      focusButton.setAttribute('aria-pressed', on ? 'true' : 'false');
      cardShown(focusCard, on);
      if (!on) { focus.node = null; focus.drawnHops = 0; }
      else if (changed) {
        if (node !== focus.node) focus.expanded.clear();
        focus.node = node;
        drawFocus();
      }
      api.scheduleHash();
    }

    // The neighbourhood in layers: the table in the middle, tables that
    // reference its side to the left, tables its side references to the
    // right, one layer per hop; a crowded layer in schema groups.
    function drawFocus() {
      var centre = focus.node;
      focus.drawnHops = focus.hops;
      var hood = NolvaGraph.neighbourhood(nodes, edges, centre.index, focus.hops, shown);
      var layers = new Map();
      hood.dist.forEach(function (d, t) {
        var at = hood.side.get(t) === 'in' ? -d : d;
        if (!layers.has(at)) layers.set(at, []);
        layers.get(at).push(t);
      });
      var place = new Map(); // table -> { x, y, rows: Map(column -> y) } or its group's box
      var boxes = [];
      var minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
      Array.from(layers.keys()).sort(function (a, b) { return a - b; }).forEach(function (at) {
        var list = layers.get(at).sort(function (a, b) {
          return nodes[a].schema < nodes[b].schema ? -1 : nodes[a].schema > nodes[b].schema ? 1 : nodes[a].name < nodes[b].name ? -1 : 1;
        });
        var items = [];
        if (list.length > GROUP_ABOVE) {
          NolvaGraph.groupBy(list, function (t) { return nodes[t].schema; }).forEach(function (g) {
            var id = at + '/' + g.name;
            if (focus.expanded.has(id)) {
              items.push({ group: g, id: id, open: true });
              g.items.slice(0, EXPANDED_MOST).forEach(function (t) { items.push({ table: t }); });
              if (g.items.length > EXPANDED_MOST) items.push({ more: g.items.length - EXPANDED_MOST, group: g });
            } else {
              items.push({ group: g, id: id, open: false });
            }
          });
        } else {
          list.forEach(function (t) { items.push({ table: t }); });
        }
        var x = at * (CARD.w + CARD.gapX);
        var heights = items.map(function (item) {
          if (item.table === undefined) return CARD.group;
          var n = Math.min(columnsFor(nodes[item.table]).length, CARD.rows + 1);
          return CARD.head + n * CARD.row + 8;
        });
        var total = heights.reduce(function (a, b) { return a + b + CARD.gapY; }, -CARD.gapY);
        var y = -total / 2;
        items.forEach(function (item, i) {
          item.x = x; item.y = y; item.h = heights[i];
          boxes.push(item);
          y += heights[i] + CARD.gapY;
        });
        minX = Math.min(minX, x); maxX = Math.max(maxX, x + CARD.w);
        minY = Math.min(minY, -total / 2); maxY = Math.max(maxY, total / 2);
      });

      var defs = el('defs', null,
        el('marker', { id: 'nv-arrow', viewBox: '0 0 10 10', refX: '9', refY: '5', markerWidth: '7', markerHeight: '7', orient: 'auto-start-reverse' },
          el('path', { d: 'M0 0L10 5L0 10z', class: 'nv-arrow-head' })));
      var lines = el('g', { class: 'nv-flines' });
      var cards = el('g', { class: 'nv-fcards' });
      boxes.forEach(function (item) {
        if (item.table !== undefined) cards.append(tableCard(item, place, item.table === centre.index));
        else if (item.more !== undefined) {
          cards.append(el('text', { x: item.x + 8, y: item.y + 22, class: 'nv-fmore' },
            '+' + api.formatCount(item.more) + ' more in ' + item.group.name + ': search to find them'));
        } else {
          cards.append(groupCard(item));
          item.group.items.forEach(function (t) { if (!place.has(t)) place.set(t, { x: item.x, y: item.y, group: true, rows: new Map() }); });
        }
      });
      // Keys from column to column, drawn once per pair of ends.
      var drawn = new Map();
      hood.keys.forEach(function (k) {
        var a = place.get(edges[k].from), b = place.get(edges[k].to);
        if (!a || !b) return;
        var pair = keyPairs(k)[0] || [null, null];
        var ya = a.rows.get(pair[0]), yb = b.rows.get(pair[1]);
        ya = ya === undefined ? a.y + CARD.head / 2 : ya;
        yb = yb === undefined ? b.y + CARD.head / 2 : yb;
        var xa, xb, d;
        if (a.x === b.x) {
          xa = xb = a.x + CARD.w;
          d = 'M' + xa + ' ' + ya + 'C' + (xa + 60) + ' ' + ya + ' ' + (xb + 60) + ' ' + yb + ' ' + xb + ' ' + yb;
        } else {
          var right = a.x < b.x;
          xa = right ? a.x + CARD.w : a.x;
          xb = right ? b.x : b.x + CARD.w;
          var mid = (xa + xb) / 2;
          d = 'M' + xa + ' ' + ya + 'C' + mid + ' ' + ya + ' ' + mid + ' ' + yb + ' ' + xb + ' ' + yb;
        }
        var seen = drawn.get(d);
        if (seen) { seen.count++; return; }
        var title = el('title');
        title.textContent = label(nodes[edges[k].from]) + (pair[0] !== null ? '.' + pair[0] : '') + ' \u2192 ' +
          label(nodes[edges[k].to]) + (pair[1] !== null ? '.' + pair[1] : '') + (edges[k].inferred ? ' (inferred)' : '');
        var line = el('path', { d: d, class: edges[k].inferred ? 'nv-fkey nv-fkey-inferred' : 'nv-fkey', 'marker-end': 'url(#nv-arrow)',
          'data-from': String(edges[k].from), 'data-to': String(edges[k].to) }, title);
        drawn.set(d, { count: 1, line: line, x: (xa + xb) / 2, y: (ya + yb) / 2 });
        lines.append(line);
      });
      drawn.forEach(function (seen) {
        if (seen.count > 1) lines.append(el('text', { x: seen.x, y: seen.y - 3, class: 'nv-fcount' }, '\u00d7' + api.formatCount(seen.count)));
      });
      var m = 30;
      if (!isFinite(minX)) { minX = 0; maxX = CARD.w; minY = 0; maxY = 40; }
      focus.fitted = [minX - m, minY - m, maxX - minX + 2 * m + 60, maxY - minY + 2 * m];
      focusDiagram.setAttribute('viewBox', focus.fitted.join(' '));
      focusDiagram.replaceChildren(defs, lines, cards);
      focusTitle.textContent = 'Neighbourhood of ' + label(centre);
      focusNote.textContent = (hood.dist.size - 1 === 1 ? '1 table' : api.formatCount(hood.dist.size - 1) + ' tables') +
        ' within ' + (focus.hops === 1 ? '1 key hop' : focus.hops + ' key hops') + ' \u00b7 ' +
        (hood.keys.length === 1 ? '1 key' : api.formatCount(hood.keys.length) + ' keys') +
        ' \u00b7 arrows point to the referenced table';
    }

    function tableCard(item, place, isCentre) {
      var node = nodes[item.table];
      var columns = columnsFor(node);
      var rows = new Map();
      var g = el('g', { class: 'nv-fcard' + (isCentre ? ' nv-fcentre' : ''), transform: 'translate(' + item.x + ' ' + item.y + ')',
        tabindex: '0', role: 'button', 'data-node': String(node.index),
        'aria-label': label(node) + ', ' + columns.length + (columns.length === 1 ? ' column' : ' columns') });
      g.append(el('rect', { width: CARD.w, height: item.h, rx: 6, class: 'nv-fcard-box' }),
        el('text', { x: 8, y: 13, class: 'nv-fcard-schema' }, clip(node.schema, 34)),
        el('text', { x: 8, y: 28, class: 'nv-fcard-name' }, clip(node.name, 28)));
      columns.slice(0, CARD.rows).forEach(function (c, i) {
        var y = CARD.head + i * CARD.row + 12;
        if (!rows.has(c.name)) rows.set(c.name, item.y + y - 4);
        var mark = (c.flags.pk ? 'PK' : '') + (c.flags.pk && c.flags.fk ? ' ' : '') + (c.flags.fk ? 'FK' : '');
        g.append(el('text', { x: 8, y: y, class: 'nv-fcol' }, clip(c.name, 20)),
          el('text', { x: 136, y: y, class: 'nv-ftype' }, clip(c.type, 11)),
          mark ? el('text', { x: CARD.w - 8, y: y, class: 'nv-fmark' }, mark) : null);
      });
      if (columns.length > CARD.rows) {
        g.append(el('text', { x: 8, y: CARD.head + CARD.rows * CARD.row + 12, class: 'nv-fmore' },
          '+' + (columns.length - CARD.rows) + ' more columns'));
      }
      place.set(node.index, { x: item.x, y: item.y, rows: rows });
      return g;
    }

    function groupCard(item) {
      var g = item.group;
      var text = g.name + ': ' + (g.items.length === 1 ? '1 table' : api.formatCount(g.items.length) + ' tables');
      return el('g', { class: 'nv-fgroup', transform: 'translate(' + item.x + ' ' + item.y + ')', tabindex: '0', role: 'button',
        'data-group': item.id, 'aria-expanded': item.open ? 'true' : 'false',
        'aria-label': (item.open ? 'Collapse ' : 'Expand ') + text },
      el('rect', { width: CARD.w, height: CARD.group, rx: 6, class: 'nv-fcard-box' }),
      el('text', { x: 8, y: 16, class: 'nv-fcard-name' }, (item.open ? '\u25be ' : '\u25b8 ') + clip(g.name, 26)),
      el('text', { x: 8, y: 32, class: 'nv-fcard-schema' },
        (g.items.length === 1 ? '1 table' : api.formatCount(g.items.length) + ' tables') + (item.open ? '' : ' \u00b7 expand')));
    }

    function onDiagramPick(target) {
      var card = target.closest('[data-node], [data-group]');
      if (!card) return false;
      if (card.hasAttribute('data-group')) {
        var id = card.getAttribute('data-group');
        if (focus.expanded.has(id)) focus.expanded.delete(id);
        else focus.expanded.add(id);
        drawFocus();
        var again = focusDiagram.querySelector('[data-group="' + CSS.escape(id) + '"]');
        if (again) again.focus();
      } else {
        api.selectTable(nodes[Number(card.getAttribute('data-node'))], { zoom: true });
      }
      return true;
    }
    focusDiagram.addEventListener('click', function (e) { onDiagramPick(e.target); });
    focusDiagram.addEventListener('keydown', function (e) {
      if ((e.key === 'Enter' || e.key === ' ') && onDiagramPick(e.target)) e.preventDefault();
    });
    hopsSelect.addEventListener('change', function () { setFocus(true, Number(hopsSelect.value)); });

    // The diagram opens fitted; the wheel zooms it towards the pointer and a
    // drag on its background pans it, for neighbourhoods too large to read
    // whole.
    function viewBoxOf() { return focusDiagram.getAttribute('viewBox').split(' ').map(Number); }
    focusDiagram.addEventListener('wheel', function (e) {
      e.preventDefault();
      var box = viewBoxOf();
      var fitted = focus.fitted || box;
      var m = focusDiagram.getScreenCTM();
      if (!m) return;
      var p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
      var f = Math.exp((e.deltaMode === 1 ? e.deltaY * 16 : e.deltaY) * 0.0015);
      f = Math.min(Math.max(f, fitted[2] * 0.08 / box[2]), fitted[2] * 1.5 / box[2]);
      focusDiagram.setAttribute('viewBox', [p.x - (p.x - box[0]) * f, p.y - (p.y - box[1]) * f, box[2] * f, box[3] * f].join(' '));
    }, { passive: false });
    var drag = null;
    focusDiagram.addEventListener('pointerdown', function (e) {
      if (e.button !== 0 || e.target.closest('[data-node], [data-group]')) return;
      var m = focusDiagram.getScreenCTM();
      drag = { x: e.clientX, y: e.clientY, box: viewBoxOf(), scale: m ? 1 / m.a : 1 };
      focusDiagram.setPointerCapture(e.pointerId);
    });
    focusDiagram.addEventListener('pointermove', function (e) {
      if (!drag) return;
      var b = drag.box;
      focusDiagram.setAttribute('viewBox', [b[0] - (e.clientX - drag.x) * drag.scale, b[1] - (e.clientY - drag.y) * drag.scale, b[2], b[3]].join(' '));
    });
    focusDiagram.addEventListener('pointerup', function () { drag = null; });
    focusDiagram.addEventListener('pointercancel', function () { drag = null; });

    // ----------------------------------------------------------------- path

    // A table named by the user: exactly (schema.name or name), or else the
    // best match of the set search.
    function resolveTable(text) {
      var t = text.trim();
      if (!t) return null;
      for (var i = 0; i < nodes.length; i++) if (label(nodes[i]) === t) return nodes[i];
      for (var j = 0; j < nodes.length; j++) if (nodes[j].name === t) return nodes[j];
      var result = NolvaMatch.search(searchIndex(), t, 1);
      return result.tables.length ? nodes[result.tables[0].table] : null;
    }

    function quoteName(name) { return /^[A-Za-z_][A-Za-z0-9_]*$/.test(name) ? name : '"' + name.replace(/"/g, '""') + '"'; }
    function qualified(node) { return quoteName(node.schema) + '.' + quoteName(node.name); }

    function showPath(on) {
      if (on === pathCard.hidden) cardShown(pathCard, on);
      pathButton.setAttribute('aria-expanded', on ? 'true' : 'false');
      if (on) {
        var node = selectedTable();
        if (node && !pathFrom.value) pathFrom.value = label(node);
        (pathFrom.value ? pathTo : pathFrom).focus();
      } else {
        path.from = path.to = null;
        marks.replaceChildren();
        drawMatches();
      }
      api.scheduleHash();
    }

    // Frames the tables of a path beside the open panel.
    function framePath(p) {
      if (!p.length) return;
      var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      p.forEach(function (step) {
        [nodes[step.from], nodes[step.to]].forEach(function (n) {
          x0 = Math.min(x0, n.x - n.r); y0 = Math.min(y0, n.y - n.r);
          x1 = Math.max(x1, n.x + n.r); y1 = Math.max(y1, n.y + n.r);
        });
      });
      var area = api.visibleArea();
      api.centreOn((x0 + x1) / 2, (y0 + y1) / 2, Math.min(area.w / (x1 - x0 + 200), area.h / (y1 - y0 + 200)), area);
    }

    function findPaths(from, to, keepView) {
      path.from = from; path.to = to;
      pathFrom.value = label(from);
      pathTo.value = label(to);
      // Each step as { key, from, to, forward }, walked from `from`.
      var paths = from === to ? [[]] : NolvaPaths.shortest(nodes.length, edges, from.index, to.index, 5).map(function (p) {
        var at = from.index;
        return p.map(function (s) {
          var next = s.forward ? edges[s.edge].to : edges[s.edge].from;
          var step = { key: s.edge, from: at, to: next, forward: s.forward };
          at = next;
          return step;
        });
      });
      var out = [];
      if (!paths.length) {
        out.push(h('p', { class: 'nv-none' }, 'No chain of keys joins ' + label(from) + ' to ' + label(to) + '.'));
      } else if (!paths[0].length) {
        out.push(h('p', { class: 'nv-none' }, 'Both are ' + label(from) + '.'));
      } else {
        var steps = paths[0].length;
        out.push(h('p', { class: 'nv-note' }, (paths.length === 1 ? 'One shortest path' : paths.length + ' shortest paths') +
          ' of ' + (steps === 1 ? '1 step' : steps + ' steps') + '.'));
        paths.forEach(function (p, i) { out.push(pathBlock(p, i, from)); });
      }
      pathOut.replaceChildren.apply(pathOut, out);
      drawPathMarks(paths[0] || []);
      if (!keepView) framePath(paths[0] || []);
      api.scheduleHash();
    }

    function pathBlock(p, i, from) {
      var list = h('ol', { class: 'nv-steps' });
      var sql = ['FROM ' + qualified(from)];
      p.forEach(function (step) {
        var a = nodes[step.from], b = nodes[step.to];
        var pairs = keyPairs(step.key);
        // The key's own ends: the referencing table and the referenced one.
        var ref = step.forward ? a : b, target = step.forward ? b : a;
        var conds = pairs.map(function (pair) {
          return qualified(ref) + '.' + quoteName(pair[0]) + ' = ' + qualified(target) + '.' + quoteName(pair[1]);
        });
        list.append(h('li', { class: step.forward ? 'nv-out' : 'nv-in' },
          tableLink(a), step.forward ? ' references ' : ' is referenced by ', tableLink(b),
          h('div', { class: 'nv-via' }, pairs.length
            ? pairs.map(function (pair) { return ref.name + '.' + pair[0] + ' \u2192 ' + target.name + '.' + pair[1]; }).join(', ')
            : 'columns not on the map',
          edges[step.key].inferred ? ' \u00b7 inferred' : '')));
        sql.push('JOIN ' + qualified(b) + (conds.length ? ' ON ' + conds.join(' AND ') : ''));
      });
      return h('div', { class: 'nv-join-block' },
        h('h3', null, 'Path ' + (i + 1)), list,
        h('pre', { class: 'nv-sql', 'aria-label': 'Joins for path ' + (i + 1) }, sql.join('\n')));
    }

    function drawPathMarks(p) {
      marks.replaceChildren();
      p.forEach(function (step) {
        var a = nodes[step.from], b = nodes[step.to];
        marks.append(el('line', { x1: a.x, y1: a.y, x2: b.x, y2: b.y, class: 'nv-join-line' }));
      });
      p.forEach(function (step, i) {
        if (i === 0) marks.append(el('circle', { cx: nodes[step.from].x, cy: nodes[step.from].y, r: nodes[step.from].r + 7, class: 'nv-join-stop' }));
        marks.append(el('circle', { cx: nodes[step.to].x, cy: nodes[step.to].y, r: nodes[step.to].r + 7, class: 'nv-join-stop' }));
      });
      drawMatches();
    }

    pathForm.addEventListener('submit', function (e) {
      e.preventDefault();
      var a = resolveTable(pathFrom.value), b = resolveTable(pathTo.value);
      if (!a || !b) {
        pathOut.replaceChildren(h('p', { class: 'nv-none' }, 'No table matches \u201c' + (a ? pathTo.value : pathFrom.value) + '\u201d.'));
        return;
      }
      findPaths(a, b);
    });
    pathOut.addEventListener('click', function (e) {
      var link = e.target.closest('a[data-node]');
      if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
      e.preventDefault();
      api.selectTable(nodes[Number(link.getAttribute('data-node'))], { zoom: true });
    });

    // ----------------------------------------------------------- set search

    // The search index is built while the page is idle, a few hundred
    // tables at a time, so that the first search need not wait for all of
    // it; a search before it is done builds the rest at once.
    var building = { parts: [], next: 0, seen: new Map() };
    function buildPart(count) {
      var end = Math.min(nodes.length, building.next + count);
      var part = [];
      for (var i = building.next; i < end; i++) part.push({ schema: nodes[i].schema, name: nodes[i].name, columns: columnsFor(nodes[i]) });
      building.parts.push(NolvaMatch.buildIndex(part, building.next, building.seen));
      building.next = end;
    }
    function buildWhileIdle(deadline) {
      if (found.index) return;
      while (building.next < nodes.length && deadline.timeRemaining() > 4) buildPart(200);
      if (building.next < nodes.length) requestIdleCallback(buildWhileIdle);
    }
    api.whenTablesReady(function () {
      if (typeof requestIdleCallback === 'function') requestIdleCallback(buildWhileIdle, { timeout: 10000 });
    });
    // Until every table's text is unpacked, a search sees the names of all
    // tables but the columns of only some; it is run again when all are in.
    var waitingForTables = false;
    function searchIndex() {
      if (!found.index && !api.tablesReady()) {
        if (!waitingForTables) {
          waitingForTables = true;
          api.whenTablesReady(function () { waitingForTables = false; runFound(); });
        }
        return NolvaMatch.buildIndex(nodes.map(function (n) {
          return { schema: n.schema, name: n.name, columns: columnsFor(n) };
        }), 0, new Map());
      }
      if (!found.index) {
        while (building.next < nodes.length) buildPart(1000);
        found.index = [].concat.apply([], building.parts);
        building = null;
      }
      return found.index;
    }

    function runFound() {
      var text = api.searchInput.value;
      if (!text.trim()) {
        found.result = null;
        foundSummary.hidden = true;
        showFound(false);
        drawMatches();
        return;
      }
      var r = NolvaMatch.search(searchIndex(), text, 100);
      found.result = r;
      var t = r.totals;
      document.getElementById('nv-found-totals').textContent =
        api.formatCount(t.tables) + (t.tables === 1 ? ' table' : ' tables') + ' \u00b7 ' +
        api.formatCount(t.columns) + (t.columns === 1 ? ' column' : ' columns') + ' \u00b7 ' +
        api.formatCount(t.types) + (t.types === 1 ? ' type' : ' types');
      foundSummary.hidden = false;
      if (!foundCard.hidden) drawFound();
      drawMatches();
    }

    function drawFound() {
      var r = found.result;
      if (!r) return;
      var sections = [];
      function section(title, total, items, make) {
        sections.push(h('h3', null, title + ' (' + api.formatCount(total) + ')'));
        if (!items.length) { sections.push(h('p', { class: 'nv-none' }, 'None.')); return; }
        sections.push(h('ul', { class: 'nv-links' }, ...items.map(make)));
        if (total > items.length) sections.push(h('p', { class: 'nv-none' }, '+' + api.formatCount(total - items.length) + ' more; narrow the search.'));
      }
      section('Tables', r.totals.tables, r.tables, function (m) { return h('li', null, tableLink(nodes[m.table])); });
      section('Columns', r.totals.columns, r.columns, function (m) {
        var link = tableLink(nodes[m.table]);
        link.setAttribute('data-column', m.column);
        link.append('.' + m.column);
        return h('li', null, link, h('span', { class: 'nv-result-meta' }, ' ' + m.type));
      });
      section('Types', r.totals.types, r.types, function (m) {
        return h('li', null, h('button', { type: 'button', class: 'nv-linkish', 'data-type': m.type },
          m.type === '' ? '(none)' : m.type), h('span', { class: 'nv-result-meta' }, ' ' + api.formatCount(m.count) + (m.count === 1 ? ' column' : ' columns')));
      });
      foundBody.replaceChildren.apply(foundBody, sections);
    }

    function showFound(on) {
      cardShown(foundCard, on);
      document.getElementById('nv-found-list').setAttribute('aria-expanded', on ? 'true' : 'false');
      if (on) drawFound();
    }

    // Every table found (or holding a column found), circled on the map.
    function drawMatches() {
      marks.querySelectorAll('.nv-match').forEach(function (m) { m.remove(); });
      var r = found.result;
      if (!found.highlight || !r) return;
      var seen = new Set();
      var all = NolvaMatch.search(searchIndex(), api.searchInput.value, Infinity);
      all.tables.concat(all.columns).forEach(function (m) {
        if (seen.has(m.table) || !shown(m.table)) return;
        seen.add(m.table);
        var n = nodes[m.table];
        marks.append(el('circle', { cx: n.x, cy: n.y, r: n.r + 6, class: 'nv-match' }));
      });
    }

    api.searchInput.addEventListener('input', function () {
      clearTimeout(found.timer);
      found.timer = setTimeout(runFound, 120);
    });
    // Enter on a search the plain list finds nothing for (a typo, words in
    // another order) goes to the best match of the set search.
    api.searchInput.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' || !document.querySelector('#nv-results li.nv-empty')) return;
      clearTimeout(found.timer);
      runFound();
      var r = found.result;
      var best = r && (r.tables[0] || r.columns[0]);
      if (!best) return;
      api.searchInput.blur();
      api.selectTable(nodes[best.table], { zoom: true, column: best.column });
    });
    foundSummary.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (!b) return;
      if (b.id === 'nv-found-list') showFound(foundCard.hidden);
      else {
        found.highlight = !found.highlight;
        b.setAttribute('aria-pressed', found.highlight ? 'true' : 'false');
        drawMatches();
      }
    });
    // Keep the search box's own result list open while its buttons are used.
    foundSummary.addEventListener('mousedown', function (e) { e.preventDefault(); });
    foundBody.addEventListener('click', function (e) {
      var type = e.target.closest('button[data-type]');
      if (type) {
        api.searchInput.value = 'type:' + type.getAttribute('data-type');
        runFound();
        return;
      }
      var link = e.target.closest('a[data-node]');
      if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
      e.preventDefault();
      api.selectTable(nodes[Number(link.getAttribute('data-node'))], { zoom: true, column: link.getAttribute('data-column') });
    });

    // ---------------------------------------------- "Referenced by" by schema

    // The panel lists a few referencing tables plainly and a hub's many in
    // schema groups filled as they are opened. Either way the list gets a
    // filter and an order; a short plain list (from six) is grouped here.
    // The first use of the tools on a hub's groups fills them all.
    function groupIncoming() {
      var list = api.panelBody.querySelector('ul.nv-incoming:not([data-grouped])');
      var lazy = api.panelBody.querySelector('div.nv-groups.nv-incoming:not([data-tools])');
      if (lazy) lazy.setAttribute('data-tools', '');
      else if (!list || list.closest('.nv-groups') || list.children.length < 6) return;
      var items = lazy ? null : Array.from(list.children);
      var nodeOf = function (li) { return nodes[Number(li.querySelector('a[data-node]').getAttribute('data-node'))]; };
      var filter = h('input', { type: 'search', class: 'nv-filter', autocomplete: 'off', spellcheck: 'false',
        placeholder: 'Filter', 'aria-label': 'Filter the referencing tables' });
      var order = h('select', { class: 'nv-order', 'aria-label': 'Order the referencing tables' },
        h('option', { value: 'schema' }, 'by schema'), h('option', { value: 'name' }, 'by name'));
      var holder = h('div', { class: 'nv-incoming-groups' });
      function take() {
        if (items) return;
        lazy.querySelectorAll('details > summary').forEach(function (summary) {
          if (!summary.parentNode.querySelector('li')) summary.click(); // the panel fills the group
        });
        items = Array.from(lazy.querySelectorAll('ul.nv-incoming > li'));
        lazy.replaceWith(holder);
      }
      function draw() {
        take();
        var q = filter.value.trim().toLowerCase();
        var kept = items.filter(function (li) { return !q || li.textContent.toLowerCase().indexOf(q) >= 0; });
        var parts = [];
        if (order.value === 'name') {
          kept.sort(function (a, b) { return nodeOf(a).name < nodeOf(b).name ? -1 : nodeOf(a).name > nodeOf(b).name ? 1 : 0; });
          parts.push(h('ul', { class: 'nv-links nv-incoming', 'data-grouped': '' }, ...kept));
        } else {
          var groups = NolvaGraph.groupBy(kept, function (li) { return nodeOf(li).schema; });
          groups.forEach(function (g) {
            parts.push(h('details', { open: groups.length <= 3 || q ? '' : null, 'data-schema': g.name },
              h('summary', null, g.name + ' (' + api.formatCount(g.items.length) + ')'),
              h('ul', { class: 'nv-links nv-incoming', 'data-grouped': '' }, ...g.items)));
          });
        }
        if (!kept.length) parts.push(h('p', { class: 'nv-none' }, 'No referencing table matches.'));
        holder.replaceChildren.apply(holder, parts);
      }
      filter.addEventListener('input', draw);
      order.addEventListener('change', draw);
      var tools = h('div', { class: 'nv-incoming-tools' }, filter, order);
      if (lazy) lazy.before(tools);
      else { list.replaceWith(tools, holder); draw(); }
    }

    // ---------------------------------------------------------------- export

    // What an export covers: the focused neighbourhood, or the shown tables
    // whose centre is in the window.
    function exportSubset() {
      if (focus.on && focus.node) {
        var hood = NolvaGraph.neighbourhood(nodes, edges, focus.node.index, focus.hops, shown);
        return { what: 'neighbourhood of ' + label(focus.node), tables: Array.from(hood.dist.keys()).sort(function (a, b) { return a - b; }) };
      }
      var w = api.windowRect();
      var list = [];
      nodes.forEach(function (n) {
        if (api.isShown(n) && n.x >= w.x0 && n.x <= w.x1 && n.y >= w.y0 && n.y <= w.y1) list.push(n.index);
      });
      return { what: 'tables in view', tables: list };
    }

    function exportRecords(subset) {
      var inside = new Set(subset.tables);
      var tables = subset.tables.map(function (i) {
        var n = nodes[i];
        var rows = n.rowEstimate !== undefined ? n.rowEstimate : api.intAttr(n.head, 'data-row-estimate');
        return {
          schema: n.schema, name: n.name, kind: api.kindOf(n), rows: rows === null || rows < 0 ? null : rows,
          columns: columnsFor(n).map(function (c) {
            return { name: c.name, type: c.type, pk: c.flags.pk, fk: c.flags.fk, nullable: c.flags.nullable };
          }),
        };
      });
      var keys = [];
      edges.forEach(function (e, k) {
        if (!inside.has(e.from) || !inside.has(e.to)) return;
        var pairs = keyPairs(k);
        var a = nodes[e.from], b = nodes[e.to];
        (pairs.length ? pairs : [[null, null]]).forEach(function (pair) {
          keys.push({ fromSchema: a.schema, fromTable: a.name, fromColumn: pair[0], toSchema: b.schema, toTable: b.name,
            toColumn: pair[1], inferred: e.inferred, onDelete: edgeAttr(e, 'data-on-delete') });
        });
      });
      return { tables: tables, keys: keys };
    }

    function download(name, blob) {
      var url = URL.createObjectURL(blob);
      var a = h('a', { href: url, download: name, hidden: '' });
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    }

    var EXPORT_STYLE = '.nv-fcard-box{fill:#fffcf6;stroke:#b9ad98}.nv-fcentre .nv-fcard-box{stroke:#0f766e;stroke-width:2}' +
      'text{font:11px sans-serif;fill:#0f172a}.nv-fcard-schema,.nv-ftype,.nv-fmore{fill:#5b6472}.nv-fcard-name{font-weight:600;font-size:12px}' +
      '.nv-fmark{text-anchor:end;fill:#0f766e;font-weight:600}.nv-fkey{fill:none;stroke:#4b5563;stroke-width:1.3}' +
      '.nv-fkey-inferred{stroke:#b7791f;stroke-dasharray:5 4}.nv-arrow-head{fill:#4b5563}';

    // The shown tables and keys within the window `w`, as plain shapes.
    function farDrawing(w) {
      var px = 1 / api.view.k;
      var inside = function (n) { return n.x + n.r >= w.x0 && n.x - n.r <= w.x1 && n.y + n.r >= w.y0 && n.y - n.r <= w.y1; };
      var lines = [];
      edges.forEach(function (e) {
        if (e.from < 0 || e.to < 0 || e.from === e.to || !shown(e.from) || !shown(e.to)) return;
        var a = nodes[e.from], b = nodes[e.to];
        if (Math.max(a.x, b.x) < w.x0 || Math.min(a.x, b.x) > w.x1 || Math.max(a.y, b.y) < w.y0 || Math.min(a.y, b.y) > w.y1) return;
        lines.push('M' + a.x + ' ' + a.y + 'L' + b.x + ' ' + b.y);
      });
      var g = el('g', { class: 'nv-far-copy' },
        el('path', { d: lines.join(''), fill: 'none', stroke: '#4b5563', 'stroke-opacity': '0.45', 'stroke-width': String(px) }));
      nodes.forEach(function (n) {
        if (!shown(n.index) || !inside(n)) return;
        g.append(el('circle', { cx: n.x, cy: n.y, r: Math.max(n.r, 2 * px), fill: '#dbe7e4', stroke: '#285e57', 'stroke-width': String(px) }));
      });
      return g;
    }

    // The picture: the neighbourhood diagram, or the map as the window
    // shows it (what is hidden or far outside left out).
    function pictureSvg() {
      var copy, box;
      if (focus.on) {
        copy = focusDiagram.cloneNode(true);
        var vb = focusDiagram.getAttribute('viewBox').split(' ').map(Number);
        box = { w: vb[2], h: vb[3] };
        copy.prepend(el('style', null, EXPORT_STYLE));
        copy.removeAttribute('role');
        copy.removeAttribute('aria-labelledby');
      } else {
        var w = api.windowRect();
        box = { w: w.x1 - w.x0, h: w.y1 - w.y0 };
        copy = api.svg.cloneNode(true);
        copy.querySelectorAll('.nv-hidden, .nv-culled, #nv-veil').forEach(function (e) { e.remove(); });
        copy.querySelectorAll('#nv-viewport, #nv-overlay').forEach(function (e) { e.removeAttribute('style'); });
        copy.setAttribute('viewBox', w.x0 + ' ' + w.y0 + ' ' + box.w + ' ' + box.h);
        // Seen from afar the tables and keys are painted on a canvas, not
        // in the map: the picture draws them from the index instead.
        if (api.stage.querySelector('#nv-far:not([hidden])')) {
          var viewport = copy.querySelector('#nv-viewport') || copy;
          var farCopy = farDrawing(w);
          var bg = viewport.querySelector('rect.bg');
          if (bg) bg.after(farCopy);
          else viewport.prepend(farCopy);
        }
        box = { w: api.screen.w, h: api.screen.h };
      }
      copy.setAttribute('xmlns', SVG_NS);
      copy.setAttribute('width', String(Math.round(box.w)));
      copy.setAttribute('height', String(Math.round(box.h)));
      copy.removeAttribute('id');
      return { text: new XMLSerializer().serializeToString(copy), w: box.w, h: box.h };
    }

    function exportAs(kind) {
      var title = document.title || 'map';
      var subset = exportSubset();
      if (kind === 'svg' || kind === 'png') {
        var picture = pictureSvg();
        if (kind === 'svg') { download(NolvaExport.fileName(title, 'svg'), new Blob([picture.text], { type: 'image/svg+xml' })); return; }
        var scale = Math.min(2, 4096 / Math.max(picture.w, picture.h));
        var img = new Image();
        img.onload = function () {
          var c = document.createElement('canvas');
          c.width = Math.max(1, Math.round(picture.w * scale));
          c.height = Math.max(1, Math.round(picture.h * scale));
          var ctx = c.getContext('2d');
          ctx.fillStyle = '#ffffff';
          ctx.fillRect(0, 0, c.width, c.height);
          ctx.drawImage(img, 0, 0, c.width, c.height);
          c.toBlob(function (blob) { if (blob) download(NolvaExport.fileName(title, 'png'), blob); }, 'image/png');
        };
        img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(picture.text);
        return;
      }
      var records = exportRecords(subset);
      if (kind === 'tables-csv') download(NolvaExport.fileName(title + '-tables', 'csv'), new Blob([NolvaExport.tablesCsv(records.tables)], { type: 'text/csv' }));
      else if (kind === 'keys-csv') download(NolvaExport.fileName(title + '-keys', 'csv'), new Blob([NolvaExport.keysCsv(records.keys)], { type: 'text/csv' }));
      else download(NolvaExport.fileName(title, 'json'), new Blob([NolvaExport.json(records.tables, records.keys)], { type: 'application/json' }));
    }

    function showExport(on) {
      cardShown(exportCard, on);
      exportButton.setAttribute('aria-expanded', on ? 'true' : 'false');
      if (on) {
        var subset = exportSubset();
        exportScope.textContent = 'Covers the ' + subset.what + ' (' + api.formatCount(subset.tables.length) +
          (subset.tables.length === 1 ? ' table' : ' tables') + ').';
        exportList.querySelector('button').focus();
      }
    }
    exportList.addEventListener('click', function (e) {
      var b = e.target.closest('button[data-export]');
      if (b) exportAs(b.getAttribute('data-export'));
    });

    // ------------------------------------------------------------- wiring

    focusButton.addEventListener('click', function () {
      if (!focus.on && !selectedTable()) {
        focusNote.textContent = '';
        api.searchInput.focus();
        api.searchInput.placeholder = 'Pick a table to focus on';
        return;
      }
      setFocus(!focus.on);
    });
    pathButton.addEventListener('click', function () { showPath(pathCard.hidden); });
    exportButton.addEventListener('click', function () { showExport(exportCard.hidden); });

    function isTyping(target) {
      return target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
        (target instanceof HTMLInputElement && target.type !== 'checkbox' && target.type !== 'button') ||
        (target && target.isContentEditable);
    }

    // Runs before the viewer's own keys: an open card takes Esc first.
    window.addEventListener('keydown', function (e) {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      var open = [exportCard, foundCard, pathCard].find(function (c) { return !c.hidden && c.contains(document.activeElement); });
      if (!open) return;
      e.preventDefault();
      e.stopPropagation();
      if (open === exportCard) { showExport(false); exportButton.focus(); }
      else if (open === foundCard) { showFound(false); api.searchInput.focus(); }
      else { showPath(false); pathButton.focus(); }
    }, true);

    document.addEventListener('keydown', function (e) {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || isTyping(e.target)) return;
      switch (e.key) {
        case 'n': if (!selectedTable()) return; setFocus(!focus.on); break;
        case '1': case '2': case '3': if (!focus.on) return; setFocus(true, Number(e.key)); break;
        case 'p': showPath(pathCard.hidden); break;
        case 'e': showExport(exportCard.hidden); break;
        default: return;
      }
      e.preventDefault();
    });

    // The panel is redrawn on every change of the selection: the focus
    // follows the selected table, and leaves with it.
    function selectionChanged() {
      if (focus.on) {
        if (!selectedTable()) setFocus(false);
        else if (selectedTable() !== focus.node) setFocus(true);
      }
      groupIncoming();
    }
    new MutationObserver(selectionChanged).observe(api.panelBody, { childList: true });
    new MutationObserver(selectionChanged).observe(api.panel, { attributes: true, attributeFilter: ['hidden'] });

    function keyOf(text) {
      var parts = text.split('/').map(function (p) { try { return decodeURIComponent(p); } catch (err) { return null; } });
      if (parts.length < 2 || parts[0] === null || parts[1] === null) return null;
      return api.byKey(encodeURIComponent(parts[0]) + '/' + encodeURIComponent(parts[1]) +
        (parts.length > 2 && parts[2] !== '1' ? '/' + parts[2] : ''));
    }

    return {
      hashParts: function () {
        var parts = [];
        if (focus.on) parts.push('focus=' + focus.hops);
        if (path.from && path.to && !pathCard.hidden) parts.push('path=' + path.from.key + ',' + path.to.key);
        return parts;
      },
      applyHash: function (state) {
        var hops = Number(state.focus);
        setFocus(hops >= 1 && hops <= 3, hops >= 1 && hops <= 3 ? hops : 0);
        var ends = state.path ? state.path.split(',').map(keyOf) : [];
        if (ends.length === 2 && ends[0] && ends[1]) {
          showPath(true);
          findPaths(ends[0], ends[1], Boolean(state.view));
        } else if (!pathCard.hidden && path.to) {
          showPath(false);
        }
      },
    };
  }

  return { install: install };
})();
