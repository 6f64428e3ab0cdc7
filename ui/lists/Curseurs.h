#pragma once
// The named cursors: screen cursor numbers 1..36 and their resource names.
// Pictures are drawn by the picture generator (cursors/<name>.png, magenta
// transparent, hot spot at the arrow's tip).

#include <QCursor>
#include <QList>
#include <QString>

namespace sorv {

constexpr int crCurseurClicDroit = 2;
constexpr QPoint PointChaudCurseur{1, 1};

struct TCurseurNomme {
    int Numero;
    QString Ressource;
};
const QList<TCurseurNomme>& CurseursNommes();

// Loads every named cursor into the screen cursor table (once).
void ChargerCurseursNommes();
// The cursor registered under that number; the arrow for an unknown number.
QCursor CurseurEcran(int ANumero);
// The cursor picture as drawn, transparent where magenta; null when missing.
QImage ImageCurseur(const QString& ARessource);

} // namespace sorv
