#pragma once
// An edit for a signed integer with optional bounds and an "undefined" text.
// The typing rules are plain functions.

#include <QLineEdit>

#include <cstdint>

namespace sorv {

// Bounds are in force when Min differs from Max.
inline bool BornesEnVigueur(int32_t AMin, int32_t AMax) { return AMin != AMax; }
// A positive lower bound forbids negatives whatever was asked.
inline bool NegatifsPermis(int32_t AMin, int32_t AMax, bool ADemande)
{
    return ADemande && !(AMin >= 0 && AMin != AMax);
}
// Digits and at most one "-", only in first place.
bool TexteEntierValide(const QString& ATexte);
// With bounds in force, not longer than the decimal text of the bound that
// applies to the sign of the text.
bool LongueurAdmise(const QString& ATexte, int32_t AMin, int32_t AMax);
// Whether typing AChar over the selection is accepted.
bool ToucheEntierAdmise(const QString& ATexte, int ADebutSelection, int ALongueurSelection, QChar AChar,
                        int32_t AMin, int32_t AMax, bool ANegatifsDemandes);

class TKorEditEntier : public QLineEdit {
public:
    explicit TKorEditEntier(QWidget* AParent = nullptr);

    int32_t Valeur() const { return FValeur; }
    void SetValeur(int32_t AValeur);
    int32_t Min() const { return FMin; }
    int32_t Max() const { return FMax; }
    void SetBornes(int32_t AMin, int32_t AMax);
    bool NegatifsDemandes() const { return FNegatifs; }
    void SetNegatifs(bool AValeur) { FNegatifs = AValeur; }
    bool Negatifs() const { return NegatifsPermis(FMin, FMax, FNegatifs); }
    bool DansLesBornes() const { return !BornesEnVigueur(FMin, FMax) || (FMin <= FValeur && FValeur <= FMax); }
    bool VideAccepte = false;
    const QString& TexteIndefini() const { return FTexteIndefini; }
    void SetIndefini();
    void SetIndefini(const QString& ATexte);
    bool EstIndefini() const;
    // Number of refused keys (each one beeps).
    int Refus() const { return FRefus; }

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void EcrireTexte(const QString& ATexte);

private:
    void Modifie(const QString& ATexte);

    int32_t FValeur = 0;
    int32_t FMin = 0;
    int32_t FMax = 0;
    bool FNegatifs = false;
    bool FGarde = false;
    QString FTexteIndefini = QStringLiteral("XXX");
    int FRefus = 0;
};

} // namespace sorv
