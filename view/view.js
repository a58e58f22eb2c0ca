// The script of the compactor view page: zoom and pan of the plan and of the
// profile; on every zoom the labels placed where they have room (most
// important first, none cut at an edge), the profile's axis and caption for
// the stretch shown, the plan's legend, north arrow, scale and caption kept
// at its top left; the details of the item under the pointer or the
// keyboard focus, in words; and the links from the tables to the profile. Plain JavaScript, no
// framework, nothing loaded from anywhere: the program embeds this file into
// every page it writes.
//
// window.compactorView.apply(parts) replaces the page's parts (the JSON of
// the C++ ViewParts: title, summary, plan, profile, tables, data) and keeps
// the zoom, the pan and the focused item.
(function () {
  'use strict';

  var data = {};
  // Zoom state: the plan's viewBox, the profile's range of metres, the item
  // last focused or pointed at ({kind, cell}).
  var planFull = null;
  var planBox = null;
  var profileFull = null;
  var profileRange = null;
  var current = null;
  var placed = [];      // profile elements placed by metres
  var profileLabels = [];  // profile labels, placed on zoom (most important first)
  var planLabels = [];  // plan labels, placed on zoom (most important first)
  var frame = 0;
  var placedFor = null;  // the range of metres the placed elements stand for

  function byId(id) { return document.getElementById(id); }

  function readData() {
    var el = byId('view-data');
    data = el ? JSON.parse(el.textContent || '{}') : {};
    rowsRead = {};
  }

  function later() {
    if (frame) return;
    frame = window.requestAnimationFrame(function () {
      frame = 0;
      drawPlan();
      drawProfile();
    });
  }

  // ---- plan -------------------------------------------------------------

  function planScale(svg) {
    var ctm = svg.getScreenCTM();
    if (!ctm || !ctm.a) return Number(svg.getAttribute('data-u')) || 1;
    return 1 / ctm.a;
  }

  function drawPlan() {
    var svg = byId('plan');
    if (!svg || !planBox) return;
    svg.setAttribute('viewBox', planBox.join(' '));
    var u = planScale(svg);
    svg.style.setProperty('--u', String(u));
    placeOverlay(svg, u);
    placePlanLabels(svg, u);
    drawStretch();
  }

  // The legend, the north arrow and the scale stay at the box's top left,
  // at their screen size; the scale is 1, 2 or 5 times a power of ten metres.
  function placeOverlay(svg, u) {
    var overlay = svg.querySelector('g.overlay');
    if (!overlay) return;
    var rect = svg.getBoundingClientRect();
    var corner = clientToPlan(svg, rect.left, rect.top);
    overlay.setAttribute('transform', 'translate(' + corner.x + ' ' + corner.y + ') scale(' + u + ')');
    var bar = overlay.querySelector('path.scale');
    var label = overlay.querySelector('text.sl');
    if (!bar || !label) return;
    var len = 1;
    for (;;) {
      var p = 1;
      while (p * 10 <= len) p *= 10;
      var next = len / p === 1 ? 2 * p : len / p === 2 ? 5 * p : 10 * p;
      if (next / u > 120 || next > 1e8) break;
      len = next;
    }
    var caption = overlay.querySelector('text.caption');
    if (caption) {
      var shown = planShown(svg, rect);
      caption.textContent = shown ? 'shown: ' + shown[0] + ' to ' + shown[1] + ' m' : 'shown: no track';
    }
    var px = len / u;
    var y = (bar.getAttribute('d') || 'M8 0').split(/[ h]/)[1];
    bar.setAttribute('d', 'M8 ' + y + 'h' + px.toFixed(1));
    label.setAttribute('x', (px + 14).toFixed(1));
    label.textContent = len >= 1000 ? (len / 1000) + ' km' : len + ' m';
  }

  // The metres of the line that the box shows, [first, last] to some 40 m,
  // or null: whole pieces of the path inside it count whole, the others are
  // sampled along their length.
  function planShown(svg, rect) {
    var a = clientToPlan(svg, rect.left, rect.top);
    var b = clientToPlan(svg, rect.right, rect.bottom);
    var x0 = Math.min(a.x, b.x), x1 = Math.max(a.x, b.x), y0 = Math.min(a.y, b.y), y1 = Math.max(a.y, b.y);
    var lo = Infinity, hi = -Infinity;
    var tracks = svg.querySelectorAll('g.paths path.track');
    for (var i = 0; i < tracks.length; i++) {
      var t = tracks[i];
      var from = Number(t.getAttribute('data-from'));
      var to = Number(t.getAttribute('data-to'));
      var bb = t.getBBox();
      if (bb.x > x1 || bb.y > y1 || bb.x + bb.width < x0 || bb.y + bb.height < y0) continue;
      if (bb.x >= x0 && bb.y >= y0 && bb.x + bb.width <= x1 && bb.y + bb.height <= y1) {
        lo = Math.min(lo, from);
        hi = Math.max(hi, to);
        continue;
      }
      var length = t.getTotalLength();
      var n = Math.max(1, Math.ceil((to - from) / 40));
      for (var k = 0; k <= n; k++) {
        var p = t.getPointAtLength(length * k / n);
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
        var m = Math.round(from + (to - from) * k / n);
        lo = Math.min(lo, m);
        hi = Math.max(hi, m);
      }
    }
    return lo <= hi ? [lo, hi] : null;
  }

  // The plan's labels in screen space: each beside its point, to the right
  // or else to the left, where no label of more importance (a smaller
  // data-p), the legend or the edge of the box is; the others hidden.
  function placePlanLabels(svg, u) {
    var ctm = svg.getScreenCTM();
    if (!ctm) return;
    var rect = svg.getBoundingClientRect();
    var taken = new Taken();
    var bg = svg.querySelector('g.overlay rect.bg');
    if (bg) {
      var r = bg.getBoundingClientRect();
      taken.take([r.left, r.top, r.right, r.bottom]);
    }
    var overlayTexts = svg.querySelectorAll('g.overlay text');
    for (var o = 0; o < overlayTexts.length; o++) {
      var q = overlayTexts[o].getBoundingClientRect();
      taken.take([q.left, q.top, q.right, q.bottom]);
    }
    // Kilometre labels: every n-th kilometre (1, 2, 5 times a power of ten)
    // so that they stand 40 px apart at least along a straight line.
    var pxPerKm = 1000 / u;
    var every = 1;
    for (var step = 0; pxPerKm * every < 40 && step < 30; step++) {
      every = [1, 2, 5][(step + 1) % 3] * Math.pow(10, Math.floor((step + 1) / 3));
    }
    var em = 11;
    for (var i = 0; i < planLabels.length; i++) {
      var t = planLabels[i];
      var sx = ctm.a * t.x + ctm.c * t.y + ctm.e;
      var sy = ctm.b * t.x + ctm.d * t.y + ctm.f;
      var show = sx >= rect.left && sx <= rect.right && sy >= rect.top && sy <= rect.bottom &&
        (t.k === null || t.k % every === 0);
      var side = 0;
      if (show) {
        var base = sy + 0.35 * em;
        var right = [sx + 0.7 * em - 1, base - em, sx + 0.7 * em + t.w + 1, base + 3];
        var left = [sx - 0.7 * em - t.w - 1, base - em, sx - 0.7 * em + 1, base + 3];
        var inside = function (b) {
          return b[0] >= rect.left && b[2] <= rect.right && b[1] >= rect.top && b[3] <= rect.bottom;
        };
        if (inside(right) && taken.free(right)) {
          side = 1;
          taken.take(right);
        } else if (inside(left) && taken.free(left)) {
          side = -1;
          taken.take(left);
        } else {
          show = false;
        }
      }
      if (show && side !== t.side) {
        t.el.setAttribute('dx', side > 0 ? '.7em' : '-.7em');
        t.el.setAttribute('text-anchor', side > 0 ? 'start' : 'end');
        t.side = side;
      }
      if (t.shown !== show) {
        t.el.classList.toggle('h', !show);
        t.shown = show;
      }
    }
  }

  function clientToPlan(svg, x, y) {
    var p = svg.createSVGPoint();
    p.x = x;
    p.y = y;
    var ctm = svg.getScreenCTM();
    return ctm ? p.matrixTransform(ctm.inverse()) : p;
  }

  function zoomPlan(factor, cx, cy) {
    var svg = byId('plan');
    var c = clientToPlan(svg, cx, cy);
    var b = planBox;
    var w = b[2] * factor;
    var h = b[3] * factor;
    var limit = planFull[2] * 20;
    if (w > limit) return;
    if (w < 5) return;
    planBox = [c.x - (c.x - b[0]) * factor, c.y - (c.y - b[1]) * factor, w, h];
    later();
  }

  function fitPlan() {
    if (!planFull) return;
    planBox = planFull.slice();
    later();
  }

  // The stretch of the line that the profile shows, drawn over the plan.
  function drawStretch() {
    var svg = byId('plan');
    var mark = byId('plan-stretch');
    if (!svg || !mark || !profileRange || !profileFull) return;
    var m0 = profileRange[0];
    var m1 = profileRange[1];
    if (m0 <= profileFull[0] && m1 >= profileFull[1]) {
      mark.setAttribute('d', '');
      return;
    }
    var parts = [];
    var tracks = svg.querySelectorAll('g.paths path.track');
    for (var i = 0; i < tracks.length; i++) {
      var t = tracks[i];
      var from = Number(t.getAttribute('data-from'));
      var to = Number(t.getAttribute('data-to'));
      if (to <= m0 || from >= m1) continue;
      if (from >= m0 && to <= m1) {
        parts.push(t.getAttribute('d'));
        continue;
      }
      var length = t.getTotalLength();
      if (!(length > 0)) continue;
      var a = Math.max(from, m0);
      var b = Math.min(to, m1);
      var steps = 80;
      var d = '';
      for (var s = 0; s <= steps; s++) {
        var m = a + (b - a) * s / steps;
        var p = t.getPointAtLength((m - from) / (to - from) * length);
        d += (s === 0 ? 'M' : 'L') + p.x.toFixed(2) + ' ' + p.y.toFixed(2);
      }
      parts.push(d);
    }
    mark.setAttribute('d', parts.join(''));
  }

  // ---- profile ----------------------------------------------------------

  function profileGeometry(svg) {
    return {
      left: Number(svg.getAttribute('data-left')),
      right: Number(svg.getAttribute('data-right'))
    };
  }

  function drawProfile() {
    var svg = byId('profile');
    if (!svg || !profileRange) return;
    var g = profileGeometry(svg);
    var m0 = profileRange[0];
    var m1 = profileRange[1];
    var k = (g.right - g.left) / Math.max(1, m1 - m0);
    var zx = svg.querySelector('g.zx');
    if (zx) zx.setAttribute('transform', 'matrix(' + k + ' 0 0 1 ' + (g.left - m0 * k) + ' 0)');
    function X(m) { return g.left + (m - m0) * k; }
    var moved = !placedFor || placedFor[0] !== m0 || placedFor[1] !== m1;
    placedFor = [m0, m1];
    for (var i = 0; moved && i < placed.length; i++) {
      var p = placed[i];
      if (p.b !== null) {
        var xa = X(p.a);
        p.el.setAttribute('x', xa.toFixed(2));
        p.el.setAttribute('width', Math.max(1, X(p.b) - xa).toFixed(2));
      } else if (p.line) {
        var xl = X(p.a).toFixed(2);
        p.el.setAttribute('x1', xl);
        p.el.setAttribute('x2', xl);
      } else if (p.circle) {
        p.el.setAttribute('cx', X(p.a).toFixed(2));
      } else {
        p.el.setAttribute('x', X(p.a).toFixed(2));
      }
    }
    placeProfileLabels(g, X);
    drawAxis(svg, g, m0, m1);
    drawStretch();
  }

  // ---- labels that never collide ------------------------------------------

  var measurer = null;
  // The width of a text in px at a font size, as the browser draws it.
  function textWidth(text, px) {
    if (!measurer) measurer = document.createElement('canvas').getContext('2d');
    measurer.font = px + 'px sans-serif';
    return measurer.measureText(text).width;
  }

  // Boxes already taken, by columns of 64 units, so that a label is checked
  // only against its neighbours.
  function Taken() { this.cols = {}; }
  Taken.prototype.free = function (b) {
    for (var c = Math.floor(b[0] / 64); c <= Math.floor(b[2] / 64); c++) {
      var list = this.cols[c];
      if (!list) continue;
      for (var i = 0; i < list.length; i++) {
        var o = list[i];
        if (b[0] < o[2] && o[0] < b[2] && b[1] < o[3] && o[1] < b[3]) return false;
      }
    }
    return true;
  };
  Taken.prototype.take = function (b) {
    for (var c = Math.floor(b[0] / 64); c <= Math.floor(b[2] / 64); c++) {
      (this.cols[c] = this.cols[c] || []).push(b);
    }
  };

  // The profile's label rows, most important first: a lesser label shows
  // only where no more important one stands.
  var ROW_ORDER = ['end', 'station', 'board', 'tunnel', 'slowdown', 'indicator', 'time', 'earliest', 'speed',
    'gradient', 'curvature', 'adhesion'];

  function placeProfileLabels(g, X) {
    var taken = new Taken();
    for (var i = 0; i < profileLabels.length; i++) {
      var t = profileLabels[i];
      var x = X(t.m);
      var show = x >= g.left - 0.5 && x <= g.right;
      if (show) {
        // Never past the plot's right edge: a label near it moves left.
        if (x + t.w > g.right) x = g.right - t.w;
        if (x < g.left) show = false;
      }
      var box = [x - 1, t.y - 10, x + t.w + 1, t.y + 3];
      if (show && !taken.free(box)) show = false;
      if (show) {
        taken.take(box);
        t.el.setAttribute('x', x.toFixed(1));
      }
      if (t.shown !== show) {
        t.el.classList.toggle('h', !show);
        t.shown = show;
      }
    }
  }

  // The ticks of a position axis over metres m0 to m1: 1, 2 or 5 times a
  // power of ten metres, at most ten steps across (as the program draws the
  // whole line's axis).
  function axisTicks(m0, m1) {
    var width = m1 - m0;
    var ticks = [];
    if (!(width > 0)) return ticks;
    var step = 1;
    while (width / step > 10) {
      var p = 1;
      while (p * 10 <= step) p *= 10;
      var digit = step / p;
      step = digit === 1 ? 2 * p : digit === 2 ? 5 * p : 10 * p;
    }
    for (var m = Math.ceil(m0 / step) * step; m <= m1; m += step) {
      ticks.push({ m: m, label: step >= 1000 ? (m / 1000) + ' km' : m + ' m' });
    }
    return ticks;
  }

  var SVGNS = 'http://www.w3.org/2000/svg';

  function drawAxis(svg, g, m0, m1) {
    var axis = svg.querySelector('g.axis');
    var y = Number(svg.getAttribute('data-axis'));
    if (axis && y) {
      while (axis.firstChild) axis.removeChild(axis.firstChild);
      var ticks = axisTicks(m0, m1);
      var k = (g.right - g.left) / Math.max(1, m1 - m0);
      for (var i = 0; i < ticks.length; i++) {
        var x = g.left + (ticks[i].m - m0) * k;
        var line = document.createElementNS(SVGNS, 'line');
        line.setAttribute('x1', x.toFixed(1));
        line.setAttribute('x2', x.toFixed(1));
        line.setAttribute('y1', String(y - 4));
        line.setAttribute('y2', String(y + 2));
        axis.appendChild(line);
        var w = textWidth(ticks[i].label, 10);
        var text = document.createElementNS(SVGNS, 'text');
        text.setAttribute('data-m', String(ticks[i].m));
        text.setAttribute('x', Math.max(g.left + w / 2, Math.min(g.right - w / 2, x)).toFixed(1));
        text.setAttribute('y', String(y + 14));
        text.setAttribute('text-anchor', 'middle');
        text.textContent = ticks[i].label;
        axis.appendChild(text);
      }
    }
    var caption = svg.querySelector('text.caption');
    if (caption) {
      var a = Math.round(m0);
      var b = Math.round(m1);
      caption.textContent = 'shown: ' + a + ' to ' + b + ' m (' + kilometre(a) + ' to ' + kilometre(b) +
        '); the line ends at ' + svg.getAttribute('data-end') + ' m';
    }
  }

  function clientToProfileMetres(svg, clientX) {
    var p = svg.createSVGPoint();
    p.x = clientX;
    p.y = 0;
    var ctm = svg.getScreenCTM();
    var v = ctm ? p.matrixTransform(ctm.inverse()) : p;
    var g = profileGeometry(svg);
    var f = (v.x - g.left) / (g.right - g.left);
    return profileRange[0] + f * (profileRange[1] - profileRange[0]);
  }

  function setProfileRange(m0, m1) {
    var full = profileFull;
    var span = Math.min(full[1] - full[0], Math.max(200, m1 - m0));
    if (m0 < full[0]) m0 = full[0];
    if (m0 + span > full[1]) m0 = full[1] - span;
    profileRange = [m0, m0 + span];
    later();
  }

  function zoomProfile(factor, clientX) {
    var svg = byId('profile');
    var m = clientToProfileMetres(svg, clientX);
    var r = profileRange;
    setProfileRange(m - (m - r[0]) * factor, m + (r[1] - m) * factor);
  }

  function showProfileAround(metres, span) {
    setProfileRange(metres - span / 2, metres + span / 2);
  }

  // ---- details ----------------------------------------------------------

  // "km 208+500" from the pieces of the progressives' reading.
  function kilometre(m) {
    var offset = 0;
    var pieces = data.km || [];
    for (var i = 0; i < pieces.length; i++) {
      if (pieces[i][0] <= m) offset = pieces[i][1];
    }
    var k = m + offset;
    var a = Math.abs(k);
    var rest = String(a % 1000);
    while (rest.length < 3) rest = '0' + rest;
    return 'km ' + (k < 0 ? '-' : '') + Math.floor(a / 1000) + '+' + rest;
  }

  function itemOf(target) {
    while (target && target.nodeType === 1) {
      if (target.classList && target.classList.contains('item')) return target;
      if (target.tagName === 'svg' || target === document.body) return null;
      target = target.parentNode;
    }
    return null;
  }

  function same(kind, cell) {
    return document.querySelectorAll('.item[data-kind="' + kind + '"][data-cell="' + cell + '"]');
  }

  function highlight(kind, cell) {
    var old = document.querySelectorAll('.item.hi');
    for (var i = 0; i < old.length; i++) old[i].classList.remove('hi');
    if (kind === null) return;
    var now = same(kind, cell);
    for (var j = 0; j < now.length; j++) now[j].classList.add('hi');
  }

  function span(cls, text) {
    var s = document.createElement('span');
    if (cls) s.className = cls;
    s.textContent = text;
    return s;
  }

  // [cell, slowdown cell, capped] of a point of the block pass, or null.
  function blockPass(cell) {
    var list = data.block || [];
    var c = Number(cell);
    for (var i = 0; i < list.length; i++) {
      if (list[i][0] === c) return list[i];
    }
    return null;
  }

  function slowItem(cell) {
    return document.querySelector('#profile .item[data-kind="slowdown-warning"][data-cell="' + cell + '"],' +
      '#profile .item[data-kind="slowdown-start"][data-cell="' + cell + '"]');
  }
  function slowKind(cell) {
    var el = slowItem(cell);
    return el ? el.getAttribute('data-kind') : '';
  }
  function slowSource(cell) {
    var el = slowItem(cell);
    return el ? el.getAttribute('data-source') : '';
  }

  // What an author calls each kind of item.
  var KIND_WORDS = {
    'station': 'Station', 'tunnel': 'Tunnel', 'signal': 'Signal', 'indicator': 'Speed indicator',
    'board': 'Direction board', 'slowdown-warning': 'Slowdown warning', 'slowdown-approach': 'Slowdown approach mark',
    'slowdown-start': 'Slowdown start', 'slowdown-end': 'Slowdown end', 'reduction-point': 'Speed reduction point',
    'diagnostic': 'Fault', 'warning': 'Warning'
  };

  // The rows of each file, read from the data's text on first use: by line,
  // [shape, value, ...].
  var rowsRead = {};
  function rowOf(file, line) {
    var has = Object.prototype.hasOwnProperty;
    if (!has.call(rowsRead, file)) {
      var byLine = {};
      var text = (data.rows || {})[file];
      var lines = typeof text === 'string' && text ? text.split('\n') : [];
      for (var i = 0; i < lines.length; i++) {
        var fields = lines[i].split(',');
        byLine[fields[0]] = fields.slice(1);
      }
      rowsRead[file] = byLine;
    }
    return has.call(rowsRead[file], line) ? rowsRead[file][line] : null;
  }

  // The values of the row FILE:LINE, by their names: "its signal row:
  // position of the signal 2000 m; ...", or ''.
  function rowValues(source) {
    var at = source ? source.lastIndexOf(':') : -1;
    if (at <= 0) return '';
    var row = rowOf(source.slice(0, at), source.slice(at + 1));
    var shape = row ? (data.shapes || [])[Number(row[0])] : null;
    if (!shape) return '';
    var parts = [];
    for (var i = 1; i < row.length && i + 1 < shape.length; i++) {
      var name = shape[i + 1];
      var words = typeof name === 'string' ? name : name[0];
      var unit = typeof name === 'string' ? '' : name[1];
      parts.push(words + ': ' + row[i].trim() + (unit ? ' ' + unit : ''));
    }
    return 'its ' + shape[1] + ' row: ' + parts.join('; ');
  }

  // The profile's items of a kind, by cell.
  function cellsOf(kind) {
    return Array.prototype.map.call(
      document.querySelectorAll('#profile .item[data-kind="' + kind + '"]'),
      function (e) { return Number(e.getAttribute('data-cell')); });
  }

  // "from 213950 m to 214150 m at 60 km/h, its warning at 212450 m" for a
  // mark of the slowdown that holds cell c.
  function slowdownWords(kind, c, codes) {
    var starts = cellsOf('slowdown-start');
    var ends = cellsOf('slowdown-end');
    var warnings = cellsOf('slowdown-warning');
    var start = null;
    for (var i = 0; i < starts.length; i++) {
      if (kind === 'slowdown-end' ? starts[i] < c : kind === 'slowdown-start' ? starts[i] === c : starts[i] > c) {
        if (start === null || (kind === 'slowdown-end' ? starts[i] > start : starts[i] < start)) start = starts[i];
      }
    }
    if (start === null) return '';
    var end = null;
    for (var j = 0; j < ends.length; j++) if (ends[j] > start && (end === null || ends[j] < end)) end = ends[j];
    var warning = null;
    for (var k = 0; k < warnings.length; k++) if (warnings[k] < start && (warning === null || warnings[k] > warning)) warning = warnings[k];
    var speed = /speed (\d+) km\/h/.exec(codes || '');
    var startItem = document.querySelector('#profile .item[data-kind="slowdown-start"][data-cell="' + start + '"]');
    if (!speed && startItem) {
      var index = Array.prototype.indexOf.call(document.querySelectorAll('#profile .item'), startItem);
      speed = /speed (\d+) km\/h/.exec((data.details || [])[index] || '');
    }
    return 'the slowdown from ' + start * 50 + ' m' + (end !== null ? ' to ' + end * 50 + ' m' : '') +
      (speed ? ' at ' + speed[1] + ' km/h' : '') +
      (warning !== null ? ', its warning at ' + warning * 50 + ' m (' + kilometre(warning * 50) + ')' : '');
  }

  function showDetails(el) {
    var box = byId('details');
    if (!box || !el) return;
    var kind = el.getAttribute('data-kind');
    var cell = el.getAttribute('data-cell');
    var metres = el.getAttribute('data-metres');
    var source = el.getAttribute('data-source');
    current = { kind: kind, cell: cell };
    var svg = el.ownerSVGElement;
    var index = svg ? Array.prototype.indexOf.call(svg.querySelectorAll('.item'), el) : -1;
    var details = index >= 0 ? (data.details || [])[index] || '' : '';
    box.textContent = '';
    // In words: what it is, where, what its row says, which row placed it.
    var p = document.createElement('p');
    p.className = 'words';
    p.appendChild(span('kind', KIND_WORDS[kind] || kind));
    var at = ' at ' + metres + ' m (' + kilometre(Number(metres)) + ')';
    if (kind === 'station' || kind === 'board') {
      var name = /"([^"]*)"/.exec(details);
      if (name) at = ' \u201c' + name[1] + '\u201d' + at;
    }
    p.appendChild(span('', at));
    if (kind === 'diagnostic' || kind === 'warning') {
      p.appendChild(span('', ': ' + details));
    } else if (kind.indexOf('slowdown-') === 0) {
      var words = slowdownWords(kind, Number(cell), details);
      if (words) p.appendChild(span('', ', part of ' + words));
    }
    var values = kind !== 'diagnostic' && kind !== 'warning' ? rowValues(source) : '';
    if (values) p.appendChild(span('', '; ' + values));
    var pass = kind === 'reduction-point' ? blockPass(cell) : null;
    if (pass) {
      p.appendChild(span('', '; ' + (pass[2] ? 'capped by the block pass' : 'placed by the block pass') +
        ' for the slowdown ' + (slowKind(pass[1]) === 'slowdown-warning' ? 'warning ' : '') + 'at ' + pass[1] * 50 + ' m'));
      var row = slowSource(pass[1]);
      if (row) {
        p.appendChild(span('', ' ('));
        p.appendChild(span('src', row));
        p.appendChild(span('', ')'));
      }
    }
    if (source) {
      p.appendChild(span('', '; placed by the row '));
      p.appendChild(span('src', source));
    } else if (!pass && data.from_sources && kind !== 'diagnostic' && kind !== 'warning') {
      p.appendChild(span('', '; placed by no row'));
    }
    box.appendChild(p);
    // The stored codes, for those who want them.
    var q = document.createElement('p');
    q.className = 'codes';
    q.appendChild(span('', 'stored: ' + kind + ', cell ' + cell + (details && kind !== 'diagnostic' && kind !== 'warning' ? ', ' + details : '')));
    box.appendChild(q);
    highlight(kind, cell);
  }

  // ---- wiring -----------------------------------------------------------

  function wheelFactor(e) {
    var dy = e.deltaY;
    if (e.deltaMode === 1) dy *= 16;
    else if (e.deltaMode === 2) dy *= 400;
    return Math.exp(Math.max(-300, Math.min(300, dy)) * 0.002);
  }

  function drag(svg, move) {
    var start = null;
    svg.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      start = { x: e.clientX, y: e.clientY, moved: false };
      try { svg.setPointerCapture(e.pointerId); } catch (err) { /* not capturable */ }
    });
    svg.addEventListener('pointermove', function (e) {
      if (!start) return;
      var dx = e.clientX - start.x;
      var dy = e.clientY - start.y;
      if (!start.moved && Math.abs(dx) + Math.abs(dy) < 3) return;
      start.moved = true;
      svg.classList.add('dragging');
      move(dx, dy);
      start.x = e.clientX;
      start.y = e.clientY;
    });
    function end() {
      start = null;
      svg.classList.remove('dragging');
    }
    svg.addEventListener('pointerup', end);
    svg.addEventListener('pointercancel', end);
  }

  function wireSvgs() {
    var plan = byId('plan');
    var profile = byId('profile');
    if (plan) {
      plan.addEventListener('wheel', function (e) {
        if (!planBox) return;
        e.preventDefault();
        zoomPlan(wheelFactor(e), e.clientX, e.clientY);
      }, { passive: false });
      drag(plan, function (dx, dy) {
        if (!planBox) return;
        var u = planScale(plan);
        planBox = [planBox[0] - dx * u, planBox[1] - dy * u, planBox[2], planBox[3]];
        later();
      });
    }
    if (profile) {
      profile.addEventListener('wheel', function (e) {
        if (!profileRange) return;
        e.preventDefault();
        zoomProfile(wheelFactor(e), e.clientX);
      }, { passive: false });
      drag(profile, function (dx) {
        if (!profileRange) return;
        var ctm = profile.getScreenCTM();
        var g = profileGeometry(profile);
        var perUnit = (profileRange[1] - profileRange[0]) / (g.right - g.left);
        var units = ctm && ctm.a ? dx / ctm.a : dx;
        setProfileRange(profileRange[0] - units * perUnit, profileRange[1] - units * perUnit);
      });
    }
  }

  function collect() {
    placed = [];
    profileLabels = [];
    planLabels = [];
    var profile = byId('profile');
    if (profile) {
      // Every item of the profile can take the keyboard focus.
      var items = profile.querySelectorAll('.item');
      for (var f = 0; f < items.length; f++) items[f].setAttribute('tabindex', '0');
      var els = profile.querySelectorAll('g.placed [data-metres], g.placed [data-m]');
      for (var i = 0; i < els.length; i++) {
        var el = els[i];
        if (el.parentNode && el.parentNode.getAttribute && el.parentNode.getAttribute('data-row')) continue;
        var a = el.hasAttribute('data-a') ? Number(el.getAttribute('data-a'))
          : Number(el.getAttribute(el.hasAttribute('data-metres') ? 'data-metres' : 'data-m'));
        var b = el.hasAttribute('data-b') ? Number(el.getAttribute('data-b')) : null;
        placed.push({ el: el, a: a, b: b, line: el.tagName === 'line', circle: el.tagName === 'circle' });
      }
      var rows = profile.querySelectorAll('g.labels');
      for (var r = 0; r < rows.length; r++) {
        var name = rows[r].getAttribute('data-row');
        var prio = ROW_ORDER.indexOf(name);
        if (prio < 0) prio = ROW_ORDER.length;
        var rowY = rows[r].hasAttribute('data-y') ? Number(rows[r].getAttribute('data-y')) : null;
        var kids = rows[r].children;
        for (var j = 0; j < kids.length; j++) {
          var kid = kids[j];
          var text = kid.textContent || '';
          profileLabels.push({
            el: kid, m: Number(kid.getAttribute('data-m')), prio: prio, shown: !kid.classList.contains('h'),
            y: rowY !== null ? rowY : Number(kid.getAttribute('y')), w: textWidth(text, 10)
          });
        }
      }
      profileLabels.sort(function (p, q) { return p.prio - q.prio || p.m - q.m; });
      profileFull = [Number(profile.getAttribute('data-m0')), Number(profile.getAttribute('data-m1'))];
      // The program placed everything for the whole line.
      placedFor = profileFull.slice();
    }
    var plan = byId('plan');
    if (plan) {
      var v = plan.viewBox.baseVal;
      planFull = v ? [v.x, v.y, v.width, v.height] : null;
      var texts = plan.querySelectorAll('text.pl, text.kl');
      for (var n = 0; n < texts.length; n++) {
        var tx = texts[n];
        planLabels.push({
          el: tx, x: Number(tx.getAttribute('x')), y: Number(tx.getAttribute('y')),
          shown: !tx.classList.contains('h'), side: 1,
          p: tx.hasAttribute('data-p') ? Number(tx.getAttribute('data-p')) : 5, order: n,
          k: tx.hasAttribute('data-k') ? Number(tx.getAttribute('data-k')) : null,
          w: textWidth(tx.textContent || '', 11)
        });
      }
      planLabels.sort(function (p, q) { return p.p - q.p || p.order - q.order; });
    }
  }

  function init(keep) {
    readData();
    collect();
    wireSvgs();
    planBox = keep && keep.plan ? keep.plan.slice() : (planFull ? planFull.slice() : null);
    profileRange = profileFull ? profileFull.slice() : null;
    if (keep && keep.profile && profileFull) {
      profileRange = keep.profile.slice();
      setProfileRange(profileRange[0], profileRange[1]);
    }
    drawPlan();
    drawProfile();
  }

  function wirePage() {
    document.addEventListener('mouseover', function (e) {
      var it = itemOf(e.target);
      if (it) showDetails(it);
    });
    document.addEventListener('focusin', function (e) {
      var it = itemOf(e.target);
      if (it) showDetails(it);
    });
    document.addEventListener('click', function (e) {
      var t = e.target;
      while (t && t.nodeType === 1 && !t.hasAttribute('data-goto') && !(t.tagName === 'TR' && t.hasAttribute('data-kind'))) {
        t = t.parentNode;
      }
      if (t && t.nodeType === 1 && (t.hasAttribute('data-goto') || t.tagName === 'TR')) {
        e.preventDefault();
        var kind = t.getAttribute('data-goto') || t.getAttribute('data-kind');
        var cell = t.getAttribute('data-cell');
        showProfileAround(Number(t.getAttribute('data-metres')), 4000);
        var target = document.querySelector('#profile .item[data-kind="' + kind + '"][data-cell="' + cell + '"]');
        if (target) {
          drawProfile();
          try { target.focus({ preventScroll: true }); } catch (err) { target.focus(); }
          showDetails(target);
          byId('profile').scrollIntoView({ block: 'nearest' });
        }
      }
    });
    var fp = byId('fit-plan');
    if (fp) fp.addEventListener('click', fitPlan);
    var fq = byId('fit-profile');
    if (fq) fq.addEventListener('click', function () {
      if (profileFull) setProfileRange(profileFull[0], profileFull[1]);
    });
    window.addEventListener('resize', later);
  }

  function parseSvg(text) {
    var t = document.createElement('template');
    t.innerHTML = text;
    return t.content.firstElementChild;
  }

  // Replaces the page's parts with new ones, keeping the zoom, the pan and
  // the focused item (matched by data-kind and data-cell).
  function apply(parts) {
    if (!parts) return;
    var keep = { plan: planBox, profile: profileRange };
    var focused = itemOf(document.activeElement);
    var again = focused ? { kind: focused.getAttribute('data-kind'), cell: focused.getAttribute('data-cell') } : current;
    if (parts.title) document.title = parts.title;
    if (typeof parts.summary === 'string') byId('summary').innerHTML = parts.summary;
    if (typeof parts.tables === 'string') byId('tables').innerHTML = parts.tables;
    var names = ['plan', 'profile'];
    for (var i = 0; i < names.length; i++) {
      var text = parts[names[i]];
      var old = byId(names[i]);
      if (typeof text !== 'string' || !old) continue;
      var svg = parseSvg(text);
      if (svg) old.parentNode.replaceChild(svg, old);
    }
    if (parts.data) byId('view-data').textContent = JSON.stringify(parts.data);
    init(keep);
    if (again) {
      var same = document.querySelector('#profile .item[data-kind="' + again.kind + '"][data-cell="' + again.cell + '"]');
      if (same) {
        if (focused) {
          try { same.focus({ preventScroll: true }); } catch (err) { same.focus(); }
        }
        showDetails(same);
      }
    }
  }

  window.compactorView = {
    apply: apply,
    fitPlan: fitPlan,
    showProfileAround: showProfileAround,
    // Zooms the plan by `factor` (below 1: deeper) around the plan's point
    // (x, y), by default the middle of what it shows.
    zoomPlan: function (factor, x, y) {
      if (!planBox) return;
      var b = planBox;
      var cx = typeof x === 'number' ? x : b[0] + b[2] / 2;
      var cy = typeof y === 'number' ? y : b[1] + b[3] / 2;
      planBox = [cx - b[2] * factor / 2, cy - b[3] * factor / 2, b[2] * factor, b[3] * factor];
      drawPlan();
    },
    state: function () { return { plan: planBox, profile: profileRange, current: current }; }
  };

  function start() {
    wirePage();
    init(null);
    // ---- LIVE UPDATE HOOK ----
    // A server that serves this page names its event stream in the html
    // element's data-live attribute; each message is the JSON of new parts.
    // A page opened from disk has no data-live and connects to nothing.
    var live = document.documentElement.getAttribute('data-live');
    // After any failure the page opens the stream again itself, waiting
    // longer each time (half a second, doubling up to ten): a browser gives
    // up on a stream answered other than 200.
    if (live && typeof window.EventSource === 'function') {
      var wait = 500;
      var connect = function () {
        var source = new window.EventSource(live);
        source.onmessage = function (e) {
          wait = 500;
          apply(JSON.parse(e.data));
        };
        source.onerror = function () {
          source.close();
          window.setTimeout(connect, wait);
          wait = Math.min(wait * 2, 10000);
        };
      };
      connect();
    }
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
