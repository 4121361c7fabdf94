    // A piece of the viewer's one script, joined after the pieces before it
    // (see CMakeLists.txt): the tools' buttons and keys, following the selection,
    // the fragment parts; closes install() and the module.

    // ------------------------------------------------------------- wiring

    focusButton.addEventListener('click', function () {
      if (!focus.on && !selectedTable()) {
        focusNote.textContent = '';
        api.searchInput.focus();
        api.searchInput.placeholder = 'Pick a table to focus on';
        return;
      }
      setFocus(!focus.on);
    });
    pathButton.addEventListener('click', function () { showPath(pathCard.hidden); });
    exportButton.addEventListener('click', function () { showExport(exportCard.hidden); });

    function isTyping(target) {
      return target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
        (target instanceof HTMLInputElement && target.type !== 'checkbox' && target.type !== 'button') ||
        (target && target.isContentEditable);
    }

    // Runs before the viewer's own keys: an open card takes Esc first.
    window.addEventListener('keydown', function (e) {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      var open = [exportCard, foundCard, pathCard].find(function (c) { return !c.hidden && c.contains(document.activeElement); });
      if (!open) return;
      e.preventDefault();
      e.stopPropagation();
      if (open === exportCard) { showExport(false); exportButton.focus(); }
      else if (open === foundCard) { showFound(false); api.searchInput.focus(); }
      else { showPath(false); pathButton.focus(); }
    }, true);

    document.addEventListener('keydown', function (e) {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || isTyping(e.target)) return;
      switch (e.key) {
        case 'n': if (!selectedTable()) return; setFocus(!focus.on); break;
        case '1': case '2': case '3': if (!focus.on) return; setFocus(true, Number(e.key)); break;
        case 'p': showPath(pathCard.hidden); break;
        case 'e': showExport(exportCard.hidden); break;
        default: return;
      }
      e.preventDefault();
    });

    // The panel is redrawn on every change of the selection: the focus
    // follows the selected table, and leaves with it; the panel's list of
    // referencing tables gets its tools and a table's panel the way to the
    // key paths from it.
    function selectionChanged() {
      if (focus.on) {
        if (!selectedTable()) setFocus(false);
        else if (selectedTable() !== focus.node) setFocus(true);
      }
      groupIncoming();
      offerPath();
    }
    new MutationObserver(selectionChanged).observe(api.panelBody, { childList: true });
    new MutationObserver(selectionChanged).observe(api.panel, { attributes: true, attributeFilter: ['hidden'] });

    function keyOf(text) {
      var parts = text.split('/').map(function (p) { try { return decodeURIComponent(p); } catch (err) { return null; } });
      if (parts.length < 2 || parts[0] === null || parts[1] === null) return null;
      return api.byKey(encodeURIComponent(parts[0]) + '/' + encodeURIComponent(parts[1]) +
        (parts.length > 2 && parts[2] !== '1' ? '/' + parts[2] : ''));
    }

    return {
      hashParts: function () {
        var parts = [];
        if (focus.on) parts.push('focus=' + focus.hops);
        if (path.from && path.to && !pathCard.hidden) parts.push('path=' + path.from.key + ',' + path.to.key);
        return parts;
      },
      applyHash: function (state) {
        var hops = Number(state.focus);
        setFocus(hops >= 1 && hops <= 3, hops >= 1 && hops <= 3 ? hops : 0);
        var ends = state.path ? state.path.split(',').map(keyOf) : [];
        if (ends.length === 2 && ends[0] && ends[1]) {
          showPath(true);
          findPaths(ends[0], ends[1], Boolean(state.view));
        } else if (!pathCard.hidden && path.to) {
          showPath(false);
        }
      },
    };
  }

  return { install: install };
})();
