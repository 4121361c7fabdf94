    // A piece of the viewer's one script, joined after the pieces before it
    // (see CMakeLists.txt): export of tables and keys as CSV or JSON and of the
    // picture as SVG or PNG.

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
      // On a large map the columns of tables and keys may still be packed:
      // the export waits for them rather than leave them out.
      var keyList = [];
      subset.tables.forEach(function (t) { keyList.push.apply(keyList, nodes[t].out); });
      if (!api.piecesIn(subset.tables, keyList, function () { exportAs(kind); })) return;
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
