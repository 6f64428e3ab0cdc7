#pragma once
// The simple-message service: every message, question and error shown to
// the user goes to the handler on top of a stack registered in the extension
// registry. With no stack (or off the main thread) nothing is shown and the
// answer is 6 (Yes).

#include "core/services/DictionnaireExtensions.h"
#include "core/object/ObjetInterfacable.h"

#include <QList>

class QObject;

namespace sorv {

// Kinds of box.
constexpr uint8_t GMS_Information = 0;
constexpr uint8_t GMS_Question = 1;
constexpr uint8_t GMS_Dialogue = 2;
constexpr uint8_t GMS_Erreur = 3;
constexpr uint8_t GMS_Fiche = 4;

// Button set bits.
constexpr uint8_t BMS_Oui = 0x01;
constexpr uint8_t BMS_Non = 0x02;
constexpr uint8_t BMS_Annuler = 0x04;
constexpr uint8_t BMS_OK = 0x08;
constexpr uint8_t BMS_Reessayer = 0x10;
constexpr uint8_t BMS_Aucun = 0x20;
constexpr uint8_t BMS_OuiATous = 0x40;
constexpr uint8_t BMS_NonATous = 0x80;

// Modal results.
constexpr int32_t mrOk = 1;
constexpr int32_t mrCancel = 2;
constexpr int32_t mrRetry = 4;
constexpr int32_t mrYes = 6;
constexpr int32_t mrNo = 7;
constexpr int32_t mrNoToAll = 13;
constexpr int32_t mrYesToAll = 14;

// The answer of a box that is not shown: OK for errors and help sheets, Yes
// for the rest.
int32_t ReponseParDefautMessage(uint8_t AGenre);

struct IGestionMessageSimple : virtual IInterface {
    SORV_IID(IInterface, "{EA0808FA-1677-44C4-83C8-C5A7B6E6B68E}")
    virtual int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre,
                                    uint8_t AGenre, uint8_t ABoutons, QObject* AControle,
                                    bool AAjusterLargeur, bool AModal) = 0;
    virtual void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai,
                                          uint8_t AGenre, uint8_t ABoutons, bool AModal) = 0;
    virtual bool GetOption() = 0;
};

struct IPileGestionMessageSimple : virtual IGestionMessageSimple {
    SORV_IID(IGestionMessageSimple, "{14D6721D-98EB-431A-AE2A-FBA1A83AA75E}")
    virtual void Empiler(IGestionMessageSimple* AGestionnaire) = 0;
    virtual void Depiler() = 0;
};

SORV_DECLARER_EXCEPTION_SIMPLE(EPileDesequilibree, Exception)
inline const QString SPileDesequilibree = QStringLiteral("Opération en file d'attente ou pile déséquilibrée");

class TPileGestionMessageSimple : public TObjetInterfacable, public virtual IPileGestionMessageSimple {
    SORV_CLASSE(TPileGestionMessageSimple, TObjetInterfacable)
    SORV_INTERFACES(IPileGestionMessageSimple)

    explicit TPileGestionMessageSimple(IGestionMessageSimple* AGestionnaire = nullptr);

    // IGestionMessageSimple: the top handler decides (6 when it is nil);
    // an empty stack raises EPileDesequilibree.
    int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AGenre,
                            uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool AModal) override;
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai,
                                  uint8_t AGenre, uint8_t ABoutons, bool AModal) override;
    bool GetOption() override { return false; }

    // IPileGestionMessageSimple
    void Empiler(IGestionMessageSimple* AGestionnaire) override;
    void Depiler() override;

    int32_t Nombre() const { return int32_t(FPile.size()); }

protected:
    void BeforeDestruction() override { FPile.clear(); }

private:
    IPtr<IGestionMessageSimple> Sommet() const;
    QList<IPtr<IGestionMessageSimple>> FPile;
};

// Nil off the main thread.
IPtr<IPileGestionMessageSimple> GetPileGestionMessageSimple();

int32_t AfficherMessageSimple(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AGenre,
                              uint8_t ABoutons, QObject* AControle = nullptr, bool AAjusterLargeur = false,
                              bool AModal = true);
void AfficherMessageSimpleAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai,
                                    uint8_t AGenre, uint8_t ABoutons, bool AModal = true);

} // namespace sorv
