// The relay's services are invocable services like any other: described from
// their declaration, called through a proxy, their records carried by field.
#include "core/services/ServicesRelaisIntf.h"
#include "core/object/BinaryFormatter.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

namespace relais {
using namespace sorv;

// The object behind the proxies. One instance implements four services and keeps what it receives
// in public fields, so the tests can compare the state of the target with what a proxy reported.
// VersionVue is overwritten by each call, while Etats keeps the whole sequence.
class TServicesFictifs : public TObjetInterfacable,
                         public virtual IPersonnalisationRelais,
                         public virtual IInformationsConnexion,
                         public virtual IGestionUtilisateurConnecte,
                         public virtual IAdministrationGestionPublication {
    SORV_CLASSE(TServicesFictifs, TObjetInterfacable)
    SORV_INTERFACES(IPersonnalisationRelais, IInformationsConnexion, IGestionUtilisateurConnecte,
                    IAdministrationGestionPublication)
    TServicesFictifs() : TObjetInterfacable(false) {}

    void SetEtat(uint8_t AEtat) override { Etats.push_back(AEtat); }
    // AEnCours is read and then written, so a proxy has to carry it both into the call and back
    // out. The result depends on the received record: major version 2 gives true, 1 gives false.
    bool VerifierVersionServeur(const TypeVersion& AVersion, bool& AEnCours) override
    {
        VersionVue = AVersion;
        AEnCours = !AEnCours;
        return AVersion.VersionMajeure() >= 2;
    }
    void VerifierReconnexionAutomatique() override { ++Reconnexions; }

    bool SessionOuverte() override { return Session; }
    void OuvrirSession(bool AOuvrir) override { Session = AOuvrir; }
    bool GetActiverServeurApresConnexion() override { return Activer; }
    void SetActiverServeurApresConnexion(bool AActiver) override { Activer = AActiver; }

    TypeContexteUtilisateur LireContexte() override { return Contexte; }
    void DefinirContexte(const TypeContexteUtilisateur& AContexte) override { Contexte = AContexte; }

    // Returns true because a result lost on the way would more likely read as false or zero.
    bool GetArreteParAdministrateur() override { return true; }

    std::vector<uint8_t> Etats;
    TypeVersion VersionVue;
    int Reconnexions = 0;
    bool Session = false;
    bool Activer = false;
    TypeContexteUtilisateur Contexte;
};
SORV_DEFINIR_CLASSE(TServicesFictifs, TObjetInterfacable, nullptr, nullptr)

// Hands every call to the target by replaying its frame.
class TRejeu : public TConcentrateurDInterface {
public:
    // A plain pointer to the target: no reference is taken here, so the target must outlive this
    // object. It has to be set before a service method is called.
    IInterface* FCible = nullptr;
    // Indices 0 to 2 stay with the base class, since they must act on the proxy itself. Service
    // methods start at 3, the same base that the description test uses in its 3 + i.
    void Invoquer(int32_t AMethode, TTrameAppel& ATrame) override
    {
        if (AMethode < 3)
            return TConcentrateurDInterface::Invoquer(AMethode, ATrame);
        // The call runs first, then the status Rejouer returns is written to cell 0, replacing
        // whatever that cell held in the frame.
        ATrame.EcrireCellule(0, uint32_t(Rejouer(FCible, AMethode, ATrame)));
    }
};

// A proxy of I whose calls reach `cible`.
template <class I>
struct Mandataire {
    // Declared before service, so it is destroyed after it: the interface is let go while the
    // object that answers its calls still exists.
    Possede<TRejeu> rejeu{New<TRejeu>()};
    IPtr<I> service;
    // The order matters. The target is set first, the proxy is built from the description of I,
    // and then the typed interface is queried from the generic one.
    explicit Mandataire(I* cible)
    {
        rejeu->FCible = cible;
        rejeu->Construire(InfoService<I>().get());
        IPtr<IInterface> i;
        rejeu->GetInterface(i);
        service = Query<I>(i);
    }
};

} // namespace relais

using namespace sorv;
using namespace relais;

TEST(ServicesRelais, DescriptionsFollowTheDeclarations)
{
    // Names are listed in declaration order, because the loop below turns their position into a
    // method index.
    const struct {
        IPtr<IInfoServiceInvocable> info;
        TGUID guid;
        QStringList methodes;
    } cas[] = {
        {InfoService<IPersonnalisationRelais>(), IPersonnalisationRelais::IID,
         {"SetEtat", "VerifierVersionServeur", "VerifierReconnexionAutomatique"}},
        {InfoService<IInformationsConnexion>(), IInformationsConnexion::IID,
         {"SessionOuverte", "OuvrirSession", "GetActiverServeurApresConnexion", "SetActiverServeurApresConnexion"}},
        {InfoService<IGestionUtilisateurConnecte>(), IGestionUtilisateurConnecte::IID,
         {"LireContexte", "DefinirContexte"}},
        {InfoService<IAdministrationGestionPublication>(), IAdministrationGestionPublication::IID,
         {"GetArreteParAdministrateur"}},
    };
    for (const auto& c : cas) {
        ASSERT_TRUE(c.info);
        TGUID g;
        c.info->GetGuidService(g);
        EXPECT_EQ(g, c.guid);
        for (int i = 0; i < c.methodes.size(); ++i) {
            // For IInformationsConnexion, "OuvrirSession" is at i = 1 and so must be found at
            // index 4.
            TInfoMethodeServiceInvocable* m = c.info->GetInfoMethodeDIndice(3 + i);
            // Stops the test here, as the next line reads through the pointer.
            ASSERT_NE(m, nullptr) << c.methodes[i].toStdString();
            EXPECT_EQ(m->FNom, c.methodes[i]);
        }
    }
    // The context record is described by its seven fields.
    TInfoMethodeServiceInvocable* definir =
        InfoService<IGestionUtilisateurConnecte>()->GetInfoMethodeDeNom(QStringLiteral("DefinirContexte"));
    ASSERT_NE(definir, nullptr);
    // A field of a record parameter is found by a dotted path. Its described offset must equal the
    // one the compiler uses, or values would be read from the wrong place in the record.
    EXPECT_EQ(definir->GetInfoParametre(QStringLiteral("AContexte.IdentEtendu"))->FOffset,
              int32_t(offsetof(TypeContexteUtilisateur, IdentEtendu)));
}

