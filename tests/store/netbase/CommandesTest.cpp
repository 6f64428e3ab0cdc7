// Modification commands: "MA", "MP" and "NO" written against hand-written
// bytes, read back and replayed in loading and in live mode; a command stream
// that fails part-way.
#include "tests/store/netbase/NetBaseTestCommun.h"

#include "core/services/InvocationNotificationIntf.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// An item that keeps the last command applied to it.
class TDonneeEnregistreuse : public TCustomNetDonnee {
public:
    using TCustomNetDonnee::TCustomNetDonnee;
    // A null result means that there is nothing to report.
    void LireEntete(IFormatter*, IPtr<IResultat>& r) override { r = nullptr; }
    void LireDonnees(IFormatter*, IPtr<IResultat>& r) override { r = nullptr; }
    void EcrireEntete(IFormatter*, IPtr<IResultat>& r) override { r = nullptr; }
    void EcrireDonnees(IFormatter*, IPtr<IResultat>& r) override { r = nullptr; }
    void AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) override
    {
        AResultat = nullptr;
        // A command of another class fails the test here; the assertion leaves only this method,
        // which is possible because it returns void.
        auto* c = dynamic_cast<TCommandeModificationParametreBase*>(ACommande);
        ASSERT_NE(c, nullptr);
        FBloc = c->FNomParametresBase;
        FValeur = c->FValeur;
        uint32_t seuil = 0;
        // The parameter set may be absent, so it is tested before the lookup. FSeuilLu tells a
        // missing "Seuil" from one whose value is 0.
        FSeuilLu = c->FParametres && c->FParametres->TryGetCardinal(QStringLiteral("Seuil"), seuil);
        FSeuil = seuil;
    }
    QString FBloc;
    int32_t FValeur = 0;
    bool FSeuilLu = false;
    uint32_t FSeuil = 0;
};

// Invocation service that keeps the arguments of its last call, so that a test can compare them
// with what the command carried.
class TInvocationNotificationTest : public TObjetInterfacable, public virtual IInvocationNotification {
    SORV_CLASSE(TInvocationNotificationTest, TObjetInterfacable)
    SORV_INTERFACES(IInvocationNotification)
    TInvocationNotificationTest() : TObjetInterfacable(true) {}
    void InvoquerNotification(TGestionnaireInvocateursMultiples* AGestionnaire, const TGUID& AService, int32_t AMethode,
                              const QByteArray& AParametres, IContexteSerialisation*, QByteArray&) override
    {
        // The arguments are stored before the throw below, so they can be read even when the call
        // fails.
        FGestionnaire = AGestionnaire;
        FService = AService;
        FMethode = AMethode;
        FParametres = AParametres;
        if (AMethode == 99)
            throw Exception(QStringLiteral("Méthode 99 inconnue"));
    }
    TGestionnaireInvocateursMultiples* FGestionnaire = nullptr;
    TGUID FService;
    // Starts at -1 so that a service never called is not mistaken for one called with method 0.
    int32_t FMethode = -1;
    QByteArray FParametres;
};

SORV_DEFINIR_CLASSE(TInvocationNotificationTest, TObjetInterfacable, nullptr, nullptr)

QStringList Messages(const IPtr<IResultat>& r)
{
    // A null result gives an empty list, so a test that expects a message fails on its comparison
    // and not on a null pointer.
    QStringList m;
    if (r)
        for (const IPtr<IResultat>& x : r->GetTousLesResultats())
            m << x->GetMessage();
    return m;
}

// Shared environment with shortcuts to the article item, its table and the command reader. The
// helpers turn commands into bytes and replay those bytes on the same base, so a test changes the
// table between the two steps to make the replay visible.
struct Commandes : ::testing::Test {
    TEnvironnementNet env;
    TNetXiTest* item() { return env.base->Articles(); }
    TTableArticles* table() { return env.baseXi->Articles(); }
    TLectureEcritureCommandesModifications* lecteur() { return env.base->LectureEcritureCommandes(); }

