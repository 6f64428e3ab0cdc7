/*
 * Keeps an edit's text a valid signed integer by checking it at three moments. keyPressEvent
 * refuses a bad character before it reaches the text, Modifie checks the result of any user edit,
 * pasting included, and focusOutEvent rewrites the number in plain form. FValeur holds the last
 * accepted number, to which a rejected text returns. The bounds limit only the length of the text
 * while typing; DansLesBornes compares the value itself.
 */
#include "ui/inputs/EditEntier.h"

#include <QApplication>
#include <QKeyEvent>

namespace sorv {

bool TexteEntierValide(const QString& ATexte)
{
    for (int i = 0; i < ATexte.size(); ++i) {
        const QChar c = ATexte.at(i);
        // A "-" is wrong anywhere but at index 0, and anything else must be an ASCII digit. An
        // empty text and a lone "-" pass.
        if (c == QLatin1Char('-') ? i != 0 : !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

bool LongueurAdmise(const QString& ATexte, int32_t AMin, int32_t AMax)
{
    if (!BornesEnVigueur(AMin, AMax))
        return true;
    int32_t borne = AMax;
    // The lower bound sets the length if it is negative and the text starts with "-" or AMax is
    // not positive. With -5 and 100, "-12" is too long against "-5", while "999" passes against
    // "100".
    if (AMin < 0 && !(AMax > 0 && !ATexte.startsWith(QLatin1Char('-'))))
        borne = AMin;
    return ATexte.size() <= QString::number(borne).size();
}

bool ToucheEntierAdmise(const QString& ATexte, int ADebutSelection, int ALongueurSelection, QChar AChar,
                        int32_t AMin, int32_t AMax, bool ANegatifsDemandes)
{
    // The rules apply to the text as it would become, so a "-" can replace a selected "-", but
    // typed in the middle of "12" it gives "1-2" and is refused.
    QString reste = ATexte;
    reste.remove(ADebutSelection, ALongueurSelection);
    const bool chiffre = AChar >= QLatin1Char('0') && AChar <= QLatin1Char('9');
    const bool moins = AChar == QLatin1Char('-') && NegatifsPermis(AMin, AMax, ANegatifsDemandes) &&
                       !reste.contains(QLatin1Char('-'));
    if (!chiffre && !moins)
        return false;
    const QString resultat = reste.insert(ADebutSelection, AChar);
    return TexteEntierValide(resultat) && LongueurAdmise(resultat, AMin, AMax);
}

TKorEditEntier::TKorEditEntier(QWidget* AParent) : QLineEdit(AParent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EcrireTexte(QStringLiteral("0"));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { Modifie(t); });
}

void TKorEditEntier::EcrireTexte(const QString& ATexte)
{
    FGarde = true;
    setText(ATexte);
    FGarde = false;
}

void TKorEditEntier::SetValeur(int32_t AValeur)
{
    FValeur = AValeur;
    EcrireTexte(QString::number(AValeur));
}

void TKorEditEntier::SetBornes(int32_t AMin, int32_t AMax)
{
    FMin = AMin;
    FMax = AMax;
}

void TKorEditEntier::SetIndefini()
{
    FValeur = 0;
    EcrireTexte(FTexteIndefini);
}

void TKorEditEntier::SetIndefini(const QString& ATexte)
{
    FTexteIndefini = ATexte;
    SetIndefini();
}

bool TKorEditEntier::EstIndefini() const
{
    return text().compare(FTexteIndefini, Qt::CaseInsensitive) == 0;
}

void TKorEditEntier::keyPressEvent(QKeyEvent* AEvent)
{
    const QString t = AEvent->text();
    // Backspace, arrows and Ctrl or Alt shortcuts skip the filter.
    if (t.size() == 1 && t.at(0).isPrint() && !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const int debut = hasSelectedText() ? selectionStart() : cursorPosition();
        const int longueur = hasSelectedText() ? int(selectedText().size()) : 0;
        if (!ToucheEntierAdmise(text(), debut, longueur, t.at(0), FMin, FMax, FNegatifs)) {
            ++FRefus;
            QApplication::beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(AEvent);
}

void TKorEditEntier::Modifie(const QString& ATexte)
{
    if (FGarde)
        return;
    if (ATexte.isEmpty() && VideAccepte) {
        FValeur = 0;
        return;
    }
    bool ok = false;
    // Fails on overflow too: a pasted "3000000000" does not fit 32 bits, so the last number comes
    // back.
    const int32_t v = ATexte.toInt(&ok);
    if (ok && TexteEntierValide(ATexte) && LongueurAdmise(ATexte, FMin, FMax)) {
        FValeur = v;
        return;
    }
    if (ATexte == QLatin1String("-") && Negatifs())
        return; // the start of a negative number
    // setText moves the caret to the end, so its position is saved and then limited to the
    // restored text's length.
    const int curseur = cursorPosition();
    EcrireTexte(QString::number(FValeur));
    setCursorPosition(std::min(curseur, int(text().size())));
}

void TKorEditEntier::focusOutEvent(QFocusEvent* AEvent)
{
    // Turns "007" into "7" and a lone "-" into the last number; the undefined text and an accepted
    // empty text stay.
    if (!EstIndefini() && !(text().isEmpty() && VideAccepte))
        EcrireTexte(QString::number(FValeur));
    QLineEdit::focusOutEvent(AEvent);
}

} // namespace sorv
