#pragma once
// The skin manager: the program's skins by number (1 is the application's
// skin, used by every message box and dialog), the 21 colour sets sorted by
// name, the set of each skin, skinned creation of widgets, menu colours and
// recoloured pictures. Found through the extension registry (GestionSkin).

#include "core/invoke/InvocateurMultiple.h"
#include "core/object/ObjetInterfacable.h"
#include "core/services/DictionnaireExtensions.h"
#include "ui/contracts/Skinnable.h"
#include "ui/manager/CouleursMenu.h"

#include <QHash>

#include <functional>

namespace sorv {

// Creates a widget for an owner ("virtual constructor").
using TClasseComposant = std::function<QObject*(QObject* AOwner)>;
using TClasseForm = std::function<QWidget*()>;

struct IGestionSkin : virtual IInterface {
    SORV_IID(IInterface, "{963E875E-9014-4F46-8E76-BC030FBE1F9A}")
    // A new skin loaded from "SKIN_COMMUN"; the caller owns it.
    virtual std::unique_ptr<TKorbsSkinData> ChargerSkinCommun() = 0;
    virtual void RafraichirSkins() = 0;
    // A number outside the list raises ERangeError.
    virtual TKorbsSkinData* GetSkinData(int32_t ANumero) = 0;
    virtual QObject* CreerEtSkinner(const TClasseComposant& AClasse, QObject* AOwner, int32_t ANumero) = 0;
    virtual void CreerFormSkinnee(const TClasseForm& AClasse, QWidget*& AForm) = 0;
    // A component without ISkinnable raises EIntfCastError.
    virtual void AppliquerSkin(QObject* AComposant, int32_t ANumero) = 0;
    virtual void RemplirCouleursMenu(TKorCouleursMenu& AMenu, int32_t ANumero) = 0;
    virtual void RemplirCouleursMenuDegrade(TKorCouleursMenu& AMenu, int32_t ANumero) = 0;
    virtual TBitmap* GetImageSkin(const QString& ANom, int32_t ANumero) = 0;
    virtual TJeuxCouleurs GetJeuxCouleursSkin(int32_t ANumero) = 0;
    virtual TKorbsSkinData* GetSkinApplication() = 0;
    // A number never set raises ERangeError.
    virtual TJeuxCouleurs GetJeuxCouleurs(int32_t ANumero) = 0;
    virtual void SetJeuxCouleurs(int32_t ANumero, const TJeuxCouleurs& AJeuxCouleurs) = 0;
    // The caller owns the picture.
    virtual std::unique_ptr<TBitmap> BitmapColore(const QString& ANom, int32_t ANumero,
                                                  bool ASeulementCouleursDuJeu) = 0;
    virtual void AjouterImagesBandeauTitre(TKorbsSkinData& ASkin) = 0;
    virtual int32_t NombreJeuxCouleurs() = 0;
    virtual QString NomJeuxCouleurs(int32_t APosition) = 0;
    virtual bool ChercherJeuxCouleurs(const QString& ANom, TJeuxCouleurs& AJeuxCouleurs) = 0;
    virtual TJeuxCouleurs JeuxCouleursParPosition(int32_t APosition) = 0;
};

// The skin manager, none when not registered.
inline IPtr<IGestionSkin> GestionSkin()
{
    IPtr<IGestionSkin> g;
    TryGetExtensionTypee(g);
    return g;
}

// A window's colour set changed.
SORV_TYPE_EVENEMENT(TJeuCouleursFenetreChangeEvent, const TJeuxCouleurs& AJeuxCouleurs)

// Sets in the order of their names (the user's locale, case counts).
struct TComparerJeuxCouleurs {
    static int Compare(const TJeuxCouleurs& A, const TJeuxCouleurs& B);
    bool operator()(const TJeuxCouleurs& A, const TJeuxCouleurs& B) const { return Compare(A, B) < 0; }
};

// The title-band pictures added to every skin, in order.
const QStringList& NomsImagesBandeauTitre();

class TGestionSkin : public TObjetInterfacable, public IGestionSkin {
    SORV_CLASSE(TGestionSkin, TObjetInterfacable)
    SORV_INTERFACES(IGestionSkin)