    QByteArray Serialiser(TCommandeModification* c)
    {
        // Takes ownership of the command, which is gone on return: callers keep only the bytes.
        Possede<TCommandeModification> garde(c);
        TypeCommandeSerialisee s;
        lecteur()->SerialiserCommande(c, s);
        return s.Flux;
    }
    // The article is captured when this is called, so later changes to the table do not alter the
    // bytes. ANumero is the record number, whereas the stream identifies the article by its ident.
    QByteArray Article(TypeNetCommande AOperation, Cardinal ANumero)
    {
        return Serialiser(New<TCommandeModificationArticle>(item(), AOperation, ANumero));
    }
    // Returns null when every command was applied without a report; damage to the stream itself
    // comes out as an exception.
    IPtr<IResultat> Lire(const QByteArray& AOctets)
    {
        IPtr<IResultat> r;
        lecteur()->LireCommandes(AOctets, r);
        return r;
    }
    // Looks the article up by ident, because a replay that creates it again may give it another
    // record number. The ident must exist in the table.
    QString Nom(Cardinal AIdent)
    {
        TArticleNet a;
        table()->Lire(table()->NumeroParIdent(AIdent), a);
        return QStringLiteral("%1:%2").arg(a.Nom).arg(a.Age);
    }
};

TEST_F(Commandes, ArticleCommandBytes)
{
    const Cardinal n = env.Creer("Ana", 30, 1);
    auto* c = New<TCommandeModificationArticle>(item(), TypeNetCommande::M, n);
    c->FActions = {TypeActionCommandeSerialisee::ACS_EcritureDansFichier};
    // The command is held here and not passed to the helper, because the actions in s are checked
    // as well as the bytes.
    Possede<TCommandeModification> garde(c);
    TypeCommandeSerialisee s;
    lecteur()->SerialiserCommande(c, s);
    // The section size counts what follows it: 6 for the alias, 12 for the target, 4 for the
    // operation, 4 for the stream length and 24 for the article make 50. The signature and the
    // size field are left out.
    EXPECT_EQ(s.Flux, Hex("03000000 434D44"                   // "CMD"
                          "32000000"                          // section size 50
                          "02000000 4D41"                     // alias "MA"
                          "08000000 41727469636C6573"         // target "Articles"
                          "01000000"                          // modification
                          "18000000"                          // article stream, 24 bytes:
                          "00"                                //   Boolean False
                          "01000000"                          //   ident 1
                          "20000000"                          //   stored record size
                          "01000000 1E000000 03000000 416E61" //   Ident 1, Age 30, Nom "Ana"
                          ));
    // The actions travel beside the bytes: no field of the stream above holds them.
    EXPECT_TRUE(s.Actions.Contient(TypeActionCommandeSerialisee::ACS_EcritureDansFichier));
    EXPECT_FALSE(s.Actions.Contient(TypeActionCommandeSerialisee::ACS_DiffusionClient));
}

TEST_F(Commandes, LiveReplayPublishesAndRaisesTheCounter)
{
    env.Creer("Ana", 30, 40);
    const QByteArray creation = Article(TypeNetCommande::C, table()->NumeroParIdent(40));
    // The table is emptied and its counter set below 40, so the replay has to create the article
    // again and raise the counter from 12 to 40 itself.
    table()->Vider();
    table()->SetDernierIdent(12);
    // Drops the events of the setup above, so that the journal holds those of the replay alone.
    JournalNet().clear();

    EXPECT_EQ(Lire(creation), nullptr);
    const Cardinal n = table()->NumeroParIdent(40);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(table()->DernierIdent(), 40u);
    // The distant events enclose the local ones, and only the local "apres" carries the number
    // given to the new record.
    EXPECT_EQ(JournalNet(), QStringList({"avant distante C 0", "avant C 0", QStringLiteral("apres C %1").arg(n),
                                         "apres distante C 0"}));
    EXPECT_FALSE(env.base->SessionDeTravail()->EstOuverte()) << "a replay is not unsaved work";
    EXPECT_TRUE(JournalNet().filter("enregistrer").isEmpty()) << "a replay is not recorded again";
}

