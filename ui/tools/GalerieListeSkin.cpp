// Gallery page of the skinned list: a populated list with counters, level
// and action buttons and a free-zone message, in one colour set.

#include "ui/lists/TexteCellule.h"
#include "ui/skinlist/SkinListe.h"

#include <QDir>
#include <QPainter>

using namespace sorv;

// Paints a fixed five-pupil list and returns it as an image. Headings and cells are drawn by
// callbacks that share one row cursor: reaching the first row sets it, each advance adds one, and
// the cell painters read it to pick their text. Those callbacks hold the cursor by reference, so
// all painting must happen before the function returns.
QImage PageListeSkin(const TJeuxCouleurs& AJeu)
{
    static const QStringList noms{QStringLiteral("Dupont"), QStringLiteral("Martin"), QStringLiteral("Leroy"),
                                  QStringLiteral("Moreau"), QStringLiteral("Garnier")};
    static const QStringList classes{QStringLiteral("6A"), QStringLiteral("6B"), QStringLiteral("5A"),
                                     QStringLiteral("4C"), QStringLiteral("3B")};
    TKorSkinListe liste;
    liste.resize(360, 240);
    TSorvStringList* l = liste.Liste();
    l->SetFixedCols(0);
    int curseur = 0;
    l->SurAccederAuPremier = [&](auto*, TListCoord c) {
        curseur = l->LigneDonnee(c.Y) - 1;
        return true;
    };
    l->SurAvancer = [&](auto*, TListCoord) {
        ++curseur;
        return true;
    };
    auto titre = [](const QString& t) {
        // The caption is captured by value, because the argument it came from is gone by the time
        // the heading is painted.
        return TSorvDrawCellProcObj([t](TSorvStringList* s, int, int, QRect& r, TListSorvDrawState) {
            DessinerTexteCellule(s->CanvasDessin(), r, 3, 4, t, Qt::AlignLeft | Qt::AlignTop);
        });
    };
    auto cellule = [&](int AColonne) {
        return TSorvDrawCellProcObj([&, AColonne](TSorvStringList* s, int, int, QRect& r, TListSorvDrawState) {
            // The modulo keeps the index inside the five samples: a cursor of 5 wraps to 0 and
            // shows Dupont again. Marks follow as 10 + 3 * i, from 10 to 22.
            const int i = curseur % noms.size();
            const QString t = AColonne == 0 ? noms[i] : AColonne == 1 ? classes[i] : QString::number(10 + 3 * i);
            DessinerTexteCellule(s->CanvasDessin(), r, 3, 4, t, Qt::AlignLeft | Qt::AlignTop);
        });
    };
    l->AjouterColonne(QStringLiteral("Nom"), 130, titre(QStringLiteral("Nom")), {}, cellule(0), {}, QString());
    l->AjouterColonne(QStringLiteral("Classe"), 80, titre(QStringLiteral("Classe")), {}, cellule(1), {}, QString());
    l->AjouterColonne(QStringLiteral("Note"), 80, titre(QStringLiteral("Note")), {}, cellule(2), {}, QString());
    liste.SetAvecBouton(TBoutonListe::Cle, true);
    liste.SetAvecBouton(TBoutonListe::Crayon, true);
    liste.SetNombreNiveaux(3);
    liste.SetAvecBoutonSansCumul(true);
    liste.SetNombreTris(1);
    liste.AppliquerJeuCouleurs(AJeu);
    liste.SetNombreLignes(5);
    liste.SetNomColParNumTri(1, QStringLiteral("Classe"));
    liste.SetLibelleParNumTri(1, QStringLiteral("Tri"));
    l->SelectionnerLigne(2);
    liste.LibelleZoneLibre().SetCaption(QStringLiteral("Fin de la liste des élèves"));
    liste.LibelleZoneLibre().SetVisible(true);
    liste.show();
    // This image is dropped; only the paint pass it forces, which precedes the final capture,
    // matters.
    l->grab(); // counters
    // The 360 by 240 list plus a white margin of 10 on each side.
    QImage page(380, 260, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the image it draws on is returned.
        QPainter p(&page);
        p.drawImage(10, 10, liste.grab().toImage());
    }
    return page;
}
