    // A piece of the viewer's one script, joined after the pieces before it
    // (see CMakeLists.txt): search over sets, with totals, the matches listed by
    // what they are and circled on the map.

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