    // With an event source, skin 1 follows the window colour-set changes
    // published there; the source must outlive the manager.
    explicit TGestionSkin(TGestionnaireInvocateursMultiples* ASourceEvenements = nullptr);
    ~TGestionSkin() override;

    std::unique_ptr<TKorbsSkinData> ChargerSkinCommun() override;
    void RafraichirSkins() override;
    TKorbsSkinData* GetSkinData(int32_t ANumero) override;
    QObject* CreerEtSkinner(const TClasseComposant& AClasse, QObject* AOwner, int32_t ANumero) override;
    void CreerFormSkinnee(const TClasseForm& AClasse, QWidget*& AForm) override;
    void AppliquerSkin(QObject* AComposant, int32_t ANumero) override;
    void RemplirCouleursMenu(TKorCouleursMenu& AMenu, int32_t ANumero) override;
    void RemplirCouleursMenuDegrade(TKorCouleursMenu& AMenu, int32_t ANumero) override;
    TBitmap* GetImageSkin(const QString& ANom, int32_t ANumero) override;
    TJeuxCouleurs GetJeuxCouleursSkin(int32_t ANumero) override;
    TKorbsSkinData* GetSkinApplication() override { return GetSkinData(1); }
    TJeuxCouleurs GetJeuxCouleurs(int32_t ANumero) override;
    void SetJeuxCouleurs(int32_t ANumero, const TJeuxCouleurs& AJeuxCouleurs) override;
    std::unique_ptr<TBitmap> BitmapColore(const QString& ANom, int32_t ANumero,
                                          bool ASeulementCouleursDuJeu) override;
    void AjouterImagesBandeauTitre(TKorbsSkinData& ASkin) override;
    int32_t NombreJeuxCouleurs() override { return int32_t(FJeuxCouleurs.size()); }
    QString NomJeuxCouleurs(int32_t APosition) override;
    bool ChercherJeuxCouleurs(const QString& ANom, TJeuxCouleurs& AJeuxCouleurs) override;
    TJeuxCouleurs JeuxCouleursParPosition(int32_t APosition) override;

    // The window colour-set change: skin 1 takes the set; the record of
    // sets per number is left alone.
    void JeuCouleursFenetreChange(const TJeuxCouleurs& AJeuxCouleurs);

    int32_t NombreSkins() const { return int32_t(FSkins.size()); }
    // Builds the skins once the object is complete; NewGestionSkin calls it.
    void Initialiser();

protected:
    // The subclasses build their skins here.
    virtual void ConstruireSkins() = 0;
    // Title-band pictures, marked "Olive", inserted at ANumero (which must
    // not exceed the count); a skin already there is freed.
    void InstallerSkin(int32_t ANumero, std::unique_ptr<TKorbsSkinData> ASkin);
private:
    TKorbsSkinData& Skin(int32_t ANumero);

    std::vector<std::unique_ptr<TKorbsSkinData>> FSkins;
    QList<TJeuxCouleurs> FJeuxCouleurs;
    QHash<int32_t, TJeuxCouleurs> FJeuxCouleursParSkin;
    TGestionnaireInvocateursMultiples* FSourceEvenements = nullptr;
};

// A skin manager of class T with its skins built; freed with its last
// reference (at once when the skins fail to build).
template <class T, class... A>
IPtr<T> NewGestionSkin(A&&... args)
{
    IPtr<T> g(New<T>(std::forward<A>(args)...));
    g->Initialiser();
    return g;
}

// The Windows-configuration tool's manager: skin 0 in "Caramel", skin 1 in
// "Souris".
class TGestionSkinOutils : public TGestionSkin {
    SORV_CLASSE(TGestionSkinOutils, TGestionSkin)
    using TGestionSkin::TGestionSkin;

protected:
    void ConstruireSkins() override;
};

// Creates a component of class T for an owner and skins it with ANumero.
template <class T>
T* CreerEtSkinner(IGestionSkin& AGestion, QWidget* AOwner, int32_t ANumero)
{
    return static_cast<T*>(AGestion.CreerEtSkinner(
        [](QObject* o) -> QObject* { return new T(qobject_cast<QWidget*>(o)); }, AOwner, ANumero));
}

} // namespace sorv
