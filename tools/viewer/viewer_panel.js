  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the side panel and the schema legend.

  // ------------------------------------------------------------- the panel

  function tableLink(node) {
    return h('a', { href: '#table=' + node.key, 'data-node': String(node.index) },
      h('span', { class: 'nv-link-schema' }, node.schema + '.'), node.name);
  }

  function schemaLink(schema) {
    return h('a', { href: '#schema=' + enc(schema.name), 'data-schema-index': String(schema.index) }, schema.name);
  }

  function facts(rows) {
    var list = h('dl', { class: 'nv-facts' });
    rows.forEach(function (row) { list.append(h('dt', null, row[0]), h('dd', null, row[1])); });
    return list;
  }

  // The panel opens at its top, or with `row` in the middle. It is scrolled
  // in the next frame, after the view's changes for that frame: scrolling
  // lays the page out, and doing it any earlier would lay it out once more
  // for the frame itself.
  var panelScroll = null;

  function openPanel(children, row) {
    panelBody.replaceChildren.apply(panelBody, children.filter(function (c) { return c != null; }));
    panel.hidden = false;
    app.classList.add('nv-has-panel');
    if (panelScroll === null) {
      requestAnimationFrame(function () { if (!frameRequested) scrollPanel(); }); // else render() does
    }
    panelScroll = row || panel;
  }

  function scrollPanel() {
    var target = panelScroll;
    panelScroll = null;
    if (target === null || panel.hidden) return;
    if (target === panel) panel.scrollTop = 0;
    else if (target.isConnected) target.scrollIntoView({ block: 'center' });
  }

  function describeColumns(edgeWrap) {
    var text = edgeWrap.getAttribute('data-fk-columns');
    if (!text) return null;
    var at = text.indexOf('->');
    return at >= 0 && text.indexOf('->', at + 2) < 0
      ? text.slice(0, at) + ' \u2192 ' + text.slice(at + 2)
      : text;
  }

  function edgeItem(edge, other, outgoing) {
    var wrap = edge.wrap;
    var notes = [];
    var cols = describeColumns(wrap);
    if (cols) notes.push(cols);
    var onDelete = wrap.getAttribute('data-on-delete');
    if (onDelete) notes.push('ON DELETE ' + onDelete);
    if (wrap.getAttribute('data-fk-type') === 'inferred') notes.push('inferred');
    return h('li', { class: outgoing ? 'nv-out' : 'nv-in' },
      tableLink(other), notes.length ? h('div', { class: 'nv-via' }, notes.join(' \u00b7 ')) : null);
  }

  // A table's keys in one direction: listed, or, when there are many (a
  // hub's hundreds), grouped by the schema of the table at the other end,
  // largest group first, each group's list made when it is first opened.
  var GROUP_ABOVE = 60;
  var pendingGroups = new WeakMap(); // <details> -> the keys it will list

  function edgeSection(title, list, node, outgoing) {
    var found = [];
    list.forEach(function (i) {
      var edge = edges[i];
      var other = outgoing ? edge.to : edge.from;
      if (other >= 0) found.push({ edge: edge, other: nodes[other] });
    });
    var listClass = 'nv-links ' + (outgoing ? 'nv-outgoing' : 'nv-incoming');
    var body;
    if (!found.length) {
      body = h('p', { class: 'nv-none' }, outgoing ? 'References no other table.' : 'No table references it.');
    } else if (found.length <= GROUP_ABOVE) {
      wrapsOf(found.map(function (f) { return f.edge; }));
      body = h('ul', { class: listClass }, ...found.map(function (f) { return edgeItem(f.edge, f.other, outgoing); }));
    } else {
      var bySchema = new Map();
      found.forEach(function (f) {
        var group = bySchema.get(f.other.schemaIndex);
        if (!group) bySchema.set(f.other.schemaIndex, group = []);
        group.push(f);
      });
      var ordered = Array.from(bySchema).sort(function (a, b) {
        return b[1].length - a[1].length || (schemas[a[0]].name < schemas[b[0]].name ? -1 : 1);
      });
      body = h('div', { class: 'nv-groups ' + (outgoing ? 'nv-outgoing' : 'nv-incoming') }, ...ordered.map(function (entry) {
        var group = h('details', { class: 'nv-group', 'data-schema-group': schemas[entry[0]].name },
          h('summary', null, schemas[entry[0]].name + ' ', h('span', { class: 'nv-count' }, formatCount(entry[1].length))),
          h('ul', { class: listClass }));
        pendingGroups.set(group, { list: entry[1], outgoing: outgoing });
        return group;
      }));
    }
    return [h('h3', null, title + ' (' + found.length + ')'), body];
  }

  function fillGroup(group) {
    var pending = pendingGroups.get(group);
    if (!pending) return;
    pendingGroups.delete(group);
    wrapsOf(pending.list.map(function (f) { return f.edge; }));
    group.querySelector('ul').append(...pending.list.map(function (f) { return edgeItem(f.edge, f.other, pending.outgoing); }));
  }


  function columnRow(column, hit) {
    var f = column.flags;
    var stats = [];
    if (f.distinct !== null && isFinite(f.distinct)) stats.push(formatCount(f.distinct) + ' distinct');
    if (f.nullFraction !== null && isFinite(f.nullFraction)) stats.push(Math.round(f.nullFraction * 100) + '% null');
    return h('tr', { class: hit ? 'nv-hit' : null },
      h('td', null, column.name === '' ? '?' : column.name,
        column.ambiguous ? h('span', { class: 'nv-badge nv-badge-ambiguous', title: 'may be one column or several' }, '?') : null),
      h('td', { class: 'nv-type' }, column.type),
      h('td', null,
        f.pk ? h('span', { class: 'nv-badge nv-badge-pk', title: 'primary key' }, 'PK') : null,
        f.fk ? h('span', { class: 'nv-badge nv-badge-fk', title: 'foreign key' }, 'FK') : null,
        f.nullable ? h('span', { class: 'nv-badge nv-badge-null', title: 'nullable' }, 'NULL') : null),
      h('td', { class: 'nv-stats' }, stats.join(' \u00b7 ')));
  }

  function showTablePanel(node, column) {
    var head = node.head;
    var rows = intAttr(head, 'data-row-estimate');
    var size = intAttr(head, 'data-size-bytes');
    var fkCount = intAttr(head, 'data-fk-count');
    var indexCount = intAttr(head, 'data-index-count');
    var comment = head.getAttribute('data-comment');
    var columns = columnsOf(node);
    var columnCount = intAttr(head, 'data-column-count');
    if (columnCount === null) columnCount = columns.length;

    // A fact the map does not carry is left out; one it marks unknown says so.
    var factRows = [];
    if (rows !== null) factRows.push(['Rows', rows < 0 ? 'unknown' : '~' + formatCount(rows)]);
    if (size !== null) factRows.push(['Size', formatBytes(size)]);
    factRows.push(['Columns', formatCount(columnCount)]);
    if (fkCount !== null) factRows.push(['Foreign keys', formatCount(fkCount)]);
    if (indexCount !== null) factRows.push(['Indexes', formatCount(indexCount)]);

    var hitRow = null;
    var columnTable = null;
    if (columns.length) {
      columnTable = h('table', { class: 'nv-columns' });
      var body = h('tbody');
      columns.forEach(function (c) {
        var row = columnRow(c, column !== null && c.name === column);
        if (column !== null && c.name === column && !hitRow) hitRow = row;
        body.append(row);
      });
      columnTable.append(body);
    }
    openPanel([
      h('div', { class: 'nv-kicker' }, schemaLink(schemas[node.schemaIndex]), ' \u00b7 ' + kindOf(node)),
      h('h2', null, node.name),
      facts(factRows),
      comment !== null ? h('p', { class: 'nv-comment' }, comment) : null,
      h('h3', null, 'Columns (' + columns.length + ')'),
      columnTable || h('p', { class: 'nv-none' }, 'No columns.'),
      columns.some(function (c) { return c.ambiguous; })
        ? h('p', { class: 'nv-note' }, 'Some column names hold \u201c||\u201d or \u201c::\u201d, which also ' +
          'separate the map\u2019s list of columns: entries marked ? may stand for one column or several.') : null,
    ].concat(edgeSection('References', node.out, node, true),
      edgeSection('Referenced by', node.in, node, false)), hitRow);
  }

  function showSchemaPanel(schema) {
    var wrap = schema.wrap;
    var tables = wrap ? intAttr(wrap, 'data-table-count') : null;
    var fks = wrap ? intAttr(wrap, 'data-direct-fk-count') : null;
    var rows = wrap ? intAttr(wrap, 'data-total-rows') : null;
    var factRows = [['Tables', formatCount(tables === null ? schema.nodes.length : tables)]];
    if (fks !== null) factRows.push(['Foreign keys', formatCount(fks)]);
    if (rows !== null) factRows.push(['Rows', '~' + formatCount(rows)]);
    var LIMIT = 500;
    var items = schema.nodes.slice(0, LIMIT).map(function (i) {
      var n = nodes[i];
      return h('li', null, h('a', { href: '#table=' + n.key, 'data-node': String(i) }, n.name));
    });
    openPanel([
      h('div', { class: 'nv-kicker' }, 'schema'),
      h('h2', null, schema.name),
      facts(factRows),
      h('h3', null, 'Tables (' + schema.nodes.length + ')'),
      items.length ? h('ul', { class: 'nv-links' }, ...items) : h('p', { class: 'nv-none' }, 'No tables.'),
      schema.nodes.length > LIMIT
        ? h('p', { class: 'nv-none' }, '+' + (schema.nodes.length - LIMIT) + ' more; search to find them.') : null,
    ]);
  }

  // --------------------------------------------------------------- schemas

  function setEdgeVisibility(edge) {
    var hidden = (edge.from >= 0 && !isShown(nodes[edge.from])) || (edge.to >= 0 && !isShown(nodes[edge.to]));
    if (edge.wrap) edge.wrap.classList.toggle('nv-hidden', hidden); // else set when it is made
  }

  function setSchemaHidden(schema, hidden) {
    if (schema.hidden === hidden) return;
    schema.hidden = hidden;
    farData = null;
    if (fanList.length || hidden === false) updateFans(cull);
    minimap.picture = null;
    if (far.canvas) requestRender();
    if (schema.wrap) schema.wrap.classList.toggle('nv-hidden', hidden);
    schema.nodes.forEach(function (i) {
      var run = layers ? nodes[i].lazyRun : nodes[i].run; // a run not made yet is made hidden
      if (run) run.classList.toggle('nv-hidden', hidden);
    });
    schema.nodes.forEach(function (i) {
      nodes[i].out.forEach(function (e) { setEdgeVisibility(edges[e]); });
      nodes[i].in.forEach(function (e) { setEdgeVisibility(edges[e]); });
    });
    var item = schemaList.children[schema.index];
    if (item) {
      item.classList.toggle('nv-off', hidden);
      item.querySelector('input').checked = !hidden;
    }
    if (selection) {
      var gone = selection.type === 'table' ? !isShown(selection.node) : selection.schema.hidden;
      if (gone) clearSelection();
      else drawSelection();
    }
    scheduleHash();
  }

  function buildLegend() {
    if (!schemas.length) {
      legend.hidden = true;
      return;
    }
    schemas.forEach(function (schema) {
      schemaList.append(h('li', null,
        h('input', { type: 'checkbox', checked: '', 'data-schema-index': String(schema.index),
          'aria-label': 'Show schema ' + schema.name, title: 'Show or hide this schema' }),
        h('button', { type: 'button', 'data-schema-index': String(schema.index), title: 'Select this schema' },
          schema.name),
        h('span', { class: 'nv-count' }, formatCount(schema.nodes.length))));
    });
  }

  function markLegend() {
    var current = selection && selection.type === 'schema' ? selection.schema.index
      : selection ? selection.node.schemaIndex : -1;
    for (var i = 0; i < schemaList.children.length; i++) {
      schemaList.children[i].classList.toggle('nv-current', i === current);
    }
  }

