  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): deep links and Back/Forward history.

  // ------------------------------------------------------------ deep links

  // The fragment holds the selection, the view and the hidden schemas:
  //   #table=<schema>/<name>[&column=<name>] or #schema=<name>,
  //   &view=<x>,<y>,<scale> (the canvas point at the window's centre),
  //   &hide=<schema>/<schema>...
  // Every name is percent-encoded, so '/', '&' and '=' only ever separate.
  var hashTimer = 0;
  var writtenHash = null;

  function currentHash() {
    var parts = [];
    if (selection && selection.type === 'table') {
      parts.push('table=' + selection.node.key);
      if (selection.column !== null) parts.push('column=' + enc(selection.column));
    } else if (selection) {
      parts.push('schema=' + enc(selection.schema.name));
    }
    if (!view.fitted) {
      var cx = (screen.w / 2 - view.tx) / view.k;
      var cy = (screen.h / 2 - view.ty) / view.k;
      parts.push('view=' + cx.toFixed(1) + ',' + cy.toFixed(1) + ',' + Number(view.k.toPrecision(5)));
    }
    var hidden = schemas.filter(function (s) { return s.hidden; }).map(function (s) { return enc(s.name); });
    if (hidden.length) parts.push('hide=' + hidden.join('/'));
    return parts.length ? '#' + parts.join('&') : '';
  }

  function scheduleHash() {
    if (!ready) return;
    clearTimeout(hashTimer);
    hashTimer = setTimeout(writeHash, 200);
  }

  function writeHash() {
    var hash = currentHash();
    if (hash === location.hash || (hash === '' && location.hash === '')) {
      writtenHash = location.hash;
      return;
    }
    // A new selection is a new history entry, so that Back returns to the
    // one before; a moved view or a toggled schema rewrites the current one.
    var fresh = selectionPart(hash) !== selectionPart(location.hash);
    writtenHash = hash;
    var url = hash === '' ? location.pathname + location.search : hash;
    try {
      if (fresh) history.pushState(null, '', url);
      else history.replaceState(history.state, '', url);
    } catch (err) {
      if (fresh) location.assign(hash === '' ? '#' : hash);
      else location.replace(hash === '' ? '#' : hash);
    }
  }

  function selectionPart(hash) {
    var state = parseHash(hash);
    return state.table ? 'table=' + state.table + '&column=' + (state.column || '') : state.schema ? 'schema=' + state.schema : '';
  }

  function decode(text) {
    try { return decodeURIComponent(text); } catch (err) { return null; }
  }

  function parseHash(hash) {
    var state = {};
    hash.replace(/^#/, '').split('&').forEach(function (pair) {
      var at = pair.indexOf('=');
      if (at > 0) state[pair.slice(0, at)] = pair.slice(at + 1);
    });
    return state;
  }

  function applyHash(hash, initial) {
    var state = parseHash(hash);
    var hide = new Set();
    if (state.hide) {
      state.hide.split('/').forEach(function (part) {
        var name = decode(part);
        if (name !== null) hide.add(name);
      });
    }
    schemas.forEach(function (s) { setSchemaHidden(s, hide.has(s.name)); });

    var target = null;
    if (state.table) {
      // Keys are matched in their canonical encoding, whatever the address
      // bar did to the characters.
      var parts = state.table.split('/').map(decode);
      if (parts.length >= 2 && parts[0] !== null && parts[1] !== null) {
        var key = enc(parts[0]) + '/' + enc(parts[1]) + (parts.length > 2 && parts[2] !== '1' ? '/' + parts[2] : '');
        var found = nodeByKey.get(key);
        if (found !== undefined) target = { type: 'table', node: nodes[found] };
      }
    } else if (state.schema) {
      var schemaName = decode(state.schema);
      var schema = schemaName === null ? undefined : schemaByName.get(schemaName);
      if (schema) target = { type: 'schema', schema: schema };
    }

    var viewParts = state.view ? state.view.split(',').map(Number) : [];
    var hasView = viewParts.length === 3 && viewParts.every(isFinite) && viewParts[2] > 0;
    if (!target) clearSelection();
    else if (target.type === 'table') {
      selectTable(target.node, { zoom: !hasView, column: state.column ? decode(state.column) : null });
    } else {
      selectSchema(target.schema, { zoom: !hasView });
    }
    if (hasView) centreOn(viewParts[0], viewParts[1], viewParts[2], { x: 0, y: 0, w: screen.w, h: screen.h });
    else if (!target && (initial || !view.fitted)) fitView();
  }