TEST_F(Commandes, LoadingReplayOnlyTellsTheReadArticle)
{
    const Cardinal n = env.Creer("Ana", 30, 3);
    TArticleNet a = env.Article("Ana", 31, 3);
    table()->Modifier(n, a);
    const QByteArray modification = Article(TypeNetCommande::M, n);
    // The command already holds age 31. Putting 30 back in the table makes the effect of the
    // replay visible.
    a.Age = 30;
    table()->Modifier(n, a);
    JournalNet().clear();

    env.base->Inclure(EtatNetBase::Lecture);
    // Cleared again after entering the loading state, so the comparison below covers the replay
    // alone.
    JournalNet().clear();
    EXPECT_EQ(Lire(modification), nullptr);
    EXPECT_EQ(Nom(3), "Ana:31");
    // Loading publishes one event where a live replay of a creation publishes four.
    EXPECT_EQ(JournalNet(), QStringList({QStringLiteral("apres lecture %1").arg(n)}));
}

TEST_F(Commandes, ReplayFailuresAreReportedAndTheStreamGoesOn)
{
    env.Creer("Ana", 30, 1);
    const Cardinal bo = env.Creer("Bo", 7, 2);
    const QByteArray doublon = Article(TypeNetCommande::C, table()->NumeroParIdent(1)); // "Ana" exists
    const QByteArray suppression = Article(TypeNetCommande::S, bo);
    TArticleNet fantome = env.Article("Fantome", 1, 77);
    // The article is created only to obtain a modification of ident 77, then deleted so that the
    // replay finds no target.
    const Cardinal nf = table()->Creer(fantome);
    const QByteArray modificationFantome = Article(TypeNetCommande::M, nf);
    table()->Supprimer(nf);

    // The two failing commands come first, so the deletion of "Bo" proves that a reported failure
    // does not stop the ones behind it.
    const IPtr<IResultat> r = Lire(doublon + modificationFantome + suppression);
    const QStringList m = Messages(r);
    EXPECT_TRUE(m.contains("Impossible de créer un article (Articles) - Erreur = 2")) << m.join('|').toStdString();
    EXPECT_TRUE(m.contains("Article inexistant Articles (TNetXiTest) - IDENT = 77")) << m.join('|').toStdString();
    EXPECT_EQ(table()->NumeroParIdent(2), 0u) << "the last command still ran";
    EXPECT_EQ(table()->GetNombreArticles(), 1);
}

TEST_F(Commandes, DamagedStreamsRaiseAfterEmptyingTheReader)
{
    env.Creer("Ana", 30, 1);
    const QByteArray bonne = Article(TypeNetCommande::M, 1);
    struct Cas {
        const char* nom;
        QByteArray octets;
    };
    QByteArray inconnu = bonne;
    // The new name has the same 8 letters as the old one, so every length in the section stays
    // right and only the target lookup can fail.
    inconnu.replace(QByteArray("Articles"), QByteArray("Inconnus"));
    QByteArray operation = bonne;
    // Skips the signature (7), the section size (4), the alias (6) and the target (12) to reach
    // offset 29, where 1 becomes 7.
    operation[int(7 + 4 + 6 + 12)] = 7; // the operation's low byte
    QByteArray aliasInconnu = bonne;
    aliasInconnu.replace(QByteArray("MA"), QByteArray("ZZ"));
    const Cas cas[] = {
        {"unknown target", inconnu},
        {"operation out of range", operation},
        {"unknown alias", aliasInconnu},
        {"section longer than the bytes", bonne.left(bonne.size() - 3)},
        {"size beyond everything", Hex("03000000 434D44 FFFFFF7F 02000000 4D41")},
    };
    // One reader serves every case, and the good stream replayed after each failure would expose
    // bytes left over from the damaged one.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_ANY_THROW(Lire(c.octets));
        EXPECT_EQ(Lire(bonne), nullptr) << "the reader is usable again";
    }
    // Bytes that are not a section end the stream quietly.
    EXPECT_EQ(Lire(Hex("02000000 4E4F")), nullptr);
}

