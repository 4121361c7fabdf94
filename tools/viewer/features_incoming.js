    // A piece of the viewer's one script, joined after the pieces before it
    // (see CMakeLists.txt): the panel's "Referenced by" list with a filter, an
    // order and schema groups.

    // ---------------------------------------------- "Referenced by" by schema

    // The panel lists a few referencing tables plainly and a hub's many in
    // schema groups filled as they are opened. Either way the list gets a
    // filter and an order; a short plain list (from six) is grouped here.
    // The first use of the tools on a hub's groups fills them all.
    function groupIncoming() {
      var list = api.panelBody.querySelector('ul.nv-incoming:not([data-grouped])');
      var lazy = api.panelBody.querySelector('div.nv-groups.nv-incoming:not([data-tools])');
      if (lazy) lazy.setAttribute('data-tools', '');
      else if (!list || list.closest('.nv-groups') || list.children.length < 6) return;
      var items = lazy ? null : Array.from(list.children);
      var nodeOf = function (li) { return nodes[Number(li.querySelector('a[data-node]').getAttribute('data-node'))]; };
      var filter = h('input', { type: 'search', class: 'nv-filter', autocomplete: 'off', spellcheck: 'false',
        placeholder: 'Filter', 'aria-label': 'Filter the referencing tables' });
      var order = h('select', { class: 'nv-order', 'aria-label': 'Order the referencing tables' },
        h('option', { value: 'schema' }, 'by schema'), h('option', { value: 'name' }, 'by name'));
      var holder = h('div', { class: 'nv-incoming-groups' });
      function take() {
        if (items) return;
        lazy.querySelectorAll('details > summary').forEach(function (summary) {
          if (!summary.parentNode.querySelector('li')) summary.click(); // the panel fills the group
        });
        items = Array.from(lazy.querySelectorAll('ul.nv-incoming > li'));
        lazy.replaceWith(holder);
      }
      function draw() {
        take();
        var q = filter.value.trim().toLowerCase();
        var kept = items.filter(function (li) { return !q || li.textContent.toLowerCase().indexOf(q) >= 0; });
        var parts = [];
        if (order.value === 'name') {
          kept.sort(function (a, b) { return nodeOf(a).name < nodeOf(b).name ? -1 : nodeOf(a).name > nodeOf(b).name ? 1 : 0; });
          parts.push(h('ul', { class: 'nv-links nv-incoming', 'data-grouped': '' }, ...kept));
        } else {
          var groups = NolvaGraph.groupBy(kept, function (li) { return nodeOf(li).schema; });
          groups.forEach(function (g) {
            parts.push(h('details', { open: groups.length <= 3 || q ? '' : null, 'data-schema': g.name },
              h('summary', null, g.name + ' (' + api.formatCount(g.items.length) + ')'),
              h('ul', { class: 'nv-links nv-incoming', 'data-grouped': '' }, ...g.items)));
          });
        }
        if (!kept.length) parts.push(h('p', { class: 'nv-none' }, 'No referencing table matches.'));
        holder.replaceChildren.apply(holder, parts);
      }
      filter.addEventListener('input', draw);
      order.addEventListener('change', draw);
      var tools = h('div', { class: 'nv-incoming-tools' }, filter, order);
      if (lazy) lazy.before(tools);
      else { list.replaceWith(tools, holder); draw(); }
    }
