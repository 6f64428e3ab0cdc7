#pragma once
// Per-user and machine values (settings files in place of the registry),
// session values and window placements under the application's root key
// "Software\Korvane\<name>\<major.minor>\". No operation raises: failures are
// recorded in the helper and readers answer empty texts or defaults.

#include "core/object/ObjetInterfacable.h"
#include "core/services/RegistreIntf.h"
#include "core/types/TypeVersion.h"

#include <optional>

namespace sorv {

class TRegistre : public TObjetInterfacable, public virtual ILectureRegistre {
    SORV_CLASSE(TRegistre, TObjetInterfacable)
    SORV_INTERFACES(ILectureRegistre)

    TRegistre() : TObjetInterfacable(true) {}

    // Machine part / user's part.
    void EcrireClef(const QString& APath, const QString& AKey, const QString& AValue);
    void EcrireUserClef(const QString& APath, const QString& AKey, const QString& AValue);

    // ILectureRegistre
    QString LireClef(const QString& APath, const QString& AKey) override;
    QString LireUserClef(const QString& APath, const QString& AKey) override;
    // A 32-bit value of the machine part. The views share one file here.
    int32_t LireEntier(const QString& AChemin, const QString& ANomValeur, int32_t ADefaut, uint8_t AVue) override;

    bool WasError() const { return fWasError; }
    const QString& ErrorMessage() const { return fErrorMessage; }

private:
    void Ecrire(bool AUtilisateur, const QString& APath, const QString& AKey, const QString& AValue);
    QString Lire(bool AUtilisateur, const QString& APath, const QString& AKey);

    bool fWasError = false;
    QString fErrorMessage;
};

// Creates the process-wide helper and sets the root from the name and the
// first two numbers of the version.
void InitialiserRegistre(const TypeVersion& AVersion);
// The helper (nil before InitialiserRegistre) and the root (empty before it).
TRegistre* RegistreApplication();
QString RacineRegistre();

void EcrireValeurSession(const QString& AKey, const QString& AValue);
QString LireValeurSession(const QString& AKey);

// Window placement without the widget layer: the window and the screens it
// may go on, described by whoever owns the window.
struct TypeRectangle {
    int32_t Gauche = 0, Haut = 0, Droite = 0, Bas = 0;
    int32_t Largeur() const { return Droite - Gauche; }
    int32_t Hauteur() const { return Bas - Haut; }
    bool Contient(const TypeRectangle& R) const
    {
        return R.Gauche >= Gauche && R.Haut >= Haut && R.Droite <= Droite && R.Bas <= Bas;
    }
    friend bool operator==(const TypeRectangle&, const TypeRectangle&) = default;
};

struct TypePlacementFenetre {
    bool Maximisee = false;
    TypeRectangle Normale;
};

struct TypeGeometrieEcrans {
    int32_t LargeurEcran = 0, HauteurEcran = 0; // the primary screen
    TypeRectangle Bureau;                       // the whole desktop
    QList<TypeRectangle> Ecrans;                // each screen
};

class TFenetrePlacable {
public:
    virtual ~TFenetrePlacable() = default;
    virtual QString NomClasse() const = 0;
    virtual bool LirePlacement(TypePlacementFenetre& APlacement) = 0;
    virtual bool AppliquerPlacement(const TypePlacementFenetre& APlacement) = 0;
    virtual int32_t Largeur() const = 0;
    virtual int32_t Hauteur() const = 0;
    virtual void Deplacer(int32_t AGauche, int32_t AHaut) = 0;
    virtual TypeGeometrieEcrans Ecrans() const = 0;
    // The main window when there is one (and it is not this one), the owner
    // when it is a window.
    virtual std::optional<TypeRectangle> FichePrincipale() const { return std::nullopt; }
    virtual std::optional<TypeRectangle> Proprietaire() const { return std::nullopt; }
};

// Default positions of a window, as the class library numbers them.
enum : int32_t {
    poScreenCenter = 4,
    poDesktopCenter = 5,
    poMainFormCenter = 6,
    poOwnerFormCenter = 7,
};

void SauverPositionFenetre(TFenetrePlacable& AForm, const QStringList& ASousCles, const QString& ASuffixe);
// Whether a stored placement was applied; else the default position (when
// not 0) places the window.
bool RestaurerPositionFenetre(TFenetrePlacable& AForm, int32_t APositionDefaut, const QStringList& ASousCles,
                              const QString& ASuffixe);

} // namespace sorv
