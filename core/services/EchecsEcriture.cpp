#include "core/services/EchecsEcriture.h"

#include "core/services/JournauxEvenementsIntf.h"

namespace sorv {

const QLoggingCategory& lcFichiers()
{
    static const QLoggingCategory* categorie = new QLoggingCategory("sorv.fichiers");
    return *categorie;
}

void SignalerEchecEcriture(const QString& AInfos, const QString& ADetail) noexcept
{
    try {
        qCCritical(lcFichiers, "%s : %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
        IPtr<IJournauxEvenements> journaux;
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Interne"), SJournalAnomalie, AInfos, ADetail, 1);
    } catch (...) {
        // Saying it failed too (no memory left): there is nowhere else to say it.
    }
}

} // namespace sorv
