    // A piece of the viewer's one script, joined after the pieces before it
    // (see CMakeLists.txt): the focused neighbourhood of a table as a diagram of
    // cards, zoomed and panned on its own.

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
      // On a large map the cards' columns and the keys' columns may still be
      // packed: drawn again, the same focus, once they are in.
      var inHood = Array.from(hood.dist.keys());
      var hoodKeys = [];
      inHood.forEach(function (t) { hoodKeys.push.apply(hoodKeys, nodes[t].out); });
      api.piecesIn(inHood, hoodKeys, function () {
        if (focus.on && focus.node === centre && focus.drawnHops === focus.hops) drawFocus();
      });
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
