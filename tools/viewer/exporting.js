/* Tables and keys written out for other tools: CSV (RFC 4180: fields with a
 * comma, quote or line break quoted, quotes doubled, lines ended by CRLF)
 * and JSON.
 *
 * A spreadsheet runs a cell that starts with "=", "+", "-" or "@" (or a tab
 * or carriage return, which some read past) as a formula, and names in a
 * database are anybody's text: such a text cell is written with a leading
 * apostrophe, which spreadsheets take as "this is text". Numbers are written
 * as numbers. */
var NolvaExport = (function () {
  'use strict';

  var FORMULA = /^[=+\-@\t\r]/;

  function csvCell(value) {
    if (value === null || value === undefined) return '';
    if (typeof value === 'number') return isFinite(value) ? String(value) : '';
    if (typeof value === 'boolean') return value ? 'true' : 'false';
    var text = String(value);
    if (FORMULA.test(text)) text = "'" + text;
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }

  function csv(header, rows) {
    return [header].concat(rows).map(function (row) { return row.map(csvCell).join(','); }).join('\r\n') + '\r\n';
  }

  // tables: [{ schema, name, kind, rows, columns: [{ name, type, pk, fk, nullable }] }]
  function tablesCsv(tables) {
    var rows = [];
    tables.forEach(function (t) {
      if (!t.columns.length) rows.push([t.schema, t.name, t.kind, t.rows, null, null, null, null, null]);
      t.columns.forEach(function (c) {
        rows.push([t.schema, t.name, t.kind, t.rows, c.name, c.type, c.pk, c.fk, c.nullable]);
      });
    });
    return csv(['schema', 'table', 'kind', 'rows', 'column', 'type', 'primary_key', 'foreign_key', 'nullable'], rows);
  }

  // keys: [{ fromSchema, fromTable, fromColumn, toSchema, toTable, toColumn, inferred, onDelete }]
  function keysCsv(keys) {
    return csv(['from_schema', 'from_table', 'from_column', 'to_schema', 'to_table', 'to_column', 'kind', 'on_delete'],
      keys.map(function (k) {
        return [k.fromSchema, k.fromTable, k.fromColumn, k.toSchema, k.toTable, k.toColumn,
          k.inferred ? 'inferred' : 'declared', k.onDelete];
      }));
  }

  function json(tables, keys) {
    return JSON.stringify({ tables: tables, keys: keys }, null, 2) + '\n';
  }

  // A file name from a title: letters, digits, dots, dashes and underscores.
  function fileName(title, extension) {
    var base = String(title).replace(/[^A-Za-z0-9._-]+/g, '_').replace(/^[._]+/, '').slice(0, 80);
    return (base || 'map') + '.' + extension;
  }

  return { csvCell: csvCell, csv: csv, tablesCsv: tablesCsv, keysCsv: keysCsv, json: json, fileName: fileName };
})();
if (typeof module === 'object' && module && module.exports) module.exports = NolvaExport;
