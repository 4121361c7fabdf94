  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): pointer, wheel, keyboard and control events.

  // ---------------------------------------------------------------- events

  var pointers = new Map();
  var gesture = null;
  var suppressClick = false;

  function localPoint(e) { return { x: e.clientX - screen.x, y: e.clientY - screen.y }; }

  function startPan(id, p, moved) {
    gesture = { type: 'pan', id: id, x0: p.x, y0: p.y, tx0: view.tx, ty0: view.ty, moved: moved };
  }

  function startPinch() {
    var pts = Array.from(pointers.values());
    var a = pts[0], b = pts[1];
    gesture = {
      type: 'pinch',
      d0: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)),
      mx: (a.x + b.x) / 2, my: (a.y + b.y) / 2,
      k0: view.k, tx0: view.tx, ty0: view.ty,
    };
  }

  function onPointerDown(e) {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (pointers.size === 0) suppressClick = false;
    pointers.set(e.pointerId, localPoint(e));
    if (pointers.size === 1) startPan(e.pointerId, localPoint(e), false);
    else if (pointers.size === 2) {
      startPinch();
      pointers.forEach(function (_, id) { try { svg.setPointerCapture(id); } catch (err) { /* already gone */ } });
    }
  }

  function onPointerMove(e) {
    if (!pointers.has(e.pointerId) || !gesture) return;
    var p = localPoint(e);
    pointers.set(e.pointerId, p);
    if (gesture.type === 'pan') {
      if (e.pointerId !== gesture.id) return;
      var dx = p.x - gesture.x0, dy = p.y - gesture.y0;
      if (!gesture.moved) {
        if (Math.hypot(dx, dy) < 4) return;
        gesture.moved = true;
        // Capture only once the pointer really drags, so that a plain click
        // still reaches the element under it.
        try { svg.setPointerCapture(e.pointerId); } catch (err) { /* already gone */ }
        stage.classList.add('nv-dragging');
      }
      view.tx = gesture.tx0 + dx;
      view.ty = gesture.ty0 + dy;
      view.fitted = false;
      requestRender();
      return;
    }
    var pts = Array.from(pointers.values());
    var a = pts[0], b = pts[1];
    var k = clamp(gesture.k0 * Math.hypot(a.x - b.x, a.y - b.y) / gesture.d0, limits.min, limits.max);
    var cx = (gesture.mx - gesture.tx0) / gesture.k0;
    var cy = (gesture.my - gesture.ty0) / gesture.k0;
    view.k = k;
    view.tx = (a.x + b.x) / 2 - cx * k;
    view.ty = (a.y + b.y) / 2 - cy * k;
    view.fitted = false;
    requestRender();
  }

  function onPointerUp(e) {
    if (!pointers.delete(e.pointerId)) return;
    if (gesture && (gesture.type === 'pinch' || gesture.moved)) suppressClick = true;
    if (pointers.size === 1) {
      // One finger left after a pinch: it goes on panning from here.
      var rest = pointers.entries().next().value;
      startPan(rest[0], rest[1], true);
    } else if (pointers.size === 0) {
      gesture = null;
      stage.classList.remove('nv-dragging');
    }
  }

  function onWheel(e) {
    e.preventDefault();
    var dy = e.deltaY;
    if (e.deltaMode === 1) dy *= 16;
    else if (e.deltaMode === 2) dy *= screen.h;
    // Pinching on a touchpad arrives as a wheel with the control key held.
    var p = localPoint(e);
    wheelTurned();
    zoomAt(Math.exp(-dy * (e.ctrlKey ? 0.01 : 0.0015)), p.x, p.y);
  }

  // Which table, edge or schema an event target belongs to.
  function nodeOfRunElement(el, heads) {
    var head = el;
    while (head && !head.classList.contains('system-node-wrap')) head = head.previousElementSibling;
    var i = head ? heads.get(head) : undefined;
    return i === undefined ? null : nodes[i];
  }

  function hitTest(target, p) {
    for (var el = target; el && el !== svg; el = el.parentNode) {
      var parent = el.parentNode;
      var inRun = parent && runIndex.has(parent);
      if (inRun || parent === overlay.nodes) {
        var node = inRun ? nodes[runIndex.get(parent)] : nodeOfRunElement(el, overlayHeads);
        if (!node) return null;
        var column = el.classList.contains('system-column-wrap') ? el.getAttribute('data-column-name') : null;
        return { type: 'table', node: node, column: column };
      }
      if (parent === groups.edges || parent === overlay.edges) {
        var e = (parent === groups.edges ? edgeIndex : overlayEdges).get(el);
        if (e === undefined || edges[e].from < 0) return null;
        return { type: 'table', node: nodes[edges[e].from], column: null };
      }
      if (parent === groups.schemas) {
        var s = schemaByWrap.get(el);
        return s ? { type: 'schema', schema: s } : null;
      }
    }
    var x = (p.x - view.tx) / view.k, y = (p.y - view.ty) / view.k;
    // From afar tables are drawn on the canvas; close up, a table whose
    // elements are still on their way is found the same way, by position.
    if (far.on || layers) {
      var found = tableAt(x, y);
      if (found) return { type: 'table', node: found, column: null };
    }
    // Empty space: a click within a few pixels of a schema ring selects it.
    var best = null, bestGap = 8;
    schemas.forEach(function (s) {
      if (s.hidden || s.R <= 0) return;
      var gap = Math.abs(Math.hypot(x - s.cx, y - s.cy) - s.R) * view.k;
      if (gap <= bestGap) { best = s; bestGap = gap; }
    });
    return best ? { type: 'schema', schema: best } : null;
  }

  function onMapClick(e) {
    if (suppressClick) { suppressClick = false; return; }
    var hit = hitTest(e.target, localPoint(e));
    if (!hit) clearSelection();
    else if (hit.type === 'schema') selectSchema(hit.schema, {});
    else selectTable(hit.node, { column: hit.column });
  }

  var help = document.getElementById('nv-help');
  var helpButton = document.querySelector('#nv-controls button[data-action="help"]');

  function toggleHelp() {
    help.hidden = !help.hidden;
    helpButton.setAttribute('aria-expanded', help.hidden ? 'false' : 'true');
  }

  function isTyping(target) {
    return target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement &&
      target.type !== 'checkbox' && target.type !== 'button') || (target && target.isContentEditable);
  }

  function onKeyDown(e) {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || isTyping(e.target)) return;
    var step = e.shiftKey ? 240 : 60;
    switch (e.key) {
      case '+': case '=': case 'Add': zoomCentre(ZOOM_STEP); break;
      case '-': case '_': case 'Subtract': zoomCentre(1 / ZOOM_STEP); break;
      case '0': fitView(); break;
      case 'ArrowLeft': panBy(step, 0); break;
      case 'ArrowRight': panBy(-step, 0); break;
      case 'ArrowUp': panBy(0, step); break;
      case 'ArrowDown': panBy(0, -step); break;
      case '/': searchInput.focus(); searchInput.select(); break;
      case '?': toggleHelp(); break;
      case 'f':
        if (!selection) return;
        if (selection.type === 'table') zoomToNode(selection.node);
        else zoomToSchema(selection.schema);
        break;
      case 'Escape':
        if (!help.hidden) toggleHelp();
        else if (selection) clearSelection();
        else return;
        break;
      default: return;
    }
    e.preventDefault();
  }

  function onSearchKey(e) {
    switch (e.key) {
      case 'ArrowDown': moveActive(1); break;
      case 'ArrowUp': moveActive(-1); break;
      case 'Enter':
        if (resultList.hidden) runSearch(searchInput.value);
        pickResult(activeResult);
        break;
      case 'Escape':
        if (!resultList.hidden) closeResults();
        else searchInput.blur();
        break;
      default: return;
    }
    e.preventDefault();
  }

  function onPanelClick(e) {
    var summary = e.target.closest('summary');
    if (summary && summary.parentNode.classList.contains('nv-group')) { fillGroup(summary.parentNode); return; }
    var link = e.target.closest('a[data-node], a[data-schema-index]');
    if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
    e.preventDefault();
    if (link.hasAttribute('data-node')) selectTable(nodes[Number(link.getAttribute('data-node'))], { zoom: true });
    else selectSchema(schemas[Number(link.getAttribute('data-schema-index'))], { zoom: true });
  }

  function onLegendEvent(e) {
    var el = e.target.closest('[data-schema-index]');
    if (!el) return;
    var schema = schemas[Number(el.getAttribute('data-schema-index'))];
    if (e.type === 'change' && el.localName === 'input') setSchemaHidden(schema, !el.checked);
    else if (e.type === 'click' && el.localName === 'button') selectSchema(schema, { zoom: true });
  }

  function onResize() {
    var cx = (screen.w / 2 - view.tx) / view.k, cy = (screen.h / 2 - view.ty) / view.k;
    measureScreen();
    updateLimits();
    if (view.fitted) fitView();
    else centreOn(cx, cy, view.k, { x: 0, y: 0, w: screen.w, h: screen.h });
  }

  function bindEvents() {
    svg.addEventListener('pointerdown', onPointerDown);
    svg.addEventListener('pointermove', onPointerMove);
    svg.addEventListener('pointerup', onPointerUp);
    svg.addEventListener('pointercancel', onPointerUp);
    svg.addEventListener('wheel', onWheel, { passive: false });
    svg.addEventListener('click', onMapClick);
    document.addEventListener('keydown', onKeyDown);
    searchInput.addEventListener('input', function () { runSearch(searchInput.value); });
    searchInput.addEventListener('keydown', onSearchKey);
    searchInput.addEventListener('focus', function () { if (searchInput.value.trim()) runSearch(searchInput.value); });
    resultList.addEventListener('mousedown', function (e) { e.preventDefault(); });
    resultList.addEventListener('click', function (e) {
      var item = e.target.closest('li[data-result]');
      if (item) pickResult(Number(item.getAttribute('data-result')));
    });
    document.addEventListener('pointerdown', function (e) {
      if (!e.target.closest('#nv-search-box')) closeResults();
    });
    panel.addEventListener('click', onPanelClick);
    document.getElementById('nv-panel-close').addEventListener('click', clearSelection);
    document.getElementById('nv-legend-toggle').addEventListener('click', function (e) {
      var body = document.getElementById('nv-legend-body');
      body.hidden = !body.hidden;
      e.currentTarget.setAttribute('aria-expanded', body.hidden ? 'false' : 'true');
    });
    schemaList.addEventListener('change', onLegendEvent);
    schemaList.addEventListener('click', onLegendEvent);
    document.getElementById('nv-controls').addEventListener('click', function (e) {
      var button = e.target.closest('button[data-action]');
      if (!button) return;
      var action = button.getAttribute('data-action');
      if (action === 'zoom-in') zoomCentre(ZOOM_STEP);
      else if (action === 'zoom-out') zoomCentre(1 / ZOOM_STEP);
      else if (action === 'help') toggleHelp();
      else fitView();
    });
    window.addEventListener('resize', onResize);
    // Back and Forward (and an edited address) bring their entry's state.
    function followAddress() {
      if (location.hash === writtenHash) return;
      writtenHash = location.hash;
      applyHash(location.hash, false);
    }
    window.addEventListener('hashchange', followAddress);
    window.addEventListener('popstate', followAddress);
  }

