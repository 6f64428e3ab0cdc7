#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "net/usersbase/GestionDonneesAnnexesBaseXi.h"

#include "core/object/BinaryFormatter.h"
#include "core/services/DictionnaireExtensions.h"
#include "store/netbase/CommandeModification.h"
#include "store/users/GestionBaseUtilisateurs.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// A users-base manager that answers fixed bytes and records what it reads.
class TGestionEssai : public TObjetInterfacable, public virtual IGestionNetBaseUtilisateurs {
    SORV_CLASSE(TGestionEssai, TObjetInterfacable)
    SORV_INTERFACES(IGestionBaseUtilisateurs, IGestionNetBaseUtilisateurs)
    TGestionEssai() : TObjetInterfacable(true) {}

    TBaseXiUtilisateurs* GetBaseXi() override { return nullptr; }
    TNetBaseUtilisateurs* GetNetBase() override { return nullptr; }
    QString GetNomFichier() override { return {}; }
    void SetNomFichier(const QString&) override {}
    void Instancier() override {}
    void Liberer() override {}
    void InstancierBaseTemporaire(TBaseXiUtilisateurs*&, TNetBaseUtilisateurs*&) override {}
    bool Charger(bool) override { return false; }
    void EcrireDansFlux(TStream* AFlux, bool AProfils) override
    {
        // The two contents differ in text and length, so an answer's bytes alone tell which of the
        // two was asked for.
        const QByteArray b = AProfils ? QByteArray("profils") : QByteArray("base");
        AFlux->Write(b.constData(), int32_t(b.size()));
    }
    void LireDepuisFlux(TStream* AFlux, bool AProfils) override
    {
        // Sizes the buffer from the whole stream and rewinds first, so the record doesn't depend
        // on where the caller left the position. The flag prints as 1 or 0: a profiles answer is
        // recorded as "1 profils", a whole base as "0 base".
        QByteArray b(int(AFlux->GetSize()), '\0');
        AFlux->SetPosition(0);
        AFlux->Read(b.data(), int32_t(b.size()));
        Lus << QStringLiteral("%1 %2").arg(AProfils).arg(QString::fromLatin1(b));
    }
    bool Remplacer(const QString&) override { return false; }
    bool Enregistrer() override { return true; }
    void SynchroniserDepuisFlux(IBinaryFormatter*) override {}
    TStream* GetFluxFichier() override { return nullptr; }
    QStringList Lus;
};

} // namespace
SORV_DEFINIR_CLASSE(TGestionEssai, TObjetInterfacable, nullptr, nullptr)
namespace {

class RecupererBaseUtilisateurs : public ::testing::Test {
protected:
    // Once for the suite, before any order is read: reading one back starts from the class name in
    // its bytes.
    static void SetUpTestSuite()
    {
        RegisterOrdresReseauTypes();
        RegisterUsersBaseNetTypes();
    }
    void SetUp() override
    {
        gestion = New<TGestionEssai>();
        // Both members point to one object: garde is the interface pointer that goes into the
        // dictionary, gestion the plain one through which a test reads Lus.
        garde = IPtr<IGestionNetBaseUtilisateurs>(gestion);
        TSingletonDictionnaireExtensions::AjouterExtension(
            {IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID}, garde.get());
    }
    // The dictionary and the sender check are global and would outlast the test. The check must go
    // in particular: one test installs a lambda that refers to its own local variables. The
    // manager was added under two identifiers, so each is removed.
    void TearDown() override
    {
        TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
        TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
        TCommandeRecupererBaseUtilisateurs::DefinirEmetteurAutorise(nullptr);
    }
    TGestionEssai* gestion = nullptr;
    IPtr<IGestionNetBaseUtilisateurs> garde;
};

// The bytes of an order as a request, class name included, or as an answer. The cast relies on a
// formatter made without a stream writing to a memory stream.
QByteArray Ecrire(TOrdreReseau* o, bool AReponse)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    if (AReponse)
        o->SerialiserReponse(f.get(), TFSModeReponse::Format());
    else
        f->WriteObjet(static_cast<IComportementLocal*>(o), TFSModeRequete::Format());
    return static_cast<TMemoryStream*>(f->GetFlux())->Data();
}

TEST_F(RecupererBaseUtilisateurs, RequestCarriesTheRequestByte)
{
    for (bool profils : {true, false}) {
        OrdrePossede o(New<TCommandeRecupererBaseUtilisateurs>(profils));
        const QByteArray attendu = Chaine("TCOMMANDERECUPERERBASEUTILISATEURS") + Hex("00") // no answer flag yet
                                   + (profils ? Hex("01") : Hex("00"));                      // request byte
        EXPECT_EQ(Ecrire(o.get(), false).toHex(), attendu.toHex());

        // Read from the expected bytes, not from what was just written, so a mistake made alike in
        // writing and reading would still show.
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(attendu), true));
        OrdrePossede recu(LireOrdreReseau(f.get(), TFSModeRequete::Format()));
        EXPECT_EQ(static_cast<TCommandeRecupererBaseUtilisateurs*>(recu.get())->ProfilsServeursSeulement(), profils);
    }
}

