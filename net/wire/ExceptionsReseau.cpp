/*
 * Builds the French text of the network exceptions. Each constructor that takes arguments stores
 * them in its fields, then hands the result of its own GetTexte to SetMessage, so the message is
 * composed once and does not follow later changes to the fields. A failed activation also looks up
 * the program that holds the port, and a socket error has its code spelled out by
 * DescriptionCodeErreur.
 */
#include "net/wire/ExceptionsReseau.h"

#include "net/wire/UtilitairesReseau.h"

#include <cstring>
#include <netdb.h>

namespace sorv {


SORV_DEFINIR_CLASSE(EExceptionReseau, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EConversionPortImpossible, EExceptionReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EActivationImpossible, EExceptionReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EErreurReseau, EExceptionReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EErreurArretMiseEnServiceClientsConnectes, EExceptionReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EErreurArretMiseEnServiceClientEnModeExclusif, EExceptionReseau, nullptr, nullptr)

EConversionPortImpossible::EConversionPortImpossible(const QString& APort) : FPort(APort)
{
    // The fields must be set by now, since GetTexte reads them. Called from a constructor, the
    // virtual call stops at this class: an override in a derived class would not be reached.
    SetMessage(GetTexte());
}

QString EConversionPortImpossible::GetTexte() const
{
    return Format(QStringLiteral("Impossible d'activer l'application sur le port '%s'. Vérifier votre "
                                 "configuration réseau ou essayer avec le n° de port correspondant."),
                  {FPort});
}

EActivationImpossible::EActivationImpossible(TypeDefinitionProtocole AProtocole, int32_t APortNum,
                                             int32_t ACodeErreur)
    : FProtocole(AProtocole), FPortNum(APortNum), FCodeErreur(ACodeErreur)
{
    SetMessage(GetTexte());
}

QString EActivationImpossible::GetTexte() const
{
    const QString proto = FProtocole == TypeDefinitionProtocole::TCP ? QStringLiteral("TCP") : QStringLiteral("UDP");
    QString programme;
    // The range test comes before the casts: 65616 cut to 16 bits would be 80, and the message
    // would name the program of another port.
    const bool trouve = FPortNum >= 0 && FPortNum <= 0xFFFF
        && (FProtocole == TypeDefinitionProtocole::TCP ? ProgrammeUtilisantPortTcp(uint16_t(FPortNum), programme)
                                                       : ProgrammeUtilisantPortUdp(uint16_t(FPortNum), programme));
    if (trouve)
        return Format(QStringLiteral("Impossible d'activer l'application sur le port %s %d car l'application %s "
                                     "utilise ce port."),
                      {proto, FPortNum, programme});
    return Format(QStringLiteral("Impossible d'activer l'application sur le port %s %d. Vérifier qu'il n'est pas "
                                 "déjà utilisé par une autre application."),
                  {proto, FPortNum});
}

QString DescriptionCodeErreur(int32_t ACode)
{
    if (ACode == 0)
        return QStringLiteral("0");
    // glibc's resolver codes are negative and errno values positive, so the sign alone picks the
    // table.
    const char* texte = ACode < 0 ? ::gai_strerror(ACode) : std::strerror(ACode);
    // The text is copied at once, as strerror may reuse its buffer.
    return QStringLiteral("%1 : %2").arg(ACode).arg(QString::fromLocal8Bit(texte));
}

EErreurReseau::EErreurReseau(int32_t ACodeErreur, const QString& AAdrDistant)
    : FCodeErreur(ACodeErreur), FAdrDistant(AAdrDistant)
{
    SetMessage(GetTexte());
}

QString EErreurReseau::GetTexte() const
{
    return Format(QStringLiteral("Une erreur réseau est survenue (\"%s\" sur le socket \"%s\")."),
                  {QStringLiteral("(%1)").arg(DescriptionCodeErreur(FCodeErreur)), FAdrDistant});
}

} // namespace sorv