TEST(ServicesRelais, CallsThroughAProxyReachTheService)
{
    // Held outside the inner block so that it outlives the proxies, which point to it without a
    // reference of their own.
    Possede<TServicesFictifs> cible(New<TServicesFictifs>());
    {
        Mandataire<IPersonnalisationRelais> p(cible.get());
        ASSERT_TRUE(p.service);
        p.service->SetEtat(9);
        bool enCours = false;
        // 2 >= 2 gives true, and the flag goes from false to true. The second call sends major
        // version 1, gives false and flips the flag back.
        EXPECT_TRUE(p.service->VerifierVersionServeur(TypeVersion::Create({2, 1, 0}, QStringLiteral("Sorv")), enCours));
        EXPECT_TRUE(enCours);
        EXPECT_FALSE(p.service->VerifierVersionServeur(TypeVersion::Create({1}), enCours));
        EXPECT_FALSE(enCours);
        p.service->VerifierReconnexionAutomatique();
        // Read straight from the target, so a proxy that answered by itself without forwarding
        // would be caught.
        EXPECT_EQ(cible->Etats, std::vector<uint8_t>{9});
        EXPECT_EQ(cible->VersionVue, TypeVersion::Create({1}));
        EXPECT_EQ(cible->Reconnexions, 1);

        Mandataire<IInformationsConnexion> i(cible.get());
        i.service->OuvrirSession(true);
        i.service->SetActiverServeurApresConnexion(true);
        EXPECT_TRUE(i.service->SessionOuverte());
        EXPECT_TRUE(i.service->GetActiverServeurApresConnexion());

        Mandataire<IGestionUtilisateurConnecte> u(cible.get());
        TypeContexteUtilisateur c;
        // The values differ from one another, so two swapped fields would show up when the record
        // is read back.
        c.IdentConnexion = 1;
        c.IdentConnexionAnnexe = 3;
        c.Statut = 0;
        c.GenreUtilisateur = 2;
        c.IdentEtendu = 7;
        u.service->DefinirContexte(c);
        const TypeContexteUtilisateur lu = u.service->LireContexte();
        EXPECT_EQ(lu.IdentConnexion, 1u);
        EXPECT_EQ(lu.IdentConnexionAnnexe, 3u);
        EXPECT_EQ(lu.Statut, 0);
        EXPECT_EQ(lu.GenreUtilisateur, 2);
        EXPECT_EQ(lu.IdentEtendu, 7u);

        Mandataire<IAdministrationGestionPublication> a(cible.get());
        EXPECT_TRUE(a.service->GetArreteParAdministrateur());
    }
    // The proxies are gone by now, so each reference taken on the target during the calls must
    // have been given back. The test's own Possede does not count as one.
    EXPECT_EQ(cible->RefCount(), 0);
}

// A version record in memory goes field by field: its numbers as a dynamic
// array of bytes, then its name.
TEST(ServicesRelais, VersionRecordByItsFields)
{
    TInfoMethodeServiceInvocable* m =
        InfoService<IPersonnalisationRelais>()->GetInfoMethodeDeNom(QStringLiteral("VerifierVersionServeur"));
    ASSERT_NE(m, nullptr);
    TInfoParametreServiceInvocable* p = m->GetInfoParametre(QStringLiteral("AVersion"));
    ASSERT_NE(p, nullptr);
    // Each container made here must go back to DetruireConteneurEx, once its value is no longer
    // read.
    TConteneurParametre* c = p->CreerConteneurEx();
    const TypeVersion v = TypeVersion::Create({3, 0, 12}, QStringLiteral("Sorv"));
    p->CopierMemoireEx(&v, c->FAdresseValeur, true);
    // The test keeps a raw pointer to look at the bytes but never deletes the stream, which is
    // handed to the formatter with true. It is read while f is still alive.
    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    p->ConteneurVersFormateurEx(c, f.get(), false);
    // The count 3 takes four bytes, low byte first, followed by one byte for each number: 3, 0 and
    // 12, which is 0C.
    const QByteArray attendu = Hex("03000000 03 00 0C") // numbers: count, bytes
                               + Chaine("Sorv");        // name
    EXPECT_EQ(flux->Data().toHex(), attendu.toHex());

    TConteneurParametre* lu = p->CreerConteneurEx();
    // Reads the expected bytes rather than those just written, so reading is checked independently
    // of writing.
    Possede<TBinaryFormatter> r(New<TBinaryFormatter>(new TMemoryStream(attendu), true));
    p->FormateurVersConteneurEx(lu, r.get(), false);
    // Points into the container, so the comparisons must come before it is destroyed.
    const auto* relue = static_cast<const TypeVersion*>(lu->FAdresseValeur);
    EXPECT_EQ(relue->Numeros, (QList<uint8_t>{3, 0, 12}));
    EXPECT_EQ(relue->NomApplication, QStringLiteral("Sorv"));
    p->DetruireConteneurEx(c, true);
    p->DetruireConteneurEx(lu, true);
}
