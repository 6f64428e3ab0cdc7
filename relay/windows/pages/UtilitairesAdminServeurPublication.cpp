/*
 * Stops the relay's server and, when clients are still connected, asks the administrator to
 * confirm. ArreterServeurPublication tries a deactivation that checks the clients; the error it
 * may raise carries the connection counts, which TexteConfirmationArret turns into the question. A
 * yes leads to a second attempt without the check. The deactivation context is kept across both
 * attempts.
 */
#include "relay/windows/pages/UtilitairesAdminServeurPublication.h"

#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "net/roles/KorServeur.h"
#include "net/roles/ServeurIntf.h"
#include "relay/listener/AdminRelaisPublication.h"

namespace sorv {

namespace {

const QString SCrLf = QStringLiteral("\r\n");

// The product's title for a kind of component (3 relay, 4 web server).
QString NomComposant(uint8_t AGenreComposant, const QString& ADefaut)
{
    IPtr<IInformationApplication> identite;
    // Without an application identity the caller's default name is used, so the question can still
    // be worded.
    if (!TryGetInformationApplication(identite))
        return ADefaut;
    return identite->TitreVersionProduit(TypeVersion(), 0, 2, identite->GetGenreProduit(), AGenreComposant);
}

QString Plusieurs(int64_t ANombre, const QString& ATexte)
{
    return QString::number(ANombre) + QStringLiteral(" ") + ATexte + QStringLiteral(".") + SCrLf;
}

} // namespace

QString TexteConfirmationArret(const TypeNombresConnexionsParGenre& ANombres)
{
    // The 4 and 3 here are component kinds for the product title, not indexes into ANombres, where
    // the web server is counted at 1.
    return TexteConfirmationArret(ANombres, NomComposant(4, QStringLiteral("Sorv Web")),
                                  NomComposant(3, QStringLiteral("Relais Sorv")));
}

QString TexteConfirmationArret(const TypeNombresConnexionsParGenre& ANombres, const QString& ANomServeurWeb,
                               const QString& ANomRelais)
{
    int64_t utilisateurs = 0;
    // Every kind from 4 up counts as a user, so 2 at index 4 and 1 at index 5 give "3 utilisateurs
    // sont connectés.". Indexes 0 and 2 add nothing to the text.
    for (size_t i = 4; i < ANombres.size(); ++i)
        utilisateurs += ANombres[i];
    QString texte;
    if (utilisateurs == 1)
        texte += QStringLiteral("Un utilisateur est connecté") + QStringLiteral(".") + SCrLf;
    else if (utilisateurs > 1)
        texte += Plusieurs(utilisateurs, QStringLiteral("utilisateurs sont connectés"));
    if (ANombres[1] == 1)
        texte += QStringLiteral("La base est publiée sur Internet avec %1.").arg(ANomServeurWeb) + SCrLf;
    else if (ANombres[1] > 1)
        texte += Plusieurs(ANombres[1], QStringLiteral("%1 sont connectés").arg(ANomServeurWeb));
    if (ANombres[3] == 1)
        texte += QStringLiteral("Un %1 est connecté").arg(ANomRelais) + QStringLiteral(".") + SCrLf;
    else if (ANombres[3] > 1)
        texte += Plusieurs(ANombres[3], QStringLiteral("%1 sont connectés").arg(ANomRelais));
    // The question is added only below at least one line, so an empty result tells the caller
    // there is nothing to ask about.
    if (!texte.isEmpty())
        texte += QStringLiteral("Confirmez-vous l'arrêt du serveur ?");
    return texte;
}

bool ArreterServeurPublication(TAdminRelaisPublication* AAdmin, IServeur* AServeur,
                               TypeModeDeconnexionApplicatif AMotif, bool AForce)
{
    TContexteDesactivation contexte;
    contexte.FMotif = AMotif;
    contexte.FVerifierClients = !AForce;
    // The role whose state is checked after the deactivation; the administration's own server
    // takes precedence over AServeur.
    IServeur* serveur = AAdmin ? AAdmin->Serveur.get() : AServeur;
    // Runs at most twice: only a yes to the question leads to another pass, and by then
    // FVerifierClients is false, which rules out a second question.
    for (;;) {
        try {
            if (AAdmin)
                AAdmin->Desactiver(contexte);
            else if (AServeur)
                AServeur->Desactiver(contexte, AForce);
            // A listener may refuse without raising: the listener still runs.
            return !(serveur && serveur->EstActif());
        } catch (const EErreurArretMiseEnServiceClientEnModeExclusif&) {
            // Handlers are tried in order, so the specific errors stand ahead of the general ones,
            // which would show a message.
            return false;
        } catch (const EErreurArretMiseEnServiceClientsConnectes& e) {
            // An empty question, when only uncounted kinds are connected, refuses the stop without
            // a message. So does this error during a forced stop, where FVerifierClients starts
            // out false.
            const QString question = TexteConfirmationArret(e.FNombres);
            // Asked once: the retry no longer checks the clients.
            if (question.isEmpty() || !contexte.FVerifierClients ||
                AfficherMessageSimple(true, question, QString(), GMS_Question, BMS_Oui | BMS_Non) != mrYes)
                return false;
            contexte.FVerifierClients = false;
        } catch (const Exception& e) {
            AfficherMessageSimple(true, e.Message(), QString(), GMS_Erreur, BMS_OK);
            return false;
        } catch (const std::exception& e) {
            AfficherMessageSimple(true, QString::fromLocal8Bit(e.what()), QString(), GMS_Erreur, BMS_OK);
            return false;
        }
    }
}

bool ArreterServeurAvecConfirmation(TAdminRelaisPublication* AAdmin, TypeModeDeconnexionApplicatif AMotif,
                                    bool AForce)
{
    // With no server role to fall back on, a null AAdmin means nothing to stop and gives True.
    return ArreterServeurPublication(AAdmin, nullptr, AMotif, AForce);
}

} // namespace sorv
