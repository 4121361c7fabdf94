  // A piece of the viewer's one script, joined after the pieces before it
  // (see CMakeLists.txt): the hook of the feature modules.

  // ------------------------------------------- hook for the feature modules
  // The neighbourhood focus, key paths with their joins, set search and
  // export live in modules of their own (features_*.js and the logic beside
  // it); they reach the map only through this object. The history pieces
  // add their fragment parts (hashParts, applyHash) and make a new focus or
  // path a new history entry.
  var features = null;
  function featureApi() {
    return {
      nodes: nodes, edges: edges, schemas: schemas, svg: svg, overlay: overlay.root, stage: stage, panel: panel,
      panelBody: panelBody, searchInput: searchInput, view: view, screen: screen, h: h, svgEl: svgEl,
      columnsOf: columnsOf, listedColumns: listedColumns, edgeAttr: edgeAttr, tablesReady: tablesReady,
      whenTablesReady: whenTablesReady, piecesIn: piecesIn, kindOf: kindOf, isShown: isShown, intAttr: intAttr, formatCount: formatCount,
      selectTable: selectTable, clearSelection: clearSelection, zoomToNode: zoomToNode, fitView: fitView, centreOn: centreOn,
      windowRect: windowRect, visibleArea: visibleArea, scheduleHash: scheduleHash,
      get selection() { return selection; },
      byKey: function (key) { var i = nodeByKey.get(key); return i === undefined ? null : nodes[i]; },
    };
  }
