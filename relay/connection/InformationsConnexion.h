#pragma once
// What the relay needs to (re)connect its link to the main server: address,
// port, expected version, the four enciphered credentials, and the session
// record that decides whether an interrupted link may be resumed with the
// stored credentials. Held in memory only; never holds a clear password.

#include "core/services/ServicesRelaisIntf.h"
#include "core/object/ObjetInterfacable.h"
#include "core/types/TypeVersion.h"
#include "store/credentials/LoginChiffre.h"

#include <functional>

namespace sorv {

class TInformationsConnexion : public TObjetInterfacable, public virtual IInformationsConnexion {
    SORV_CLASSE(TInformationsConnexion, TObjetInterfacable)
    SORV_INTERFACES(IInformationsConnexion)

    TInformationsConnexion() : TObjetInterfacable(true) {}

    QString GetAdresse() const { return Adresse; }
    void SetAdresse(const QString& A) { Adresse = A; }
    QString GetPort() const { return Port; }
    void SetPort(const QString& A) { Port = A; }
    TypeVersion GetVersion() const { return Version; }
    void SetVersion(const TypeVersion& A) { Version = A; }
    TypeLoginChiffre GetLogin() const { return Login; }
    void SetLogin(const TypeLoginChiffre& A) { Login = A; }
    TypeLoginChiffre GetLoginEtendu() const { return LoginEtendu; }
    void SetLoginEtendu(const TypeLoginChiffre& A) { LoginEtendu = A; }
    TypeMotDePasseChiffre GetMotDePasse() const { return MotDePasse; }
    void SetMotDePasse(const TypeMotDePasseChiffre& A) { MotDePasse = A; }
    TypeMotDePasseChiffre GetMotDePasseEtendu() const { return MotDePasseEtendu; }
    void SetMotDePasseEtendu(const TypeMotDePasseChiffre& A) { MotDePasseEtendu = A; }

    // Durations in minutes.
    bool SessionValide(bool AReconnexion, double ADelaiMinimal, double ADureeMaximale);
    void Toucher();

    // IInformationsConnexion
    bool SessionOuverte() override { return FSessionOuverte; }
    void OuvrirSession(bool AOuvrir) override;
    bool GetActiverServeurApresConnexion() override { return ActiverServeurApresConnexion; }
    void SetActiverServeurApresConnexion(bool A) override { ActiverServeurApresConnexion = A; }

    // Local wall-clock time as a day count with fraction; replaceable in tests.
    std::function<double()> FMaintenant;

private:
    double Maintenant() const;

    QString Adresse;
    QString Port;
    TypeVersion Version;
    TypeLoginChiffre Login;
    TypeMotDePasseChiffre MotDePasse;
    TypeLoginChiffre LoginEtendu;
    TypeMotDePasseChiffre MotDePasseEtendu;
    bool FSessionOuverte = false;
    bool ActiverServeurApresConnexion = true;
    double DebutSession = 0;
    double DernierContact = 0;
};

// The registered connection information; nil when none is.
IPtr<TInformationsConnexion> GetInformationsConnexion();

} // namespace sorv
