/*
 * Fills a list control with in-memory rows and answers its callbacks through lambdas that capture
 * the host by address, so the host must stay in place while the list can still paint or take
 * input. The list moves the cursor (save, first, advance, restore), and the data painters read the
 * record under it instead of the row they are passed. Separately, a message handler turns each
 * message into one line of text, and a scope object keeps that handler registered in the extension
 * dictionary from its construction to its destruction.
 */
#pragma once
// A small host for the list control: its records are strings, one row per
// record; it answers the requests, paints each cell from its current record
// (following the record-cursor protocol) and notes every event.

#include "core/services/DictionnaireExtensions.h"
#include "core/services/MessageSimple.h"
#include "ui/lists/SorvStringList.h"
#include "ui/lists/TexteCellule.h"

#include <QPainter>

namespace sorv::tests {

struct THoteListe {
    TSorvStringList* Liste;
    QList<QStringList> Articles; // one row per record, one text per column
    QStringList Journal;
    int Curseur = -1;            // the host's record cursor
    int CurseurSauve = -1;
    QList<int> Refus;            // data rows whose selection is refused

    explicit THoteListe(TSorvStringList* AListe, int ALignes = 6) : Liste(AListe)
    {
        for (int i = 1; i <= ALignes; ++i)
            Articles << QStringList{QStringLiteral("Nom %1").arg(i), QStringLiteral("Prénom %1").arg(i),
                                    QString::number(i * 10)};
        // With no fixed column, grid column 0 shows catalogue column 1; the tests rely on that
        // shift between the two numberings.
        Liste->SetFixedCols(0);
        for (const QString& n : {QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Age")})
            AjouterColonne(n, 70);
        // There is one saved slot, so a second save before the restore would overwrite the first.
        Liste->SurSauverPointeurs = [this](auto*) {
            Journal << "sauver";
            CurseurSauve = Curseur;
        };
        // Data rows count from 1 and the cursor from 0: under one title row, grid row 1 is data
        // row 1 and gives cursor 0.
        Liste->SurAccederAuPremier = [this](auto*, TListCoord c) {
            Journal << QStringLiteral("premier %1,%2").arg(c.X).arg(c.Y);
            Curseur = Liste->LigneDonnee(c.Y) - 1;
            return true;
        };
        // Moves by one whatever row is asked for, so it matches the list only when rows are
        // visited in sequence.
        Liste->SurAvancer = [this](auto*, TListCoord c) {
            Journal << QStringLiteral("avancer %1").arg(c.Y);
            ++Curseur;
            return true;
        };
        Liste->SurRestaurerPointeurs = [this](auto*) {
            Journal << "restaurer";
            Curseur = CurseurSauve;
        };
        Liste->SurRequeteSelection = [this](auto*, TListCoord c) { return !Refus.contains(Liste->LigneDonnee(c.Y)); };
        Liste->SurSelection = [this](auto*) { Journal << "selection"; };
        Liste->SurSuppression = [this](auto*) { Journal << "suppression"; };
        Liste->SurDeplacement = [this](auto*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            Journal << QStringLiteral("deplacement %1,%2").arg(x).arg(y);
        };
        Liste->SurModification = [this](auto*) { Journal << "modification"; };
        Liste->SurTerminerEdition = [this](auto*) { Journal << "fin edition"; };
        Liste->SetNombreLignes(int(Articles.size()));
    }

    int AjouterColonne(const QString& ANom, int ALargeur)
    {
        // Read before the column is added, so it is the number the new column will get. The data
        // painter keeps it to find its text even after the column has moved on screen.
        const int numero = int(Liste->NombreColonnes()) + 1;
        return Liste->AjouterColonne(
            ANom, ALargeur,
            TSorvDrawCellProcObj([ANom](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                QPainter* p = l->CanvasDessin();
                DessinerTexteCellule(p, r, 3, 2, ANom, Qt::AlignLeft | Qt::AlignTop);
            }),
            TSorvDrawCellProcObj([](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                DessinerTexteCellule(l->CanvasDessin(), r, 3, 2, QStringLiteral("nouveau"),
                                     Qt::AlignLeft | Qt::AlignTop);
            }),
            TSorvDrawCellProcObj([this, numero](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                // A cursor outside the records paints "?", while a column beyond the record's
                // texts (a fourth column on three texts) paints an empty string.
                const QString t = Curseur >= 0 && Curseur < Articles.size() ? Articles[Curseur].value(numero - 1)
                                                                             : QStringLiteral("?");
                DessinerTexteCellule(l->CanvasDessin(), r, 3, 2, t, Qt::AlignLeft | Qt::AlignTop);
            }),
            TSorvEditCellProcObj{}, QStringLiteral("Colonne ") + ANom);
    }
};

// Notes every message the simple-message service would show.
class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TMessagesNotes, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    explicit TMessagesNotes(QStringList* AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AGenre, uint8_t, QObject*,
                            bool, bool) override
    {
        // The two-argument form replaces title and message together, so a percent sign in the
        // title is not taken as a placeholder.
        FJournal->append(QStringLiteral("%1|%2|%3").arg(AGenre).arg(ATitre, AMessage));
        // Runs once the message is noted but before the caller gets its answer.
        if (Reaction)
            Reaction();
        return mrOk;
    }
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }
    std::function<void()> Reaction;

private:
    QStringList* FJournal;
};

// Registers a message stack for the life of a test.
struct TCaptureMessages {
    // The handler holds the address of this list, so the object must not be copied or moved.
    QStringList Messages;
    TMessagesNotes* Gestionnaire;
    IPtr<IPileGestionMessageSimple> Pile;
    TCaptureMessages()
    {
        Gestionnaire = New<TMessagesNotes>(&Messages);
        Pile = IPtr<IPileGestionMessageSimple>(New<TPileGestionMessageSimple>(Gestionnaire));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, Pile.get());
    }
    // The extension is withdrawn before the members are destroyed, while Pile still holds the
    // stack.
    ~TCaptureMessages() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
};

} // namespace sorv::tests
