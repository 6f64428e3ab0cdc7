/*
 * Limits how many presence signals pass within one clock second, and keeps a bounded log of the
 * moments the limit was hit. A call either waits out a running limitation or is counted against
 * the current second; going over the maximum starts a limitation and logs its date. The two
 * display methods read that log through its time index, as plain text or as an HTML table. Wall
 * time serves the counting and the log, monotonic time the delay.
 */
#include "net/admission/LimitationDemandeDePresence.h"

#include "net/admission/EchappementHTML.h"

namespace sorv {

void TXiEvenementLimitationDemandeDePresence::AfterConstruction()
{
    TXi<TypeEvenementLimitationDemandeDePresence>::AfterConstruction();
    FIndexHeure = DeclarerIndex(true, {QStringLiteral("!HeureEvenement")});
}

// A null clock falls back to HorlogeSysteme().
TClassLimitationDemandeDePresence::TClassLimitationDemandeDePresence(THorlogeReseau* AHorloge)
    : FTableEvenementLimitationDemandeDePresence(New<TXiEvenementLimitationDemandeDePresence>()),
      FHorloge(AHorloge ? AHorloge : HorlogeSysteme())
{
    FDateSortieLimitationSignalerPresence = QDateTimeVersTDateTime(FHorloge->Maintenant());
    FInstantDebutLimitation = FHorloge->MonotoneMs();
}

TClassLimitationDemandeDePresence::~TClassLimitationDemandeDePresence() = default;

bool TClassLimitationDemandeDePresence::AutoriserSignalerPresence()
{
    if (FSignalerPresenceEnLimitation) {
        // Monotonic time keeps a change of the system date from altering the wait. Division drops
        // the milliseconds: with a delay of 10, calls are refused up to 10999 ms and pass from
        // 11000 ms.
        const int64_t secondes = (FHorloge->MonotoneMs() - FInstantDebutLimitation) / 1000;
        if (secondes <= int64_t(FDelaiLimitationPourLesDemandesDePresenceEnSecondes))
            return false;
        FSignalerPresenceEnLimitation = false;
        FSecondeCourantePourSignalerPresence = 0;
        FNombreSignalerPresenceDansSecondeCourante = 0;
        return true;
    }
    const QDateTime maintenant = FHorloge->Maintenant();
    const auto seconde = int16_t(maintenant.time().second());
    // The call that opens a new second passes uncounted; the count starts with the next one.
    if (seconde != FSecondeCourantePourSignalerPresence) {
        FNombreSignalerPresenceDansSecondeCourante = 0;
        FSecondeCourantePourSignalerPresence = seconde;
        return true;
    }
    ++FNombreSignalerPresenceDansSecondeCourante;
    if (FNombreSignalerPresenceDansSecondeCourante <= FNombreSignalerPresenceParSecondeMaximum)
        return true;

    // The call that goes over the maximum still passes; refusals begin with the following one.
    // With a maximum of 5, that is the seventh call of a second.
    FSignalerPresenceEnLimitation = true;
    // Holds the start of the limitation, which is also the date logged.
    FDateSortieLimitationSignalerPresence = QDateTimeVersTDateTime(maintenant);
    FInstantDebutLimitation = FHorloge->MonotoneMs();
    auto& table = *FTableEvenementLimitationDemandeDePresence;
    TypeEvenementLimitationDemandeDePresence e{FDateSortieLimitationSignalerPresence};
    table.Creer(e);
    while (table.GetNombreArticles() > NombreMaximumEvenements) {
        // The last rank is the oldest event, as the index puts the newest first.
        const Cardinal plusAncien = table.FIndexHeure->NumeroParRang(table.FIndexHeure->GetNombre());
        // Without this exit, a failed deletion would loop forever.
        if (!plusAncien || !table.Supprimer(plusAncien))
            break;
    }
    return true;
}

QString TClassLimitationDemandeDePresence::ProduireChainePourAffichageEvenementLimitationDemandeDePresence()
{
    QString r;
    std::vector<Cardinal> numeros;
    FTableEvenementLimitationDemandeDePresence->FIndexHeure->GetNumeros(numeros);
    TypeEvenementLimitationDemandeDePresence e{};
    for (Cardinal n : numeros) {
        if (!FTableEvenementLimitationDemandeDePresence->Lire(n, e))
            continue;
        const QDateTime d = TDateTimeVersQDateTime(e.HeureEvenement);
        // Each entry ends with a semicolon, the last included.
        r += FormaterDateCourte(d) + QLatin1Char(' ') + FormaterHeureLongue(d) + QLatin1Char(';');
    }
    return r;
}

QString TClassLimitationDemandeDePresence::ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence()
{
    std::vector<Cardinal> numeros;
    FTableEvenementLimitationDemandeDePresence->FIndexHeure->GetNumeros(numeros);
    // An empty log gives an empty string, without title or table.
    if (numeros.empty())
        return {};
    QString r = QStringLiteral("<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px>"
                               "<TR><TD COLSPAN=2 class=titreborddroit>Saturation du serveur sur le réseau local"
                               "</TD></TR>");
    TypeEvenementLimitationDemandeDePresence e{};
    for (Cardinal n : numeros) {
        if (!FTableEvenementLimitationDemandeDePresence->Lire(n, e))
            continue;
        const QDateTime d = TDateTimeVersQDateTime(e.HeureEvenement);
        r += QStringLiteral("<TR><TD class=contenubordgauche >") + EchapperHTML(FormaterDateCourte(d)) +
             QStringLiteral("</TD><TD class=contenuborddroit>") + EchapperHTML(FormaterHeureLongue(d)) +
             QStringLiteral("</TD></TR>");
    }
    r += QStringLiteral("</TABLE><BR>");
    return r;
}

} // namespace sorv
