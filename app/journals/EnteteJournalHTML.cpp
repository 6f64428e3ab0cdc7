/*
 * Supplies the constant opening of an HTML event journal: styles, an empty filter form and the
 * script that fills the page in the browser. Each event is stored as strings with its arrival
 * number. On load, the script builds the filter lists from the distinct values collected so far
 * and calls Afficher, which empties the zone and rebuilds the whole table; submitting the form
 * runs it again. The text ends after the zone element with the body still open, so event lines can
 * simply be appended to the file, and events must be added before loading ends to appear in the
 * filters.
 */
#include "app/journals/JournauxEvenements.h"

namespace sorv {

// The page collects the events that the lines after it pass to
// AjouterEvenement, then builds the filter form and the table once loaded.
// Values are only ever set as text, never as markup.
QString EnteteJournalHTML()
{
    // Never destroyed: a journal may start a new file at exit.
    static const auto* entete = new QString(QChar(0xFEFF) + QStringLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Journal d'évènements</title>
<style>
body { font-family: Verdana, Arial, sans-serif; font-size: 12px; background: #FFFFFF; color: #202020; }
form { margin-bottom: 10px; padding: 6px; border: 1px solid #C0C0C0; background: #F8F8F8; }
form label { margin-right: 12px; }
table { border-collapse: collapse; width: 100%; }
th { background: #4A6A9A; color: #FFFFFF; text-align: left; padding: 3px 6px; }
td { padding: 2px 6px; vertical-align: top; border-bottom: 1px solid #E0E0E0; white-space: pre-wrap; }
tr.pair { background: #FFFFFF; }
tr.impair { background: #F3F3F3; }
</style>
<script type="text/javascript">
var Evenements = [];
function AjouterEvenement(AProcessID, ACategorie, APriorite, AInfos, ADetail, AStringDate, AStringTime) {
  Evenements.push({ processID: String(AProcessID), categorie: String(ACategorie), priorite: String(APriorite),
    infos: String(AInfos), detail: String(ADetail), date: String(AStringDate), heure: String(AStringTime),
    ordre: Evenements.length });
}
function Moment(ADate, AHeure) {
  var d = ADate.split('/'), h = AHeure.split(':');
  return new Date(parseInt(d[2], 10), parseInt(d[1], 10) - 1, parseInt(d[0], 10),
    parseInt(h[0] || '0', 10), parseInt(h[1] || '0', 10), parseInt(h[2] || '0', 10), parseInt(h[3] || '0', 10)).getTime();
}
function Element(ATag, ATexte) {
  var e = document.createElement(ATag);
  if (ATexte !== undefined) e.appendChild(document.createTextNode(ATexte));
  return e;
}
function Liste(AId, ALibelle, AChamp) {
  var l = Element('label', ALibelle + ' '), s = Element('select'), vus = {};
  s.id = AId;
  s.appendChild(Element('option', '(Tous)'));
  for (var i = 0; i < Evenements.length; i++) {
    var v = Evenements[i][AChamp];
    if (!Object.prototype.hasOwnProperty.call(vus, v)) { vus[v] = true; s.appendChild(Element('option', v)); }
  }
  l.appendChild(s);
  return l;
}
function Saisie(AId, ALibelle, AValeur, ATaille) {
  var l = Element('label', ALibelle + ' '), s = Element('input');
  s.id = AId; s.type = 'text'; s.size = ATaille; s.value = AValeur;
  l.appendChild(s);
  return l;
}
function Valeur(AId) { return document.getElementById(AId).value; }
function Afficher() {
  var zone = document.getElementById('zone');
  while (zone.firstChild) zone.removeChild(zone.firstChild);
  var pid = Valeur('fPid'), cat = Valeur('fCat'), pri = Valeur('fPri');
  var debut = Valeur('fDebut') ? Moment(Valeur('fDebut'), Valeur('fHeureDebut') + ':0:0') : -Infinity;
  var fin = Valeur('fFin') ? Moment(Valeur('fFin'), Valeur('fHeureFin') + ':59:999') : Infinity;
  var lignes = [];
  for (var i = 0; i < Evenements.length; i++) {
    var e = Evenements[i], m = Moment(e.date, e.heure);
    if (pid !== '(Tous)' && e.processID !== pid) continue;
    if (cat !== '(Tous)' && e.categorie !== cat) continue;
    if (pri !== '(Tous)' && e.priorite !== pri) continue;
    if (m < debut || m > fin) continue;
    lignes.push({ e: e, m: m });
  }
  lignes.sort(function (a, b) { return a.m !== b.m ? b.m - a.m : a.e.ordre - b.e.ordre; });
  var t = Element('table'), tete = Element('tr');
  var titres = ['ProcessID', 'Catégorie', 'Priorité', 'Description', 'Detail', 'Date', 'Heure'];
  for (var j = 0; j < titres.length; j++) tete.appendChild(Element('th', titres[j]));
  t.appendChild(tete);
  var impair = true, precedent = null;
  for (var k = 0; k < lignes.length; k++) {
    var x = lignes[k].e, r = Element('tr');
    if (lignes[k].m !== precedent) { impair = !impair; precedent = lignes[k].m; }
    r.className = impair ? 'impair' : 'pair';
    var cellules = [x.processID, x.categorie, x.priorite, x.infos, x.detail, x.date, x.heure];
    for (var c = 0; c < cellules.length; c++) r.appendChild(Element('td', cellules[c]));
    t.appendChild(r);
  }
  zone.appendChild(t);
  return false;
}
window.onload = function () {
  var f = document.getElementById('filtre');
  f.appendChild(Liste('fPid', 'ProcessID', 'processID'));
  f.appendChild(Liste('fCat', 'Catégorie', 'categorie'));
  f.appendChild(Liste('fPri', 'Priorité', 'priorite'));
  f.appendChild(Saisie('fDebut', 'Du', '', 10));
  f.appendChild(Saisie('fHeureDebut', '', '0:00', 5));
  f.appendChild(Saisie('fFin', 'au', '', 10));
  f.appendChild(Saisie('fHeureFin', '', '23:59', 5));
  var b = Element('input');
  b.type = 'submit'; b.value = 'Valider';
  f.appendChild(b);
  f.onsubmit = Afficher;
  Afficher();
};
</script>
</head>
<body>
<noscript>Pour afficher le journal d'évènements vous devez activer le Javascript.</noscript>
<form id="filtre" action="#"></form>
<div id="zone"></div>)"));
    // Moment reads day/month/year and hour:minute:second:millisecond, counting missing time parts
    // as 0. Afficher completes the bounds to match: a start of "8:30" becomes "8:30:0:0" and an
    // end of "17:45" becomes "17:45:59:999", so the last minute is included. An empty date leaves
    // its side open. Rows run from newest to oldest, with equal moments in arrival order, and the
    // row colour flips only when the moment changes, so simultaneous events share one. Afficher
    // returns false to stop the browser from submitting the form. The leading U+FEFF becomes a
    // byte order mark once the text is encoded.
    return *entete;
}

} // namespace sorv