TEST_F(Commandes, BaseParameterCommand)
{
    auto* donnee = New<TDonneeEnregistreuse>(env.base, QStringLiteral("PARAMBASE"));
    // The item is registered under its name because the stream carries "PARAMBASE" and no pointer:
    // reading finds the target through that name.
    env.base->AjouterNetDonnee(donnee);
    auto* c = New<TCommandeModificationParametreBase>();
    c->SetCible(donnee);
    c->FNomParametresBase = QStringLiteral("Bloc");
    c->FValeur = 9;
    c->FParametres = std::make_unique<TDictionnaireParametres>();
    auto* p = New<TParametreCardinal>(QStringLiteral("Seuil"), true);
    p->SetValeur(5);
    c->FParametres->AddOrSetValue(QStringLiteral("Seuil"), p);
    // The command is destroyed here, so what the item records below can only come from the bytes.
    const QByteArray octets = Serialiser(c);
    EXPECT_TRUE(octets.startsWith(Hex("03000000 434D44")));
    // Starts after the signature and the section size, 7 + 4 bytes. The lengths add up to 44 and
    // stop after the parameter's name; its value is covered by the read-back below.
    EXPECT_EQ(octets.mid(11, 6 + 13 + 8 + 4 + 4 + 9),
              Hex("02000000 4D50"                  // alias "MP"
                  "09000000 504152414D42415345"    // target "PARAMBASE"
                  "04000000 426C6F63"              // block "Bloc"
                  "09000000"                       // value
                  "01000000"                       // one parameter
                  "05000000 536575696C"));         // its name "Seuil"

    EXPECT_EQ(Lire(octets), nullptr);
    EXPECT_EQ(donnee->FBloc, "Bloc");
    EXPECT_EQ(donnee->FValeur, 9);
    EXPECT_TRUE(donnee->FSeuilLu);
    EXPECT_EQ(donnee->FSeuil, 5u);

    // A count of parameters the bytes cannot hold is refused before reading them.
    QByteArray faux = octets;
    // The pattern includes the name, so that the parameter count is replaced and not another field
    // equal to 1. Low byte first, FFFFFF00 is 16777215 parameters.
    faux.replace(Hex("01000000 05000000 536575696C"), Hex("FFFFFF00 05000000 536575696C"));
    EXPECT_THROW(Lire(faux), EExceptionLectureFichier);
}

