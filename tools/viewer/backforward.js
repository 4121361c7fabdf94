/* Which changes of the page's address become entries of the browser's
 * history. The address fragment holds the selection and what is shown
 * around it (table, column, schema, focus, path) and the view: a change of
 * the former is a new entry, so that Back and Forward move between
 * selections and the views they brought; panning and zooming only rewrite
 * the current entry, or every drag would bury the last selection. */
var NolvaBackForward = (function () {
  'use strict';

  // Parts of the fragment that only move the view or list hidden schemas.
  var VIEW_PARTS = { view: true, hide: true };

  // The fragment without its view parts, in a canonical order.
  function place(hash) {
    return String(hash || '').replace(/^#/, '').split('&').filter(function (pair) {
      if (pair === '') return false;
      var at = pair.indexOf('=');
      return !VIEW_PARTS[at < 0 ? pair : pair.slice(0, at)];
    }).sort().join('&');
  }

  // Whether going from fragment `before` to `after` makes a new entry.
  function isNewEntry(before, after) {
    return place(before) !== place(after);
  }

  return { place: place, isNewEntry: isNewEntry };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaBackForward;
