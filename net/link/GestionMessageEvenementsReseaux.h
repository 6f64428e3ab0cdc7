#pragma once
// One deferred message per kind of network event: the link stores it when
// the event happens, the application shows it when it is ready to (never
// from inside a socket handler).

#include "core/invoke/Crochets.h"
#include "core/object/ObjetInterfacable.h"
#include "core/services/ServicesRelaisIntf.h"

#include <array>
#include <functional>

namespace sorv {

enum class TypeGenreMessageReseau : uint8_t { GM_Deconnexion, GM_Delogin };
SORV_TYPEINFO_ENUM(TypeGenreMessageReseau, "GM_Deconnexion", "GM_Delogin")

struct IGestionMessageEvenementsReseaux : virtual IInterface {
    SORV_IID(IInterface, "{910CBCC9-ADA6-425A-A00B-62D1128F87E4}")
    virtual void AfficherMessageEnAttente(TypeGenreMessageReseau AGenre) = 0;
    virtual void DefinirMessage(TypeGenreMessageReseau AGenre, const QString& AMessage, const QString& ATitre) = 0;
};

class TGestionMessageEvenementsReseaux : public TObjetInterfacable, public virtual IGestionMessageEvenementsReseaux {
    SORV_CLASSE(TGestionMessageEvenementsReseaux, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageEvenementsReseaux)

public:
    // AAffichageTemporise: the program runs as a service (no one to close a
    // modal box). AInformationsConnexion may be nil: it is then looked up in
    // the extension registry at each use.
    explicit TGestionMessageEvenementsReseaux(bool AAffichageTemporise = false,
                                              IInterface* APremiereInterface = nullptr,
                                              IInformationsConnexion* AInformationsConnexion = nullptr);

    // IGestionMessageEvenementsReseaux
    void AfficherMessageEnAttente(TypeGenreMessageReseau AGenre) override;
    void DefinirMessage(TypeGenreMessageReseau AGenre, const QString& AMessage, const QString& ATitre) override;

    bool MessageEnAttente(TypeGenreMessageReseau AGenre) const;
    // Idle processing is suspended while a message is shown; the
    // application, their one owner, sets both (nothing by default; empty
    // ones remove them).
    void DefinirTraitementInactif(std::function<void()> ASuspendre, std::function<void()> AReprendre)
    {
        FSuspendreTraitementInactif.Installer(std::move(ASuspendre));
        FReprendreTraitementInactif.Installer(std::move(AReprendre));
    }

    static constexpr uint32_t DelaiAffichageTemporise = 10000;

private:
    IPtr<IInformationsConnexion> InformationsConnexion() const;

    struct TMessage {
        QString Message;
        QString Titre;
        bool Present = false;
    };
    std::array<TMessage, 2> FMessages;
    bool FAffichageTemporise;
    IPtr<IInterface> FPremiereInterface;
    IPtr<IInformationsConnexion> FInformationsConnexion;
    TCrochet<void()> FSuspendreTraitementInactif, FReprendreTraitementInactif;
    TVie FVie;
};

} // namespace sorv
