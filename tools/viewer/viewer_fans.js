  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): fans: close up on a large map, the keys that leave
  // a table in view for tables far outside it, when there are more than
  // FAN_ABOVE of them, are drawn as one band per schema at their other ends,
  // labelled with the count, instead of one line each. Near a table
  // referenced by thousands those lines cross the whole window, every one
  // of them painted on every frame, and together they show no more than
  // the band does. The individual keys come back where both their ends are
  // in view, and in the panel's lists.

  var FAN_ABOVE = 150;
  var fanLayer = null;     // g#nv-fans in the map, beneath the tables
  var fanList = [];        // { node, schema, out, in, x, y, el }
  var fanned = null;       // Uint8Array per key: drawn in a fan

  function isFanned(e) { return fanned !== null && fanned[e.index] === 1; }

  // Works out the fans for the kept region (see updateCulling): null when
  // nothing is culled or everything is.
  function updateFans(region) {
    fanList = [];
    if (!fanned) fanned = new Uint8Array(edges.length);
    else fanned.fill(0);
    if (region && region !== NOWHERE) {
      var leaving = new Map(); // table in the region -> keys to tables outside it
      var inside = new Uint8Array(nodes.length);
      for (var i = 0; i < nodes.length; i++) inside[i] = !nodeOut(nodes[i]) && isShown(nodes[i]) ? 1 : 0;
      edges.forEach(function (e) {
        if (e.from < 0 || e.to < 0 || e.from === e.to) return;
        var ain = inside[e.from];
        if (ain === inside[e.to]) return;
        if (!isShown(nodes[ain ? e.to : e.from])) return;
        var near = ain ? e.from : e.to;
        var list = leaving.get(near);
        if (!list) leaving.set(near, list = []);
        list.push(e);
      });
      leaving.forEach(function (list, near) {
        if (list.length <= FAN_ABOVE) return;
        var bySchema = new Map();
        list.forEach(function (e) {
          fanned[e.index] = 1;
          var outward = e.from === near;
          var other = nodes[outward ? e.to : e.from];
          var fan = bySchema.get(other.schemaIndex);
          if (!fan) bySchema.set(other.schemaIndex, fan = { node: nodes[near], schema: schemas[other.schemaIndex], out: 0, in: 0, x: 0, y: 0, el: null });
          if (outward) fan.out++;
          else fan.in++;
          fan.x += other.x;
          fan.y += other.y;
        });
        bySchema.forEach(function (fan) { fanList.push(fan); });
      });
    }
    drawFans();
  }

  function fanWidth(count) { return Math.min(16, 1.5 + 1.5 * Math.log2(count)); }

  // "412 keys to billing" (or from, or between), the directions in its title.
  function fanTexts(fan) {
    var n = fan.out + fan.in;
    var word = fan.in === 0 ? ' to ' : fan.out === 0 ? ' from ' : ' between here and ';
    var title = [];
    if (fan.out) title.push(fan.node.schema + '.' + fan.node.name + ' \u2192 ' + fan.schema.name + ': ' + formatCount(fan.out));
    if (fan.in) title.push(fan.schema.name + ' \u2192 ' + fan.node.schema + '.' + fan.node.name + ': ' + formatCount(fan.in));
    return { label: plural(n, 'key', 'keys') + word + fan.schema.name, title: title.join(', ') };
  }

  function drawFans() {
    if (!fanLayer) {
      if (!fanList.length) return;
      fanLayer = svgEl('g', { id: 'nv-fans' });
      if (groups.edges) groups.edges.after(fanLayer);
      else viewport.insertBefore(fanLayer, viewport.firstChild);
    }
    var items = [];
    var reach = 4 * Math.max(screen.w, screen.h) / view.k; // well beyond the kept region
    fanList.forEach(function (fan) {
      var n = fan.node, count = fan.out + fan.in;
      var dx = fan.x / count - n.x, dy = fan.y / count - n.y;
      var d = Math.hypot(dx, dy) || 1;
      dx /= d;
      dy /= d;
      var texts = fanTexts(fan);
      var g = svgEl('g', { class: 'nv-fan' + (fan.in === 0 ? ' nv-fan-out' : fan.out === 0 ? ' nv-fan-in' : '') });
      var line = svgEl('line', {
        x1: n.x + dx * n.r, y1: n.y + dy * n.r, x2: n.x + dx * reach, y2: n.y + dy * reach,
        'stroke-width': fanWidth(count).toFixed(1),
      });
      line.style.stroke = schemaColour(fan.schema.index, false);
      // The label runs along its band, away from the table, never upside
      // down: bands part as they leave the table, and so do their labels.
      var angle = Math.atan2(dy, dx) * 180 / Math.PI;
      var flip = angle > 90 || angle < -90;
      var lx = n.x + dx * (n.r + 40), ly = n.y + dy * (n.r + 40);
      var label = svgEl('text', {
        x: lx, y: ly, dy: '-0.4em', 'text-anchor': flip ? 'end' : 'start',
        transform: 'rotate(' + (flip ? angle + 180 : angle).toFixed(1) + ' ' + lx + ' ' + ly + ')',
      });
      label.textContent = texts.label;
      var title = svgEl('title', {});
      title.textContent = texts.title;
      g.append(title, line, label);
      fan.el = g;
      items.push(g);
    });
    fanLayer.replaceChildren.apply(fanLayer, items);
  }

  // The fans of a table, copied into the selection's overlay.
  function fansOf(node) {
    return fanList.filter(function (fan) { return fan.node === node; });
  }
