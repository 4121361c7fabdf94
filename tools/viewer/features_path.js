    // A piece of the viewer's one script, joined after the pieces before it
    // (see CMakeLists.txt): the key paths between two tables, with their joins,
    // marked on the map.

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

    // Opens the card (with `from`, or else the selected table, as where the
    // paths start) or closes it.
    function showPath(on, from) {
      if (on === pathCard.hidden) cardShown(pathCard, on);
      pathButton.setAttribute('aria-expanded', on ? 'true' : 'false');
      if (on) {
        var node = from || selectedTable();
        if (node) pathFrom.value = label(node);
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
      // Each step as { edge, from, to, forward }, walked from `from`.
      var paths = from === to ? [[]] : NolvaPaths.shortest(nodes.length, edges, from.index, to.index, 5).map(function (p) {
        return NolvaPaths.walk(edges, from.index, p);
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
      // Keys whose columns are still packed: written again once they are in.
      var stepKeys = [];
      paths.forEach(function (p) { p.forEach(function (step) { stepKeys.push(step.edge); }); });
      api.piecesIn([], stepKeys, function () {
        if (path.from === from && path.to === to) findPaths(from, to, true);
      });
      drawPathMarks(paths[0] || []);
      if (!keepView) framePath(paths[0] || []);
      api.scheduleHash();
    }

    function pathBlock(p, i, from) {
      var list = h('ol', { class: 'nv-steps' });
      var joins = p.map(function (step) {
        var a = nodes[step.from], b = nodes[step.to];
        var pairs = keyPairs(step.edge);
        // The key's own ends: the referencing table and the referenced one.
        var ref = step.forward ? a : b, target = step.forward ? b : a;
        list.append(h('li', { class: step.forward ? 'nv-out' : 'nv-in' },
          tableLink(a), step.forward ? ' references ' : ' is referenced by ', tableLink(b),
          h('div', { class: 'nv-via' }, pairs.length
            ? pairs.map(function (pair) { return ref.name + '.' + pair[0] + ' \u2192 ' + target.name + '.' + pair[1]; }).join(', ')
            : 'columns not on the map',
          edges[step.edge].inferred ? ' \u00b7 inferred' : '')));
        return { from: a, to: b, forward: step.forward, pairs: pairs };
      });
      return h('div', { class: 'nv-join-block' },
        h('h3', null, 'Path ' + (i + 1)), list,
        h('pre', { class: 'nv-sql', 'aria-label': 'Joins for path ' + (i + 1) }, NolvaPaths.joinSql(from, joins)));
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

    // The panel of a selected table offers the paths from it: the card
    // opens with the table filled in.
    function offerPath() {
      var node = selectedTable();
      if (!node || api.panelBody.querySelector('#nv-join-here')) return;
      var open = h('button', { type: 'button', id: 'nv-join-here', 'aria-controls': 'nv-join' }, 'Join to another table\u2026');
      open.addEventListener('click', function () { showPath(true, node); });
      api.panelBody.append(h('p', { class: 'nv-join-offer' }, open));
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