TEST_F(RecupererBaseUtilisateurs, TheServerAnswersTheProfilesToAnyoneAndTheWholeBaseOnlyToItsLinks)
{
    struct Cas {
        bool profils;
        bool autorise;
        const char* attendu; // answer stream, or empty when refused
    } cas[] = {
        {true, false, "profils"},
        {false, false, ""},
        {false, true, "base"},
    };
    const Cas* courant = nullptr;
    // Installed once, it reads the current row through courant, which must be set before each
    // order is handled. It accepts the third row only; the first is answered though it would be
    // refused here, as profiles need no permission.
    TCommandeRecupererBaseUtilisateurs::DefinirEmetteurAutorise(
        [&](const TOrdreReseau& AOrdre) { return courant->autorise && AOrdre.FConnexionEmetteur == 42; });
    for (const Cas& c : cas) {
        courant = &c;
        OrdrePossede o(New<TCommandeRecupererBaseUtilisateurs>(c.profils));
        o->FConnexionEmetteur = 42;
        IPtr<IResultat> r;
        if (!*c.attendu) {
            // Caught by hand rather than with EXPECT_THROW, so that the message is checked and not
            // just the type.
            try {
                o->Traiter(r);
                ADD_FAILURE() << "answered";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), SRecuperationBaseRefusee);
            }
            continue;
        }
        o->Traiter(r);
        // Answer: the request byte again, then the stream (32-bit count, bytes).
        const QByteArray reponse = Ecrire(o.get(), true);
        // Only the end is compared: for profiles, 01, then the count 7 and the seven letters. What
        // comes before it in the answer is left unchecked.
        const QByteArray fin = (c.profils ? Hex("01") : Hex("00")) + Chaine(c.attendu);
        EXPECT_TRUE(reponse.endsWith(fin)) << reponse.toHex().toStdString();

        // The sender reads it back and hands it to its manager.
        OrdrePossede envoye(New<TCommandeRecupererBaseUtilisateurs>(c.profils));
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(reponse), true));
        envoye->DeserialiserReponse(f.get(), TFSModeReponse::Format());
        static_cast<TCommandeRecupererBaseUtilisateurs*>(envoye.get())->ChargerBaseRecue();
        EXPECT_EQ(gestion->Lus.takeLast(), QStringLiteral("%1 %2").arg(c.profils).arg(QString::fromLatin1(c.attendu)));
    }
}

TEST_F(RecupererBaseUtilisateurs, AnAnswerStreamLongerThanItsBytesIsRefused)
{
    OrdrePossede o(New<TCommandeRecupererBaseUtilisateurs>(true));
    const QByteArray reponse = Ecrire(o.get(), true);
    // This order was never handled, so its answer ends with the stream's count and no content.
    // Those four bytes are replaced by a count of 1000, with only the three bytes of "abc" behind
    // it.
    QByteArray coupe = reponse.left(reponse.size() - 4) + Entier(1000);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(coupe + "abc"), true));
    EXPECT_THROW(o->DeserialiserReponse(f.get(), TFSModeReponse::Format()), EReadError);
}

// ------------------------------------------------------------- annex data

TEST(GestionDonneesAnnexesBaseXi, OnlyNothingOrSimulationIsAccepted)
{
    IPtr<IGestionDonneesAnnexes> g(New<TGestionDonneesAnnexesBaseXi>());
    // Near misses of the one accepted word: lower case, the word with its terminating zero counted
    // in (11 bytes), a prefix of it, and a single zero byte, which is not the same as nothing.
    const QByteArray refuses[] = {QByteArrayLiteral("simulation"), QByteArray("SIMULATION", 11),
                                  QByteArrayLiteral("SIMUL"), Hex("00")};
    for (const QByteArray& b : refuses) {
        int64_t poignee = 0;
        try {
            g->DebuterDonneesAnnexes(b, poignee);
            ADD_FAILURE() << b.toHex().toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), SDonneesFormatInconnu);
        }
    }
    // Without a base in simulation, nothing goes out.
    QByteArray sortie("x");
    // The output starts as "x", so finding it empty proves that the call cleared it.
    g->LireDonneesAnnexes(sortie);
    EXPECT_TRUE(sortie.isEmpty());
    g->TerminerDonneesAnnexes(12345, true); // unknown handle: nothing
}

TEST(GestionDonneesAnnexesBaseXi, CallsRunInATransactionOfTheCalleesBase)
{
    RegisterNetBaseTypes();
    IPtr<IGestionNetBaseUtilisateurs> gestion(New<TGestionBaseUtilisateurs>(
        New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2), QString(), nullptr));
    // Comes before GetBaseXi, whose tables the rest of the test uses.
    gestion->Instancier();
    TXiUtilisateur* u = gestion->GetBaseXi()->Utilisateurs();
    // The plain pointer is kept because FBaseXi is set on the class; the calls go through the
    // interface. The base is set before the first transaction begins.
    auto* annexes = New<TGestionDonneesAnnexesBaseXi>();
    IPtr<IGestionDonneesAnnexes> g(annexes);
    annexes->FBaseXi = gestion->GetBaseXi();
    struct Cas {
        QByteArray annexe;
        bool succes;
        bool garde;
    } cas[] = {
        {QByteArray(), true, true},
        {QByteArray(), false, false},
        {QByteArrayLiteral("SIMULATION"), true, false},
    };
    // Each row creates its own user, 100 to 102, so one kept by an earlier row can't pass for the
    // next one's.
    Cardinal ident = 100;
    for (const Cas& c : cas) {
        int64_t poignee = 0;
        g->DebuterDonneesAnnexes(c.annexe, poignee);
        TypeUtilisateur a;
        u->InitialiserEnregistrement(a);
        a.Nom = QStringLiteral("N%1").arg(ident);
        u->CreerAvecIdent(a, ident);
        g->TerminerDonneesAnnexes(poignee, c.succes);
        // Looked up once the transaction has ended; a number of 0 means that no user has this
        // identifier.
        EXPECT_EQ(u->NumeroParIdent(ident) != 0, c.garde) << c.annexe.constData() << c.succes;
        ++ident;
    }
}

} // namespace
} // namespace sorv
