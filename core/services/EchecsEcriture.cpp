#include "core/services/EchecsEcriture.h"

#include "core/services/JournauxEvenementsIntf.h"

#include <QList>
#include <QPair>

#include <utility>

namespace sorv {

namespace {

// A few at most: the first failures tell the story.
constexpr qsizetype EnAttenteMax = 32;

// Never destroyed, like the category: saves at exit may still report.
QList<QPair<QString, QString>>& EnAttente()
{
    static auto* l = new QList<QPair<QString, QString>>;
    return *l;
}

bool JournalOuvert(IJournauxEvenements& AJournaux)
{
    return AJournaux.GetJournal(TypeGenreJournalEvenements::GJE_HTML) != nullptr;
}

void Journaliser(IJournauxEvenements& AJournaux, const QString& AInfos, const QString& ADetail)
{
    AJournaux.Ecrire(QStringLiteral("Interne"), SJournalAnomalie, AInfos, ADetail, 1);
}

} // namespace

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
        if (!TryGetJournauxEvenements(journaux))
            return;
        if (JournalOuvert(*journaux))
            Journaliser(*journaux, AInfos, ADetail);
        else if (EnAttente().size() < EnAttenteMax)
            EnAttente().append({AInfos, ADetail});
    } catch (...) {
        // Saying it failed too (no memory left): there is nowhere else to say it.
    }
}

void EcrireEchecsEnAttente(IJournauxEvenements& AJournaux) noexcept
{
    try {
        if (!JournalOuvert(AJournaux))
            return;
        const QList<QPair<QString, QString>> l = std::exchange(EnAttente(), {});
        for (const auto& [infos, detail] : l)
            Journaliser(AJournaux, infos, detail);
    } catch (...) {
        // As above: nowhere else to say it.
    }
}

} // namespace sorv
