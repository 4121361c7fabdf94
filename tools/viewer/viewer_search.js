  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the search box and its results (the ranking is search.js).

  // ---------------------------------------------------------------- search

  var searchIndex = null;
  var results = [];
  var activeResult = -1;

  function buildSearchIndex() {
    var index = [];
    nodes.forEach(function (node) {
      var name = node.name.toLowerCase();
      var qualified = node.schema.toLowerCase() + '.' + name;
      index.push({ node: node.index, column: null, keys: [name, qualified] });
      columnNamesOf(node).forEach(function (column) {
        var c = column.toLowerCase();
        index.push({ node: node.index, column: column, keys: [c, name + '.' + c, qualified + '.' + c] });
      });
    });
    return index;
  }

  // While some tables' text is still packed, a search sees their names but
  // not their columns; it is run again once all of it is in.
  var searchWaiting = false;
  function searchEntries() {
    if (searchIndex) return searchIndex;
    var index = buildSearchIndex();
    if (tablesReady()) searchIndex = index;
    else if (!searchWaiting) {
      searchWaiting = true;
      whenTablesReady(function () {
        searchWaiting = false;
        if (searchInput.value.trim() !== '') runSearch(searchInput.value);
      });
    }
    return index;
  }

  var searchTotal = 0;
  var searchedNodes = new Set();
  var searchTypos = false;

  function runSearch(text) {
    var query = text.trim().toLowerCase();
    var found = NolvaSearch.search(query !== '' ? searchEntries() : [], query, 50);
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

