// The fixed files of the report site: the page, its style and its script.
// The page loads only files beside it; its policy forbids everything else.
#include "report.h"

namespace photoline::report {

// The script finds its elements by id as soon as it runs, without waiting for a load event, so
// both script tags stand after the elements. data.js comes first because report.js reads
// window.PHOTOLINE_REPORT at its start. The values of the verdict and sort options are the words
// the script compares and puts in the address, and plain, grade, rate, fill and focus are also
// keys of a photo's m. The policy allows no inline script or style, so handlers belong in
// report.js. pageFiles looks for the policy element word for word in a template's page, so editing
// it here makes templates with the old text fail.
const char* const kIndexHtml = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; form-action 'none'; base-uri 'none'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>photoline batch report</title>
<link rel="stylesheet" href="report.css">
</head>
<body>
<header>
  <h1>Batch report <span id="profile"></span></h1>
  <div id="counts"></div>
</header>
<section id="charts">
  <div class="panel"><h2>Failures by rule</h2><div id="failure-bars"></div></div>
  <div class="panel"><h2>Distributions</h2><div id="distributions"></div></div>
</section>
<nav id="controls">
  <label>Verdict
    <select id="filter-verdict">
      <option value="all">all</option><option value="pass">passed</option>
      <option value="fail">failed</option><option value="unreadable">unreadable</option>
    </select></label>
  <label>Failed rule <select id="filter-rule"><option value="">any</option></select></label>
  <label>Sort
    <select id="sort">
      <option value="order">batch order</option><option value="name">name</option>
      <option value="failed">most failed rules</option><option value="grade">background grade</option>
      <option value="plain">plain background</option><option value="rate">background rate</option>
      <option value="fill">fill</option><option value="focus">focus</option>
    </select></label>
  <span id="shown"></span>
</nav>
<main id="cards"></main>
<div id="more"></div>
<noscript>The report needs JavaScript to show its cards.</noscript>
<script src="data.js"></script>
<script src="report.js"></script>
</body>
</html>
)html";

