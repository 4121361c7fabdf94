  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the selection and its overlay.

  // ------------------------------------------------------------ selection

  var selection = null; // { type: 'table', node, column } or { type: 'schema', schema }

  function isShown(node) { return !schemas[node.schemaIndex].hidden; }

  var BRIEF_ABOVE = 40; // neighbours above which they are shown in brief

  function clearOverlay() {
    overlay.edges.replaceChildren();
    overlay.marks.replaceChildren();
    overlay.nodes.replaceChildren();
    overlayHeads.clear();
    overlayEdges.clear();
    overlayMembers.clear();
    veil.style.display = 'none';
  }

  // Copies a table's elements into the overlay: all of them, or (`brief`)
  // only its circle and name, which is what a hub's hundreds of neighbours
  // can afford.
  function cloneRun(node, column, brief) {
    overlayMembers.add(node.index);
    if (brief && layers && !node.filled) { sketchNode(node); return; }
    eachInRun(node, function (el) {
      if (brief && el !== node.head && !(el.localName === 'text' && el.classList.contains('hash'))) return;
      var copy = el.cloneNode(true);
      copy.classList.remove('nv-culled', 'nv-hidden');
      if (el === node.head) overlayHeads.set(copy, node.index);
      if (column !== null && copy.classList.contains('system-column-wrap') &&
          copy.getAttribute('data-column-name') === column) {
        copy.classList.add('nv-column-hit');
      }
      overlay.nodes.appendChild(copy);
    });
  }

  // A neighbour in brief whose elements are not made: its circle and name
  // drawn from the index, where the map would draw them.
  var SHAPE_OF_KIND = { view: 'node-aux', materialized_view: 'node-loop', foreign_table: 'node-fk' };
  function sketchNode(node) {
    var head = svgEl('g', { class: 'system-node-wrap' });
    head.appendChild(svgEl('circle', { class: SHAPE_OF_KIND[node.kind] || 'node-main', cx: node.x, cy: node.y, r: node.r }));
    overlayHeads.set(head, node.index);
    var label = svgEl('text', { class: 'hash', x: node.x, y: node.y + node.r + 14, 'text-anchor': 'middle' });
    label.textContent = node.name;
    overlay.nodes.append(head, label);
  }

  function halo(x, y, r, className) {
    overlay.marks.appendChild(svgEl('circle', { class: className, cx: x, cy: y, r: r }));
  }

  var selectionDirty = false; // the overlay waits for the next frame

  function drawSelection() {
    selectionDirty = false;
    clearOverlay();
    if (!selection) return;
    if (selection.type === 'schema') {
      var s = selection.schema;
      var d = veil.dataset.rect;
      if (s.R > 0) {
        d += 'M' + (s.cx - s.R) + ' ' + s.cy + 'a' + s.R + ' ' + s.R + ' 0 1 0 ' + (2 * s.R) + ' 0' +
          'a' + s.R + ' ' + s.R + ' 0 1 0 ' + (-2 * s.R) + ' 0Z';
        halo(s.cx, s.cy, s.R, 'nv-halo nv-halo-schema');
      }
      veil.setAttribute('d', d);
      veil.style.display = '';
      if (s.R <= 0) s.nodes.forEach(function (i) { cloneRun(nodes[i], null); });
      return;
    }
    var node = selection.node;
    var neighbours = new Set();
    // Close up on a large map, what lies outside the kept region (see
    // updateCulling) is left out of the overlay as well; it is drawn again
    // when the region moves. Seen from afar everything is in it.
    var clip = detail.enabled && cullFar === false;
    function addEdge(edgeIdx, className, other) {
      var edge = edges[edgeIdx];
      if (other < 0 || !isShown(nodes[other])) return;
      if (other !== node.index) neighbours.add(other);
      if (clip && (edgeOut(edge) || isFanned(edge))) return;
      var copy = edge.wrap.cloneNode(true);
      copy.classList.remove('nv-culled', 'nv-hidden');
      copy.classList.add(className);
      overlayEdges.set(copy, edgeIdx);
      overlay.edges.appendChild(copy);
    }
    wrapsOf(node.out.concat(node.in).map(function (i) { return edges[i]; })
      .filter(function (e) { return !clip || (!edgeOut(e) && !isFanned(e)); }));
    if (clip) {
      fansOf(node).forEach(function (fan) {
        var copy = fan.el.cloneNode(true);
        copy.classList.add('nv-fan-selected');
        overlay.edges.appendChild(copy);
      });
    }
    node.out.forEach(function (i) { addEdge(i, 'nv-out', edges[i].to); });
    node.in.forEach(function (i) { addEdge(i, 'nv-in', edges[i].from); });
    veil.setAttribute('d', veil.dataset.rect);
    veil.style.display = '';
    var brief = neighbours.size > BRIEF_ABOVE;
    if (layers) {
      // Made in one parse: the table and, unless in brief, its neighbours.
      var making = [node];
      if (!brief) neighbours.forEach(function (i) { if (!clip || !nodeOut(nodes[i])) making.push(nodes[i]); });
      fillRuns(making.filter(function (n) { return !n.filled; }));
    }
    neighbours.forEach(function (i) {
      var n = nodes[i];
      if (clip && nodeOut(n)) return;
      halo(n.x, n.y, n.r + 5, 'nv-halo nv-halo-neighbour');
      cloneRun(n, null, brief);
    });
    halo(node.x, node.y, node.r + 9, 'nv-halo');
    cloneRun(node, selection.column);
  }

  function selectTable(node, options) {
    options = options || {};
    queueLabels();
    if (!isShown(node)) setSchemaHidden(schemas[node.schemaIndex], false);
    selection = { type: 'table', node: node, column: options.column == null ? null : options.column };
    drawColumns([node]); // the overlay and the panel show them
    // On a large map the overlay is drawn in the next frame, once the view
    // (and with it the region the overlay keeps) is settled.
    if (detail.enabled) selectionDirty = true;
    else drawSelection();
    showTablePanel(node, selection.column);
    markLegend();
    if (options.zoom) zoomToNode(node);
    if (selectionDirty) requestRender();
    scheduleHash();
  }

  function selectSchema(schema, options) {
    options = options || {};
    if (schema.hidden) setSchemaHidden(schema, false);
    selection = { type: 'schema', schema: schema };
    drawSelection();
    showSchemaPanel(schema);
    markLegend();
    if (options.zoom) zoomToSchema(schema);
    scheduleHash();
  }

  function clearSelection() {
    if (!selection) return;
    queueLabels();
    selection = null;
    drawSelection();
    panel.hidden = true;
    app.classList.remove('nv-has-panel');
    panelBody.replaceChildren();
    markLegend();
    scheduleHash();
  }

