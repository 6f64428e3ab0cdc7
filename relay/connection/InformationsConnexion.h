#pragma once
// What the relay needs, for the whole process, to (re)connect its link to
// the main server, and the session that decides whether an interrupted link
// may be resumed with the stored credentials. Credentials are held only
// enciphered; nothing here is persisted.

#include "core/object/ObjetInterfacable.h"
#include "core/services/ServicesRelaisIntf.h"
#include "core/types/TypeVersion.h"
#include "net/wire/HorlogeReseau.h"
#include "store/credentials/LoginChiffre.h"

namespace sorv {

class TInformationsConnexion : public TObjetInterfacable, public virtual IInformationsConnexion {
    SORV_CLASSE(TInformationsConnexion, TObjetInterfacable)
    SORV_INTERFACES(IInformationsConnexion)

public:
    // A null clock is the system clock; the object does not own it.
    explicit TInformationsConnexion(THorlogeReseau* AHorloge = nullptr);

    QString GetAdresse() const { return FAdresse; }
    void SetAdresse(const QString& AValeur) { FAdresse = AValeur; }
    QString GetPort() const { return FPort; }
    void SetPort(const QString& AValeur) { FPort = AValeur; }
    TypeVersion GetVersion() const { return FVersion; }
    void SetVersion(const TypeVersion& AValeur) { FVersion = AValeur; }
    uint8_t GetIndicateurA() const { return IndicateurA; }
    void SetIndicateurA(uint8_t AValeur) { IndicateurA = AValeur; }
    TypeLoginChiffre GetLogin() const { return FLogin; }
    void SetLogin(const TypeLoginChiffre& AValeur) { FLogin = AValeur; }
    TypeLoginChiffre GetLoginEtendu() const { return FLoginEtendu; }
    void SetLoginEtendu(const TypeLoginChiffre& AValeur) { FLoginEtendu = AValeur; }
    TypeMotDePasseChiffre GetMotDePasse() const { return FMotDePasse; }
    void SetMotDePasse(const TypeMotDePasseChiffre& AValeur) { FMotDePasse = AValeur; }
    TypeMotDePasseChiffre GetMotDePasseEtendu() const { return FMotDePasseEtendu; }
    void SetMotDePasseEtendu(const TypeMotDePasseChiffre& AValeur) { FMotDePasseEtendu = AValeur; }
    uint8_t GetIndicateurB() const { return IndicateurB; }
    void SetIndicateurB(uint8_t AValeur) { IndicateurB = AValeur; }
    QString GetTexte() const { return FTexte; }
    void SetTexte(const QString& AValeur) { FTexte = AValeur; }

    // Durations in minutes. A session is resumed by itself only within
    // DureeMaximale of its opening, and each automatic attempt only once
    // as long has passed since the last contact as between the opening and
    // that contact.
    bool SessionValide(bool Reconnexion, double DelaiMinimal, double DureeMaximale);
    void Toucher();

    // The local date and time of the opening and of the last contact.
    TDateTime DebutSession() const { return FDebutSession; }
    TDateTime DernierContact() const { return FDernierContact; }

    // IInformationsConnexion
    bool SessionOuverte() override { return FSessionOuverte; }
    void OuvrirSession(bool AOuvrir) override;
    bool GetActiverServeurApresConnexion() override { return ActiverServeurApresConnexion; }
    void SetActiverServeurApresConnexion(bool AActiver) override { ActiverServeurApresConnexion = AActiver; }

private:
    THorlogeReseau& Horloge() const { return *FHorloge; }

    QString FAdresse;
    QString FPort;
    TypeVersion FVersion;
    uint8_t IndicateurA = 0;
    TypeLoginChiffre FLogin;
    TypeMotDePasseChiffre FMotDePasse;
    TypeLoginChiffre FLoginEtendu;
    TypeMotDePasseChiffre FMotDePasseEtendu;
    uint8_t IndicateurB = 0;
    QString FTexte;
    bool FSessionOuverte = false;
    bool ActiverServeurApresConnexion = true;
    TDateTime FDebutSession = 0;
    TDateTime FDernierContact = 0;
    // Durations run on the monotonic scale: a change of the local time
    // (daylight saving, a manual change) must not reopen or expire a session.
    int64_t FDebutMs = 0;
    int64_t FDernierContactMs = 0;
    THorlogeReseau* FHorloge;
};

// The registered connection information, or nil.
TInformationsConnexion* InformationsConnexionRelais();

} // namespace sorv
