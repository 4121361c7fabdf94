/* What a big schema needs beyond the map itself: the focused neighbourhood
 * of a table as a diagram of cards, the key paths between two tables, search
 * over sets with totals and typo tolerance, the "Referenced by" list grouped
 * by schema, export, and their keys in the page's list of shortcuts.
 *
 * The viewer hands over its index and a few of its functions once, through
 * install(); what this module adds to the fragment (focus, path) it gives
 * back through hashParts() and reads in applyHash(). Text from the map only
 * ever reaches the page through textContent and attribute values.
 *
 * The module is joined at build time from pieces by job, in the order
 * CMakeLists.txt lists them: this one opens the module and install(), holds
 * the shared state and helpers and builds the toolbar and the cards; the
 * following pieces fill install() in and features_close.js closes it. Logic
 * that stands on its own (paths.js, graph.js, matching.js, exporting.js)
 * comes before, as modules tested in node. */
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
