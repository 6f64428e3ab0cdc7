/*
 * Decides the rules of the dialog boxes by plain calculation, with no widget involved: which
 * answer, caption, escape button and first focus belong to the buttons, where the buttons go in
 * their row, and how wide and high a message box must be. A button byte becomes a set through
 * BoutonsDepuisOctet; the other functions work from such a set, a single button, a text or sizes
 * the caller has measured.
 */
#include "ui/dialogs/LogiqueDialogues.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace sorv {

int32_t ModalResultBouton(TKorBDBouton ABouton)
{
    switch (ABouton) {
    case KorBYes: return 6;
    case KorBYesToAll: return 14;
    case KorBNo: return 7;
    case KorBNoToAll: return 13;
    case KorBCancel: return 2;
    // Closing and exporting answer like OK. Buttons without a case, such as KorBCreer, give 0.
    case KorBOK:
    case KorBFermer:
    case KorBExporter: return 1;
    case KorBRetry: return 4;
    default: return 0;
    }
}

QString CaptionBouton(TKorBDBouton ABouton)
{
    switch (ABouton) {
    case KorBYes: return QCoreApplication::translate("Dialogue", "&Oui");
    case KorBYesToAll: return QCoreApplication::translate("Dialogue", "Oui pour tous");
    case KorBNo: return QCoreApplication::translate("Dialogue", "&Non");
    case KorBNoToAll: return QCoreApplication::translate("Dialogue", "Non pour tous");
    case KorBCancel: return QCoreApplication::translate("Dialogue", "&Annuler");
    case KorBOK: return QCoreApplication::translate("Dialogue", "&Valider");
    case KorBRetry: return QCoreApplication::translate("Dialogue", "&Réessayer");
    case KorBFermer: return QCoreApplication::translate("Dialogue", "&Fermer");
    case KorBCreer: return QCoreApplication::translate("Dialogue", "&Créer");
    case KorBInterrompre: return QCoreApplication::translate("Dialogue", "&Interrompre");
    case KorBExporter: return QCoreApplication::translate("Dialogue", "&Exporter");
    default: return {};
    }
}

// The first one present wins: Yes, No and Cancel give KorBCancel, Yes and No give KorBNo.
// KorBFermer is the answer even when the set lacks it.
TKorBDBouton BoutonEchap(TKorBDBoutons ABoutons)
{
    for (TKorBDBouton b : {KorBCancel, KorBNoToAll, KorBNo})
        if (ABoutons.Contient(b))
            return b;
    return KorBFermer;
}

TKorBDBoutons BoutonsDepuisOctet(uint8_t ABoutons)
{
    TKorBDBoutons r;
    if (ABoutons & 0x01)
        r.Inclure(KorBYes);
    if (ABoutons & 0x02)
        r.Inclure(KorBNo);
    if (ABoutons & 0x04)
        r.Inclure(KorBCancel);
    // This bit means OK only when the byte is exactly 12, Cancel with OK; 13 gives Yes, Cancel and
    // KorBFermer.
    if (ABoutons & 0x08)
        r.Inclure(ABoutons == 12 ? KorBOK : KorBFermer);
    if (ABoutons & 0x10)
        r.Inclure(KorBRetry);
    if (ABoutons & 0x40)
        r.Inclure(KorBYesToAll);
    if (ABoutons & 0x80)
        r.Inclure(KorBNoToAll);
    return r;
}

TKorBDBouton BoutonFocusInitial(TKorBDBoutons ABoutons, bool AToujoursFermer)
{
    if (AToujoursFermer || ABoutons == TKorBDBoutons{KorBFermer})
        return KorBFermer;
    if (ABoutons.Contient(KorBYes))
        return KorBYes;
    return KorBAucun;
}

TRangeeBoutons DisposerRangeeBoutons(TKorBDBoutons ABoutons, const int (&ALargeurs)[NombreBoutonsDialogue],
                                     bool ASkin)
{
    // Our skinned buttons are drawn to their edges: they are kept apart by
    // the gap of the other button rows; plain buttons take 2 pixels each.
    TRangeeBoutons r;
    r.Largeur = 1;
    int nombre = 0;
    for (int b = KorBYes; b <= KorBExporter; ++b)
        if (ABoutons.Contient(TKorBDBouton(b))) {
            r.Largeur += ALargeurs[b] + (ASkin ? 0 : 2);
            ++nombre;
        }
    if (ASkin && nombre > 1)
        r.Largeur += (nombre - 1) * EcartBoutonsSkin;
    // Placed from the right edge back. Two plain buttons of 80 make a row of 165, with their left
    // edges at 85 and 3.
    int x = r.Largeur;
    for (int b = KorBExporter; b >= KorBYes; --b) {
        if (!ABoutons.Contient(TKorBDBouton(b)))
            continue;
        r.Gauches[b] = x - ALargeurs[b];
        x = r.Gauches[b] - (ASkin ? EcartBoutonsSkin : 2);
    }
    return r;
}

QStringList DecouperLignes(const QString& ATexte)
{
    // The pair comes first so that a Windows line end counts as one break, not two.
    static const QRegularExpression saut(QStringLiteral("\r\n|\r|\n"));
    return ATexte.split(saut);
}

int LargeurAjusteeMessage(const QList<int>& ALargeursLignes, int ALargeurTitre)
{
    int r = std::max(300, ALargeurTitre + 30);
    for (int l : ALargeursLignes)
        r = std::max(r, l + 30);
    return r;
}

TDispositionMessage DisposerMessage(const int (&AHauteursTextes)[4], int AHauteurChoix, int AHauteurCaseBas,
                                    int AHauteurMin, int AHauteurMax)
{
    TDispositionMessage d;
    int y = 0;
    for (int i = 0; i < 4; ++i) {
        // Negative means absent; a height of 0 still takes its place and the 15 below it.
        if (AHauteursTextes[i] < 0)
            continue;
        d.Hauts[i] = y;
        y += AHauteursTextes[i] + 15;
    }
    if (AHauteurChoix >= 0) {
        if (y != 0)
            y -= 7;
        d.HautChoix = y;
        if (AHauteurChoix > 0)
            y += AHauteurChoix + 5;
    }
    if (AHauteurCaseBas >= 0) {
        // Pushes the bottom box down to end 4 pixels above the minimum height: content ending at
        // 118, with a minimum of 150 and a box of 20, puts it at 126.
        y = std::max(y, AHauteurMin - AHauteurCaseBas - 4);
        d.HautCaseBas = y;
        y += AHauteurCaseBas;
    }
    d.Contenu = y;
    // std::clamp needs an upper bound not below the lower one, hence the raised maximum when
    // AHauteurMax is under AHauteurMin.
    d.Hauteur = std::clamp(y, AHauteurMin, std::max(AHauteurMin, AHauteurMax));
    d.Defilement = y > AHauteurMax;
    return d;
}

} // namespace sorv