TEST_F(Commandes, NotificationCommand)
{
    auto* c = New<TCommandeNotification>();
    c->SetCible(env.base->GetNetDonneeParNom(QStringLiteral("NOTIFICATIONS")));
    c->FGuidInterface = TGUID::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    c->FNumeroMethode = 5;
    c->FParametres = Hex("010203");
    const QByteArray octets = Serialiser(c);
    // The first three fields of the GUID are written low byte first, so 00112233 becomes 33221100,
    // and the last eight bytes keep their order. The size is 6 + 17 + 16 + 4 + 7 = 50.
    EXPECT_EQ(octets, Hex("03000000 434D44"
                          "32000000"                                  // section size 50
                          "02000000 4E4F"                             // alias "NO"
                          "0D000000 4E4F54494649434154494F4E53"       // "NOTIFICATIONS"
                          "33221100 5544 7766 8899AABBCCDDEEFF"        // interface GUID
                          "05000000"                                  // method
                          "03000000 010203"));                        // parameter bytes

    // Without the remote-invocation service the notification is reported, not lost.
    EXPECT_TRUE(Messages(Lire(octets)).join('|').contains("aucun service d'invocation"));

    auto* service = New<TInvocationNotificationTest>();
    IPtr<IInvocationNotification> garde(service);
    // Registered only now, because the check above needs the service to be absent.
    TSingletonDictionnaireExtensions::AjouterExtension(IInvocationNotification::IID,
                                                       static_cast<IInvocationNotification*>(service));
    EXPECT_EQ(Lire(octets), nullptr);
    EXPECT_EQ(service->FGestionnaire, &env.baseXi->GestionnaireInvocateursCS());
    EXPECT_EQ(service->FService, TGUID::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(service->FMethode, 5);
    EXPECT_EQ(service->FParametres, Hex("010203"));

    QByteArray methode99 = octets;
    // 63 in hexadecimal is method 99, for which the service throws. The exception becomes a
    // message of the result and does not leave the reader.
    methode99.replace(Hex("05000000 03000000"), Hex("63000000 03000000"));
    EXPECT_TRUE(Messages(Lire(methode99)).contains("Méthode 99 inconnue"));

    QByteArray tropLong = octets;
    // A length larger than the remaining bytes is damage to the stream, so it raises where a
    // failing service is only reported.
    tropLong.replace(Hex("03000000 010203"), Hex("FFFFFF7F 010203"));
    EXPECT_THROW(Lire(tropLong), EExceptionNet);
    // The dictionary is static, so without this removal the service would stay registered for the
    // tests that follow.
    TSingletonDictionnaireExtensions::SupprimerExtension(IInvocationNotification::IID);
}

TEST_F(Commandes, AliasesMapToTheirClasses)
{
    for (const char* alias : {"MA", "MP", "NO"}) {
        IPtr<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfoParNom(QString::fromLatin1(alias));
        ASSERT_TRUE(m) << alias;
        // Goes from the alias to its class, then back from the class to the alias, so a mapping
        // that works in one direction only is caught.
        IPtr<IMetaInfoClasse> c = Query<IMetaInfoClasse>(MetaInfoClasseDepuisAlias(m.get()));
        ASSERT_TRUE(c) << alias;
        EXPECT_TRUE(c->GetClasse()->HeriteDe(TCommandeModification::Classe()));
        EXPECT_EQ(MetaInfoAliasCommande(c.get())->GetNom(), QString::fromLatin1(alias));
    }
    EXPECT_EQ(TSingletonMetaInfo::GetGuidMetaInfo(TSingletonMetaInfo::GetMetaInfoParNom("MA").get()),
              TGUID::Parse("{51FE3DCF-49BA-482C-843B-55AB0950D83A}"));
}

// A command section opens with the string "CMD"; anything else there, a cut
// string included, is no section and leaves the stream where it was.
TEST(SectionCommandes, TheSignatureIsReadOrTheStreamIsPutBack)
{
    const auto chaine = [](const char* ATexte) {
        Possede<TBinaryFormatter> b(New<TBinaryFormatter>());
        b->WriteString(QString::fromLatin1(ATexte));
        return static_cast<TMemoryStream*>(b->GetFlux())->Data();
    };
    const QByteArray cmd = chaine("CMD");
    // The signature takes 7 bytes, 4 of length and 3 of text. The cut cases stop inside the length
    // (2 bytes) and inside the text (6 bytes), two different places where reading can run short.
    struct {
        const char* nom;
        QByteArray octets;
        bool section;
    } const cas[] = {
        {"signature", cmd + "suite", true},
        {"autre section", chaine("DATA"), false},
        {"longueur coupée", cmd.left(2), false},
        {"texte coupé", cmd.chopped(1), false},
        {"vide", QByteArray(), false},
    };
    for (const auto& c : cas) {
        Possede<TBinaryFormatter> binaire(New<TBinaryFormatter>(new TMemoryStream(c.octets), true));
        // Declared after the binary formatter it works on, so it is destroyed first.
        Possede<TNetFormatterTest> f(New<TNetFormatterTest>(static_cast<IBinaryFormatter*>(binaire.get())));
        EXPECT_EQ(f->CommandeDisponible(), c.section) << c.nom;
        // A recognised signature is consumed, which leaves the position at 7; otherwise it returns
        // to 0 so that another reader can try the same bytes.
        EXPECT_EQ(binaire->GetFlux()->GetPosition(), c.section ? cmd.size() : 0) << c.nom;
    }
}

} // namespace
} // namespace sorv
