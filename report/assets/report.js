// The batch report: counts, charts, and cards built a chunk at a time as the
// page scrolls. Every text from the data goes in as text, never as markup.
(function () {
  'use strict';
  var data = window.PHOTOLINE_REPORT || { profile: null, photos: [] };
  var photos = data.photos;
  var CHUNK = 120;

  // Every text is isolated (dir="auto"): a bidi control in a photo's name or
  // a rule's reason turns only its own text around, never the page's.
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) {
      e.textContent = String(text);
      e.dir = 'auto';
    }
    return e;
  }
  // The same for text in an attribute (a tooltip): between FSI and PDI.
  function isolated(text) { return '\u2068' + String(text) + '\u2069'; }
  function status(p) {
    if (p.error !== null && p.error !== undefined) return p.refused ? 'refused' : 'unreadable';
    if (!p.verdict) return 'none';
    return p.verdict.pass ? 'pass' : 'fail';
  }
  function show(v) {
    if (v === null || v === undefined) return '-';
    if (typeof v === 'object') return JSON.stringify(v);
    if (typeof v === 'number' && !Number.isInteger(v)) return String(Math.round(v * 1000) / 1000);
    return String(v);
  }

  // Counts and failures by rule.
  var counts = { photos: photos.length, pass: 0, fail: 0, unreadable: 0, refused: 0 };
  var byRule = {};
  photos.forEach(function (p) {
    var s = status(p);
    if (s === 'unreadable') counts.unreadable++;
    if (s === 'refused') counts.refused++;
    if (p.verdict) {
      if (p.verdict.pass) counts.pass++; else counts.fail++;
      p.verdict.failed.forEach(function (f) { byRule[f.rule] = (byRule[f.rule] || 0) + 1; });
    }
  });
  var rules = Object.keys(byRule).sort(function (a, b) { return byRule[b] - byRule[a] || (a < b ? -1 : 1); });

  if (data.profile) document.getElementById('profile').textContent = 'profile ' + data.profile;
  var countBox = document.getElementById('counts');
  var countKinds = [['photos', 'photos', ''], ['passed', 'pass', 'pass'], ['failed', 'fail', 'fail'],
                    ['unreadable', 'unreadable', 'unreadable']];
  if (counts.refused > 0) countKinds.push(['not prepared', 'refused', 'unreadable']);
  countKinds
    .forEach(function (c) {
      var box = el('div', 'count ' + c[2]);
      box.id = 'count-' + c[1];
      box.appendChild(el('b', null, counts[c[1]]));
      box.appendChild(document.createTextNode(c[0]));
      countBox.appendChild(box);
    });

  var bars = document.getElementById('failure-bars');
  if (rules.length === 0) bars.appendChild(el('p', null, data.profile ? 'No rule failed.' : 'No profile: run check with --profile.'));
  rules.forEach(function (rule) {
    var row = el('div', 'bar-row');
    row.title = isolated(rule) + ': ' + byRule[rule] + ' photos';
    row.appendChild(el('span', 'label', rule));
    var track = el('span', 'track'), bar = el('span', 'bar');
    bar.style.display = 'block';
    bar.style.width = (100 * byRule[rule] / byRule[rules[0]]) + '%';
    track.appendChild(bar);
    row.appendChild(track);
    row.appendChild(el('span', 'n', byRule[rule]));
    row.addEventListener('click', function () { setState({ verdict: 'fail', rule: rule }); });
    bars.appendChild(row);
  });

  // Distributions of the main scores.
  var scores = [['plain', 'plain background'], ['grade', 'background grade'], ['rate', 'background rate'],
                ['fill', 'fill'], ['focus', 'focus grade']];
  var dist = document.getElementById('distributions');
  scores.forEach(function (s) {
    var values = photos.map(function (p) { return p.m ? p.m[s[0]] : null; })
                       .filter(function (v) { return typeof v === 'number'; });
    if (values.length === 0) return;
    var lo = Math.min.apply(null, values), hi = Math.max.apply(null, values);
    var bins = s[0] === 'focus' ? 3 : 10, n = new Array(bins).fill(0);
    values.forEach(function (v) {
      var b = s[0] === 'focus' ? Math.max(0, Math.min(2, v)) : (hi > lo ? Math.min(bins - 1, Math.floor((v - lo) / (hi - lo) * bins)) : 0);
      n[b]++;
    });
    if (s[0] === 'focus') { lo = 0; hi = 2; }
    var top = Math.max.apply(null, n);
    var h = el('div', 'hist');
    h.appendChild(el('div', null, s[1]));
    var cols = el('div', 'cols');
    n.forEach(function (c, i) {
      var col = el('div', 'col');
      col.style.height = (100 * c / top) + '%';
      col.title = c + ' photos';
      cols.appendChild(col);
    });
    h.appendChild(cols);
    var range = el('div', 'range');
    range.appendChild(el('span', null, lo));
    range.appendChild(el('span', null, hi));
    h.appendChild(range);
    dist.appendChild(h);
  });

  // Controls, with their state in the address's fragment.
  var verdictSel = document.getElementById('filter-verdict');
  var ruleSel = document.getElementById('filter-rule');
  var sortSel = document.getElementById('sort');
  rules.forEach(function (rule) {
    var o = el('option', null, isolated(rule) + ' (' + byRule[rule] + ')');
    o.value = rule;
    o.dir = 'auto';
    ruleSel.appendChild(o);
  });
  function readState() {
    var q = new URLSearchParams(location.hash.replace(/^#/, ''));
    return { verdict: q.get('verdict') || 'all', rule: q.get('rule') || '', sort: q.get('sort') || 'order' };
  }
  function setState(change) {
    var s = readState();
    Object.keys(change).forEach(function (k) { s[k] = change[k]; });
    var q = new URLSearchParams();
    if (s.verdict !== 'all') q.set('verdict', s.verdict);
    if (s.rule) q.set('rule', s.rule);
    if (s.sort !== 'order') q.set('sort', s.sort);
    location.hash = q.toString();
  }
  verdictSel.addEventListener('change', function () { setState({ verdict: verdictSel.value }); });
  ruleSel.addEventListener('change', function () { setState({ rule: ruleSel.value }); });
  sortSel.addEventListener('change', function () { setState({ sort: sortSel.value }); });

  function sortKey(p, key) {
    if (key === 'name') return p.name;
    if (key === 'failed') return p.verdict ? -p.verdict.failed.length : 1;
    var v = p.m ? p.m[key] : null;
    return typeof v === 'number' ? v : Infinity;
  }
  function selectView(s) {
    var view = photos.filter(function (p) {
      var st = status(p);
      if (s.verdict === 'pass' && st !== 'pass') return false;
      if (s.verdict === 'fail' && !(p.verdict && !p.verdict.pass)) return false;
      if (s.verdict === 'unreadable' && st !== 'unreadable') return false;
      if (s.rule && !(p.verdict && p.verdict.failed.some(function (f) { return f.rule === s.rule; }))) return false;
      return true;
    });
    if (s.sort !== 'order') {
      view.sort(function (a, b) {
        var x = sortKey(a, s.sort), y = sortKey(b, s.sort);
        return x < y ? -1 : x > y ? 1 : a.i - b.i;
      });
    }
    return view;
  }

  // Cards.
  function card(p) {
    var st = status(p);
    var c = el('article', 'card ' + st);
    c.dataset.index = p.i;
    c.dataset.verdict = p.verdict ? (p.verdict.pass ? 'pass' : 'fail') : 'none';
    var thumb = el('div', 'thumb');
    if (p.thumb) {
      var img = el('img');
      img.loading = 'lazy';
      img.src = p.thumb;
      img.alt = isolated(p.name);
      if (p.w && p.h) { img.width = p.w; img.height = p.h; }
      thumb.appendChild(img);
      if (p.box && p.w && p.h) {
        var box = el('div', 'box');
        box.style.left = (100 * Math.max(0, p.box[0]) / p.w) + '%';
        box.style.top = (100 * Math.max(0, p.box[1]) / p.h) + '%';
        box.style.right = (100 * Math.max(0, p.box[2]) / p.w) + '%';
        box.style.bottom = (100 * Math.max(0, p.box[3]) / p.h) + '%';
        box.title = 'product margins: left ' + p.box[0] + ', top ' + p.box[1] + ', right ' + p.box[2] + ', bottom ' + p.box[3];
        thumb.appendChild(box);
      }
    } else {
      thumb.appendChild(el('div', 'missing', st === 'unreadable' ? 'unreadable: ' + p.error
                                             : st === 'refused' ? 'not prepared: ' + p.error : 'no thumbnail'));
    }
    c.appendChild(thumb);
    var body = el('div', 'body');
    var name = el('h3', 'name', p.name || p.path);
    name.title = isolated(p.path);
    body.appendChild(name);
    if (p.verdict) {
      body.appendChild(el('span', 'badge ' + (p.verdict.pass ? 'pass' : 'fail'), p.verdict.pass ? 'PASS' : 'FAIL'));
      if (p.verdict.failed.length) {
        var ul = el('ul', 'reasons');
        p.verdict.failed.forEach(function (f) {
          var li = el('li', 'reason');
          li.dataset.rule = f.rule;
          li.appendChild(el('b', null, f.rule));
          li.appendChild(document.createTextNode(': '));
          li.appendChild(el('bdi', null, f.reason));
          li.appendChild(document.createTextNode(' '));
          li.appendChild(el('span', 'value', '(' + show(f.value) + ', limit ' + show(f.limit) + ')'));
          ul.appendChild(li);
        });
        body.appendChild(ul);
      }
    } else if (st === 'refused') {
      body.appendChild(el('span', 'badge fail', 'NOT PREPARED'));
      body.appendChild(el('p', 'reason', 'not prepared: ' + p.error));
    } else if (st === 'unreadable') {
      body.appendChild(el('span', 'badge fail', 'UNREADABLE'));
    } else {
      body.appendChild(el('span', 'badge none', 'NO PROFILE'));
    }
    if (p.m) {
      var dl = el('dl', 'measures');
      [['focus', 'focus'], ['plain', 'plain bg'], ['grade', 'bg grade'], ['rate', 'bg rate'], ['fill', 'fill'],
       ['side', 'longest'], ['under', 'under-exp.'], ['border', 'border'], ['skin', 'skin %'], ['profile', 'profile']]
        .forEach(function (m) {
          dl.appendChild(el('dt', null, m[1]));
          dl.appendChild(el('dd', null, show(p.m[m[0]])));
        });
      body.appendChild(dl);
    }
    if (p.prepared) {
      var pr = el('div', 'prepared');
      var pf = el('figure');
      if (p.prepared.thumb) {
        var pi = el('img');
        pi.loading = 'lazy';
        pi.src = p.prepared.thumb;
        pi.alt = 'prepared file';
        pf.appendChild(pi);
      }
      pf.appendChild(el('figcaption', p.prepared.thumb ? null : 'flag', 'prepared: ' + p.prepared.path));
      pr.appendChild(pf);
      body.appendChild(pr);
    }
    if (p.cut) {
      var vs = el('div', 'variants');
      p.cut.forEach(function (v, i) {
        var fig = el('figure');
        if (v) {
          var vi = el('img');
          vi.loading = 'lazy';
          vi.src = v.thumb;
          vi.alt = 'variant ' + (i + 1);
          fig.appendChild(vi);
        }
        fig.appendChild(el('figcaption', v && !v.blank ? null : 'flag', 'variant ' + (i + 1) + (v ? (v.blank ? ': blank' : '') : ': missing')));
        vs.appendChild(fig);
      });
      body.appendChild(vs);
    }
    c.appendChild(body);
    return c;
  }

  var cards = document.getElementById('cards');
  var more = document.getElementById('more');
  var view = [], built = 0;
  function buildMore() {
    var end = Math.min(view.length, built + CHUNK);
    var frag = document.createDocumentFragment();
    for (; built < end; built++) frag.appendChild(card(view[built]));
    cards.appendChild(frag);
    more.textContent = built < view.length ? (view.length - built) + ' more below' : '';
  }
  function render() {
    var s = readState();
    verdictSel.value = s.verdict;
    ruleSel.value = s.rule;
    sortSel.value = s.sort;
    view = selectView(s);
    built = 0;
    cards.textContent = '';
    document.getElementById('shown').textContent = view.length + ' of ' + photos.length + ' shown';
    buildMore();
  }
  if ('IntersectionObserver' in window) {
    new IntersectionObserver(function (entries) {
      if (entries.some(function (e) { return e.isIntersecting; }) && built < view.length) buildMore();
    }, { rootMargin: '600px' }).observe(more);
  } else {
    window.addEventListener('scroll', function () {
      if (built < view.length && more.getBoundingClientRect().top < window.innerHeight + 600) buildMore();
    });
  }
  window.addEventListener('hashchange', render);
  render();
  document.body.dataset.ready = 'true';
})();
