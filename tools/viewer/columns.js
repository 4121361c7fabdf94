/* The columns of a table as its compact column list gives them, when the
 * map carries no column groups (drawn with --no-columns). The list reads
 * name::type::flags||name::type::flags..., so a column name holding "||" or
 * "::" cannot always be told from the separators: such an entry is shown as
 * one column and marked ambiguous rather than split into invented ones. */
var NolvaColumns = (function () {
  'use strict';

  var FLAG = /^(PK|FK|NULL|NOT NULL|distinct=\d+|null=[0-9.]+)$/;

  function parseFlags(text, separator) {
    var flags = { pk: false, fk: false, nullable: false, distinct: null, nullFraction: null };
    text.split(separator).forEach(function (part) {
      var t = part.trim();
      if (t === 'PK') flags.pk = true;
      else if (t === 'FK') flags.fk = true;
      else if (t === 'NULL') flags.nullable = true;
      else if (t.startsWith('distinct=')) flags.distinct = Number(t.slice(9));
      else if (t.startsWith('null=')) flags.nullFraction = Number(t.slice(5));
    });
    return flags;
  }

  // Whether the text after a piece's last "::" is a list of flags.
  function isFlags(text) {
    return text === '' || text.split('|').every(function (t) { return FLAG.test(t); });
  }

  // One entry from the pieces (cut at "||") that make it up.
  function entry(pieces) {
    var text = pieces.join('||');
    var parts = text.split('::');
    if (parts.length < 3) return { name: text, type: '', flags: parseFlags('', '|'), ambiguous: true };
    var flags = parts.pop();
    var type = parts.pop();
    return {
      name: parts.join('::'),
      type: type,
      flags: parseFlags(flags, '|'),
      // A name or type holding a separator: the cut may lie elsewhere.
      ambiguous: pieces.length > 1 || parts.length > 1,
    };
  }

  // The entries of `list`; `expected` is the table's column count (or null).
  // A piece that does not end in type and flags belongs to the next one: a
  // column name was cut at a "||" inside it. When the count still disagrees
  // with the table's, no entry can be trusted to be exactly one column.
  function parseList(list, expected) {
    if (!list) return [];
    var entries = [];
    var pending = [];
    list.split('||').forEach(function (piece) {
      pending.push(piece);
      var parts = piece.split('::');
      if (parts.length >= 3 && isFlags(parts[parts.length - 1])) {
        entries.push(entry(pending));
        pending = [];
      }
    });
    if (pending.length) entries.push(entry(pending));
    if (expected !== null && expected !== undefined && entries.length !== expected) {
      entries.forEach(function (e) { e.ambiguous = true; });
    }
    return entries;
  }

  return { parseFlags: parseFlags, parseList: parseList };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaColumns;