// The script joins class names from status(), so pass, fail and unreadable must match here; a card
// with status none keeps the grey border of .card. .thumb is positioned so that .box, placed in
// percentages of the photo's size, lies over the image, which fills the width at its own
// proportions. The 1px minimum keeps an empty histogram bin visible as a line. The four columns of
// .measures hold two dt/dd pairs in a row. #more keeps a height of 40px even without text, which
// gives the scroll observer something to meet when the end of the cards comes near.
const char* const kReportCss = R"css(
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; color: #222; background: #f3f3f1; }
header, #charts, #controls, main, #more { padding: 8px 16px; }
h1 { font-size: 20px; margin: 8px 0; } h1 span { color: #666; font-weight: normal; }
h2 { font-size: 14px; margin: 0 0 6px; }
#counts { display: flex; gap: 12px; flex-wrap: wrap; }
.count { background: #fff; border-radius: 6px; padding: 6px 12px; min-width: 90px; }
.count b { display: block; font-size: 22px; }
.count.pass b { color: #1b7f3b; } .count.fail b { color: #b3261e; } .count.unreadable b { color: #7a5b00; }
#charts { display: flex; gap: 12px; flex-wrap: wrap; }
.panel { background: #fff; border-radius: 6px; padding: 8px 12px; flex: 1 1 320px; }
.bar-row { display: flex; align-items: center; gap: 6px; margin: 2px 0; cursor: pointer; }
.bar-row .label { flex: 0 0 170px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.bar-row .track { flex: 1; background: #eee; height: 14px; border-radius: 3px; }
.bar-row .bar { background: #d9534f; height: 14px; border-radius: 3px; }
.hist { display: inline-block; margin: 0 14px 8px 0; vertical-align: top; }
.hist .cols { display: flex; align-items: flex-end; gap: 1px; height: 48px; width: 150px; border-bottom: 1px solid #999; }
.hist .col { flex: 1; background: #4a78c2; min-height: 1px; }
.hist .range { display: flex; justify-content: space-between; font-size: 11px; color: #666; }
#controls { position: sticky; top: 0; background: #f3f3f1; display: flex; gap: 14px; flex-wrap: wrap; align-items: center; border-bottom: 1px solid #ddd; z-index: 2; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(300px, 1fr)); gap: 12px; }
.card { background: #fff; border-radius: 6px; overflow: hidden; border-top: 5px solid #999; }
.card.pass { border-top-color: #1b7f3b; } .card.fail { border-top-color: #b3261e; } .card.unreadable { border-top-color: #7a5b00; }
.thumb { position: relative; background: repeating-conic-gradient(#eee 0 25%, #fff 0 50%) 0 0 / 16px 16px; min-height: 60px; }
.thumb img { display: block; width: 100%; height: auto; }
.thumb .box { position: absolute; border: 2px dashed #e6007e; pointer-events: none; }
.thumb .missing { padding: 24px; text-align: center; color: #7a5b00; }
.body { padding: 8px 10px; }
.name { font-size: 14px; margin: 0 0 4px; word-break: break-all; }
.badge { display: inline-block; padding: 1px 8px; border-radius: 10px; color: #fff; font-weight: bold; font-size: 12px; }
.badge.pass { background: #1b7f3b; } .badge.fail { background: #b3261e; } .badge.none { background: #777; }
.reasons { margin: 6px 0; padding-left: 18px; color: #8a1c15; }
.reasons .value { color: #555; }
.measures { display: grid; grid-template-columns: auto 1fr auto 1fr; gap: 0 8px; margin: 6px 0 0; font-size: 12px; }
.measures dt { color: #666; } .measures dd { margin: 0; }
.prepared figure { margin: 8px 0 0; font-size: 11px; }
.prepared img { max-width: 100%; height: auto; border: 1px solid #ddd; background: #fff; }
.variants { display: grid; grid-template-columns: repeat(4, 1fr); gap: 4px; margin-top: 8px; }
.variants figure { margin: 0; font-size: 11px; text-align: center; }
.variants img { width: 100%; height: auto; border: 1px solid #ddd; }
.variants .flag { color: #b3261e; font-weight: bold; }
#more { height: 40px; color: #666; }
)css";

// Controls only write the address's fragment through setState; hashchange then calls render, so a
// click, the back button and a saved address take the same path. render empties the cards and
// buildMore adds 120 at a time: of 300 photos it builds 120 and says "180 more below". An error
// outranks a verdict in status(), yet a photo with both is counted under unreadable and under its
// verdict. In a histogram from 0 to 10 with 10 bins, the value 10 computes bin 10 and is clamped
// to 9. Photos without the sorted score get Infinity and come last; ties keep batch order through
// i.
const char* const kReportJs = R"js(// The batch report: counts, charts, and cards built a chunk at a time as the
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
    if (p.error !== null && p.error !== undefined) return 'unreadable';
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
  var counts = { photos: photos.length, pass: 0, fail: 0, unreadable: 0 };
  var byRule = {};
  photos.forEach(function (p) {
    var s = status(p);
    if (s === 'unreadable') counts.unreadable++;
    if (p.verdict) {
      if (p.verdict.pass) counts.pass++; else counts.fail++;
      p.verdict.failed.forEach(function (f) { byRule[f.rule] = (byRule[f.rule] || 0) + 1; });
    }
  });
  var rules = Object.keys(byRule).sort(function (a, b) { return byRule[b] - byRule[a] || (a < b ? -1 : 1); });

  if (data.profile) document.getElementById('profile').textContent = 'profile ' + data.profile;
  var countBox = document.getElementById('counts');
  [['photos', 'photos', ''], ['passed', 'pass', 'pass'], ['failed', 'fail', 'fail'], ['unreadable', 'unreadable', 'unreadable']]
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
      thumb.appendChild(el('div', 'missing', st === 'unreadable' ? 'unreadable: ' + p.error : 'no thumbnail'));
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
)js";

}  // namespace photoline::report
