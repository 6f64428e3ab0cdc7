/*
 * Turns modification commands into bytes and back, applying them as they are read. Both directions
 * share one memory stream, over which a binary formatter and then a net formatter are stacked, so
 * only one operation can run at a time. Failures of single commands are gathered into one chained
 * result.
 */
#include "store/netbase/LectureEcritureCommandes.h"

#include "store/base/ResultatBase.h"
#include "store/netbase/NetFormatter.h"

namespace sorv {

TLectureEcritureCommandesModifications::TLectureEcritureCommandesModifications(IListeNetFormatterClass* AListe,
                                                                               IContexteSerialisation* AContexte)
    : FListeNetFormatterClass(AListe), FContexteSerialisation(AContexte),
      FStreamTravail(std::make_unique<TMemoryStream>())
{
    // The false leaves the stream to this object, which reuses it for each call.
    FFormatter.reset(New<TBinaryFormatter>(FStreamTravail.get(), false, uint8_t(1), TEncodage::UTF8()));
    FFormatter->SetContexte(AContexte);
    const TClasseNetFormatter* classe = AListe ? AListe->GetFormatterCourant() : nullptr;
    if (!classe)
        throw Exception(QStringLiteral("Aucune classe de formatter pour les commandes"));
    FNetFormatter.reset(classe->CreerSurFormatter(FFormatter.get()));
    FNetFormatter->SetContexte(AContexte);
}

TLectureEcritureCommandesModifications::~TLectureEcritureCommandesModifications()
{
    // Released from the top down, since the net formatter works over the binary one.
    FNetFormatter.reset();
    FFormatter.reset();
}

void TLectureEcritureCommandesModifications::SerialiserCommande(TCommandeModification* ACommande,
                                                                TypeCommandeSerialisee& ACommandeSerialisee)
{
    // Empties the stream on leaving, whether by return or by exception.
    struct Vider {
        TMemoryStream* f;
        ~Vider() { f->Clear(); }
    } vider{FStreamTravail.get()};
    FStreamTravail->Clear();
    IPtr<IResultat> r;
    FNetFormatter->EcrireCommande(ACommande, r);
    if (r && r->EstErreur())
        throw EExceptionEcritureCommande(r.get());
    ACommandeSerialisee.Flux = FStreamTravail->Data();
    // Read from the command after writing, so ACommande must not be null.
    ACommandeSerialisee.Actions = ACommande->FActions;
}

void TLectureEcritureCommandesModifications::LireCommandes(const QByteArray& AOctets, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // Applying a command could call back here and wipe the stream being read. The check precedes
    // the guard below, so a refused inner call leaves the outer one's stream and flag untouched.
    if (FEnCours)
        throw Exception(QStringLiteral("LireCommandes : appel imbriqué"));
    struct Fin {
        TLectureEcritureCommandesModifications* l;
        ~Fin()
        {
            l->FStreamTravail->Clear();
            l->FEnCours = false;
        }
    } fin{this};
    FEnCours = true;
    FStreamTravail->Clear();
    FStreamTravail->WriteBuffer(AOctets.constData(), AOctets.size());
    FStreamTravail->SetPosition(0);
    const QString titre = QStringLiteral("LireCommandes : Erreur");
    IPtr<IErreur> erreur;
    try {
        while (FNetFormatter->CommandeDisponible()) {
            TCommandeModification* commande = nullptr;
            IPtr<IResultat> r;
            FNetFormatter->LireCommande(commande, r);
            ChainerResultat(r.get(), erreur, titre);
            // Nothing to apply or free, but the failure is already chained and the loop goes on.
            if (!commande)
                continue;
            IPtr<IResultat> ra;
            try {
                commande->Appliquer(ra);
            } catch (const Exception& e) {
                // A command that fails to apply becomes an error in the chain and does not stop
                // those after it.
                ra = NouvelleErreur(e.Message());
            } catch (const std::exception& e) {
                ra = NouvelleErreur(QString::fromUtf8(e.what()));
            }
            commande->Free();
            ChainerResultat(ra.get(), erreur, titre);
        }
    } catch (EResultat& e) {
        // The failures seen so far travel with the exception.
        if (erreur)
            e.AjouterResultatParent(erreur.get());
        throw;
    }
    // Stays null when nothing was chained.
    AResultat = erreur;
}

} // namespace sorv
