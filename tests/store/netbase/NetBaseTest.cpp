// The engine: state set, versions and items, reading a base from a file
// object and from a stream, initialisation, and what it tells its
// personalisation and subscribers.
#include "tests/store/netbase/NetBaseTestCommun.h"

#include "core/services/EtatClavierIntf.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Each test gets its own TEnvironnementNet. Its constructor clears the journal, which the whole
// process shares, so building a second environment inside a test also wipes whatever was noted for
// the first.
struct MoteurNet : ::testing::Test {
    TEnvironnementNet env;
    TNetBaseTest* base() { return env.base; }
    // This is the store's table, which holds the records. base()->Articles() is the engine's item
    // for that table, and SetVersions can replace that item while the table stays the same.
    TTableArticles* table() { return env.baseXi->Articles(); }
};

TEST_F(MoteurNet, StateChangesAreToldToTheTableItems)
{
    // The fixture empties the journal before it makes the base, so notes taken while the base was
    // being built could still be in it.
    JournalNet().clear();
    base()->Inclure(5);
    base()->Inclure(5); // no change, nothing told
    base()->Exclure(5);
    base()->Exclure(5);
    // The number in brackets is the state as the item reads it during the call. Zero on inclusion
    // means the item is told before the state is set, and zero on exclusion means it is told after
    // the state is cleared.
    EXPECT_EQ(JournalNet(), QStringList({"Articles inclus 5 (avant: 0)", "Autres inclus 5 (avant: 0)",
                                         "Articles exclu 5 (apres: 0)", "Autres exclu 5 (apres: 0)"}));
    EXPECT_EQ(base()->GetEtats(), 0u);

    // 8 switches partial sending of the file object.
    JournalNet().clear();
    base()->Inclure(EtatNetBase::EnvoiPartiel);
    base()->Exclure(EtatNetBase::EnvoiPartiel);
    // The filter keeps only the file object's lines, since the table items note the change of
    // state 8 as well.
    EXPECT_EQ(JournalNet().filter("fichier"), QStringList({"fichier envoi partiel", "fichier fin envoi partiel"}));
}

TEST_F(MoteurNet, InformationAndControlInterfaces)
{
    struct Cas {
        uint32_t etats;
        bool sansCreation;
    };
    // State 11 alone gives true. Adding 12 turns the answer back to false, and 12 by itself leaves
    // it false. Each case needs its own base because the states are given at construction.
    for (const Cas& c : {Cas{0, false}, Cas{Etats({11}), true}, Cas{Etats({11, 12}), false}, Cas{Etats({12}), false}}) {
        TEnvironnementNet e(c.etats);
        EXPECT_EQ(static_cast<IInfosNetBase*>(e.base)->ArticlesInitiauxSansCreation(), c.sansCreation) << c.etats;
    }

    base()->SetIdentifiantBase(QStringLiteral("{ID}"));
    EXPECT_EQ(base()->GetIdentifiantBase(), "{ID}");
    base()->Inclure(EtatNetBase::SansIdentifiant);
    // While this state is set the getter answers an empty string, even though an identifier was
    // given just before.
    EXPECT_EQ(base()->GetIdentifiantBase(), "");

    struct TModeServeur : TObjetInterfacable, IModeServeurNetBase {
        TModeServeur() : TObjetInterfacable(true) {}
        bool GetInterfaceEx(const TGUID& iid, void** obj) override
        {
            // A found interface is handed out with a reference counted for the caller, as in COM's
            // QueryInterface. Identifiers that do not match go on to the parent class.
            if (ChercherInterfaces<IModeServeurNetBase>(this, iid, obj)) {
                _AddRef();
                return true;
            }
            return TObjetInterfacable::GetInterfaceEx(iid, obj);
        }
        void ModeServeurActive(TNetBase*) override { ++FAppels; }
        int FAppels = 0;
    };
    auto* m = New<TModeServeur>();
    // This reference keeps the object alive to the end of the test, so FAppels can still be read
    // through the raw pointer.
    IPtr<IModeServeurNetBase> garde(m);
    base()->SetModeServeurIntf(m);
    // The control interface is reached by a query on another interface of the same base, which
    // checks that the two are linked.
    IPtr<IControleBase> controle = Query<IControleBase>(static_cast<IInfosNetBase*>(base()));
    ASSERT_TRUE(controle);
    controle->SetModeServeur(true);
    controle->SetModeServeur(true);
    // The second call brings no change of mode, so the object is told once and not twice.
    EXPECT_EQ(m->FAppels, 1);
    EXPECT_TRUE(controle->GetModeServeur());
    EXPECT_FALSE(controle->GetControleActif());

    IPtr<IBaseDeDonnees> bd = Query<IBaseDeDonnees>(controle);
    // The first call answers true and uses the answer up. Flush does not bring it back.
    EXPECT_TRUE(bd->PremierAcces());
    EXPECT_FALSE(bd->PremierAcces());
    bd->Flush();
    EXPECT_FALSE(bd->PremierAcces());
    EXPECT_FALSE(bd->EnTransaction());
    EXPECT_FALSE(bd->EstEnModeSimulation());
}

TEST_F(MoteurNet, ItemsByNameAndNumber)
{
    // The two table items and the notifications item make three. Only the first two count as
    // tables, so table numbers run from 0 to 1 and number 2 gives null instead of an error.
    EXPECT_EQ(base()->NombreNetDonnees(), 3);
    EXPECT_EQ(base()->NombreNetTables(), 2);
    EXPECT_EQ(base()->GetNetTableParNum(0)->Nom(), "Articles");
    EXPECT_EQ(base()->GetNetTableParNum(2), nullptr);
    EXPECT_EQ(base()->GetNetTableParNom("articles"), nullptr) << "table names are case-sensitive";
    EXPECT_NE(base()->GetNetDonneeParNom("NOTIFICATIONS"), nullptr);
    EXPECT_EQ(base()->GetNetTableParNom("NOTIFICATIONS"), nullptr) << "not a table item";
    // The file object was told of the items in the order in which CreerNetDonneesSpecifiques adds
    // them.
    EXPECT_EQ(env.personnalisation->FFichier->FDonnees,
              QStringList({"Articles", "Autres", "NOTIFICATIONS"}));

    // Names are translated for the version the base was read as.
    struct TTraducteur : TObjetInterfacable, INetTranslateurNomNetDonnee {
        TTraducteur() : TObjetInterfacable(true) {}
        bool GetInterfaceEx(const TGUID& iid, void** obj) override
        {
            if (ChercherInterfaces<INetTranslateurNomNetDonnee>(this, iid, obj)) {
                _AddRef();
                return true;
            }
            return TObjetInterfacable::GetInterfaceEx(iid, obj);
        }
        QString TraduireNomNetDonnee(const QString& ANom, const TypeVersion&) override
        {
            // Only the old name is mapped. Any other name must come back unchanged, or the lookup
            // of current names would fail while this translator is set.
            return ANom == QLatin1String("Anciens") ? QStringLiteral("Articles") : ANom;
        }
    };
    IPtr<INetTranslateurNomNetDonnee> t(New<TTraducteur>());
    base()->SetTraducteurNomNetDonnee(t.get());
    // Both lookups go through the translator, so the old name finds the very same item as the
    // current one.
    EXPECT_EQ(base()->GetNetTableParNom("Anciens"), base()->Articles());
    EXPECT_EQ(base()->GetNetDonneeParNom("Anciens"), base()->Articles());
    // The base outlives this test body while t does not, so the translator is taken out first.
    base()->SetTraducteurNomNetDonnee(nullptr);
}

TEST_F(MoteurNet, AnItemOfALaterVersionIsLeftOutAndItsTableStillNumbersIdents)
{
    // The field is read only when the items are made, so it has no effect until the next
    // SetVersions makes them again.
    base()->FVersionAutres = {4, 0};
    // 3.1.0 is below the 4.0 now asked for by "Autres", so that item is not made.
    base()->SetVersions(TypeVersion::Create({3, 1, 0}), true);
    EXPECT_EQ(base()->GetNetTableParNom("Autres"), nullptr);
    IPtr<IPersistanceXi> p;
    // The table still has a persistence object although the engine has no item for it. The _tmp
    // name shows that it is a substitute.
    env.baseXi->Autres()->GetPersistance(p);
    ASSERT_TRUE(p);
    QString nom;
    p->GetNom(nom);
    EXPECT_EQ(nom, "TTableAutres_tmp");

    base()->SetVersions(TypeVersion::Create({4, 0, 0}), true);
    EXPECT_NE(base()->GetNetTableParNom("Autres"), nullptr);
    env.baseXi->Autres()->GetPersistance(p);
    // Once 4.0.0 is reached the item exists again and has taken the substitute's place as the
    // table's persistence. Comparing the pointers proves it is the same object.
    EXPECT_EQ(p.get(), static_cast<IPersistanceXi*>(base()->GetNetTableParNom("Autres")));
}

TEST_F(MoteurNet, SetVersions)
{
    // Kept only to compare addresses while the items stay. The later calls make the items again,
    // so it is not used after them.
    TNetXiTest* avant = base()->Articles();
    // Same three numbers: only the version is copied, the items stay.
    base()->SetVersions(TypeVersion::Create({3, 0, 3, 9}), false);
    EXPECT_EQ(base()->Articles(), avant);
    EXPECT_EQ(base()->GetVersionBase(), TypeVersion::Create({3, 0, 3, 9}));
    // Only the base's version takes the 9. The version read keeps 0 as its fourth number.
    EXPECT_EQ(base()->GetVersionLue(), TypeVersion::Create({3, 0, 3, 0}));

    // An older version: items made again, conversion forced.
    base()->SetIdentifiantBase(QStringLiteral("{ANCIEN}"));
    base()->SetVersions(TypeVersion::Create({3, 0, 1}), true, true);
    EXPECT_TRUE(base()->Contient(EtatNetBase::ConversionForcee));
    EXPECT_EQ(base()->GetIdentifiantBase(), "{ANCIEN}") << "going back keeps the identifier";
    EXPECT_NE(base()->DictionnaireConvertisseurs(), nullptr) << "a read of another version is converted";
    // The item uses the base's own converter dictionary and not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(base()->Articles()->DictionnaireConvertisseurs(), base()->DictionnaireConvertisseurs());

    // A newer major or minor version: a new identifier.
    base()->SetVersions(TypeVersion::Create({3, 1, 0}), true);
    // The forced conversion set by the older version does not stick, as this next change of
    // version clears it.
    EXPECT_FALSE(base()->Contient(EtatNetBase::ConversionForcee));
    EXPECT_NE(base()->GetIdentifiantBase(), "{ANCIEN}");

    // The empty version: no item.
    base()->SetVersions(TypeVersion(), true);
    EXPECT_EQ(base()->NombreNetDonnees(), 0);
    EXPECT_TRUE(base()->GetVersionLue().Numeros.isEmpty());
}

TEST_F(MoteurNet, VersionRefusal)
{
    struct Cas {
        int32_t code;
        TypeVersion version;
        int32_t reponse;
    };
    const Cas cas[] = {
        {1, TypeVersion::Create({3, 0, 4}), -1},   // newer in its first three numbers
        {1, TypeVersion::Create({3, 0, 3, 9}), 0}, // the fourth number does not count
        {1, TypeVersion::Create({2, 9}), 0},
        {-2, TypeVersion::Create({9, 9, 9}), 0},   // only a read version is judged
    };
    for (const Cas& c : cas) {
        IPtr<IResultat> r;
        EXPECT_EQ(base()->AccepterVersionFichier(nullptr, c.code, nullptr, c.version, 0, r), c.reponse)
            << c.version.EnChaine().toStdString();
        // A refusal comes with a result that says why. An accepted version must leave the result
        // null, or the caller would report an error that did not happen.
        if (c.reponse == -1) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->GetMessage(), "Lecture de base ultérieure impossible");
        } else {
            EXPECT_EQ(r, nullptr);
        }
    }
}

TEST_F(MoteurNet, InitialiserMakesAnEmptyLoadedBase)
{
    // This record is there to be removed, so the count of zero below proves that Initialiser
    // empties the table.
    env.Creer("Ana", 1, 1);
    JournalNet().clear();
    env.evenements.clear();
    IPtr<IResultat> r;
    base()->Initialiser(nullptr, true, r);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(table()->GetNombreArticles(), 0);
    EXPECT_TRUE(base()->EstChargee());
    EXPECT_EQ(base()->NumeroFormat(), 7);
    // A GUID in text form with its braces: 32 hexadecimal digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(base()->GetIdentifiantBase().size(), 38);
    EXPECT_EQ(JournalNet().filter("initiaux"),
              QStringList({"initiaux Articles creation", "initiaux Autres creation"}));
    // The order matters to subscribers: the change of loading state comes first, then the two ends
    // of reading.
    EXPECT_EQ(env.evenements,
              QStringList({"ChargementBaseChange", "FinLectureBase", "FinLectureParametresUtilisateurs"}));

    // Not loaded: nothing published, 15 not set.
    TEnvironnementNet autre;
    autre.evenements.clear();
    autre.base->Initialiser(nullptr, false, r);
    EXPECT_FALSE(autre.base->EstChargee());
    EXPECT_TRUE(autre.evenements.isEmpty());

    // Without initial articles (7) none are asked for.
    TEnvironnementNet sans(Etats({EtatNetBase::SansArticlesInitiaux}));
    JournalNet().clear();
    sans.base->Initialiser(nullptr, true, r);
    EXPECT_TRUE(JournalNet().filter("initiaux").isEmpty());
}

TEST_F(MoteurNet, AFailedInitialisationLeavesTheBaseClosed)
{
    IPtr<IResultat> r;
    // A first successful call leaves the base loaded, so the failing one below has something to
    // close.
    base()->Initialiser(nullptr, true, r);
    env.personnalisation->FEchouerApresVider = true;
    env.evenements.clear();
    EXPECT_THROW(base()->Initialiser(nullptr, true, r), Exception);
    EXPECT_FALSE(base()->EstChargee());
    // Subscribers hear of the closing before the loading state changes, and no end of reading is
    // published.
    EXPECT_EQ(env.evenements, QStringList({"AvantFermetureBase", "ChargementBaseChange"}));
    EXPECT_TRUE(base()->NomFichier().isEmpty());
}

TEST_F(MoteurNet, ReadingAFileObjectReplaysItsCommandsInLoadingMode)
{
    env.Creer("Ana", 30, 1);
    env.Creer("Bo", 7, 2);
    // "Autres" is left out, so the image holds a single section, with Bo aged 7 in it.
    QByteArray image = TFichierNetBaseTest::Image(base(), {"Autres"});
    // A command appended after the sections: Bo is 8 now.
    {
        TArticleNet b = env.Article("Bo", 8, 2);
        // The table is changed first because the command is given only the record's number, not
        // the record itself.
        table()->Modifier(table()->NumeroParIdent(2), b);
        // The command takes the record's number in the table, which is why the ident 2 is
        // converted first.
        auto* c = New<TCommandeModificationArticle>(base()->Articles(), TypeNetCommande::M, table()->NumeroParIdent(2));
        Possede<TCommandeModification> garde(c);
        TypeCommandeSerialisee s;
        base()->LectureEcritureCommandes()->SerialiserCommande(c, s);
        image += s.Flux;
    }
    // With the table emptied, the two records counted after the read can only come from the image.
    table()->Vider();
    env.personnalisation->FFichier->Charger(image);
    env.evenements.clear();
    JournalNet().clear();

    IPtr<IResultat> r;
    IPtr<IFournisseurFluxLecture> fournisseur(New<TFournisseurFluxLectureFichiersVerrouilles>());
    base()->Lire(fournisseur.get(), nullptr, r);
    EXPECT_EQ(r, nullptr) << (r ? r->GetMessage().toStdString() : "");
    EXPECT_EQ(table()->GetNombreArticles(), 2);
    TArticleNet b;
    table()->Lire(table()->NumeroParIdent(2), b);
    // The section loads 7 and the command then changes it to 8, so this value proves both that the
    // command was applied and that it came after the section.
    EXPECT_EQ(b.Age, 8);
    EXPECT_TRUE(base()->EstChargee());
    EXPECT_FALSE(base()->Contient(EtatNetBase::Lecture));
    // The replay ran while state 0 was set: no Avant / Apres.
    EXPECT_TRUE(JournalNet().filter(QRegularExpression("^(avant|apres) [CMS]")).isEmpty()) << JournalNet().join('|').toStdString();
    // "Autres" had no section: its initial articles are created.
    EXPECT_EQ(JournalNet().filter("initiaux"), QStringList({"initiaux Articles creation", "initiaux Autres creation"}));
    EXPECT_TRUE(JournalNet().contains("verifier 1c"));
    // Unlike Initialiser and the read from a stream, this path ends on the change of loading
    // state, with no FinLectureBase.
    EXPECT_EQ(env.evenements, QStringList({"AvantLectureDonnees", "FinLectureDonnees", "ChargementBaseChange"}));
    EXPECT_EQ(env.personnalisation->FFichier->GetTaille(), image.size()) << "the file's own stream is back";
}

TEST_F(MoteurNet, LoadingANewerBaseOrADamagedOneAbandonsTheRead)
{
    env.Creer("Ana", 30, 1);
    QByteArray image = TFichierNetBaseTest::Image(base());
    struct Cas {
        const char* nom;
        QByteArray octets;
        const char* message;
    };
    QByteArray canari = image;
    // The four bytes are replaced by four others wherever they occur, so the image keeps its
    // length and only the check fails.
    canari.replace(Hex("41725469"), Hex("00000000"));
    // The first case stops at the signature, before a version is set. The second has a good header
    // and fails inside the "Articles" section.
    const Cas cas[] = {
        {"unknown format", Hex("0000 030003"), "format inconnu"},
        {"damaged table", canari, "Articles - Canary article non vérifié (décalage ?)"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        env.personnalisation->FFichier->Charger(c.octets);
        IPtr<IResultat> r;
        try {
            base()->Lire(nullptr, nullptr, r);
            ADD_FAILURE() << "read";
        } catch (EExceptionAbandonLecture& e) {
            EXPECT_EQ(e.FCause, TypeCauseAbandonLecture::ErreurInconnue);
            QStringList m;
            // The cause may sit below a more general message, so the messages of the whole chain
            // are joined before the search.
            for (const IPtr<IResultat>& x : e.GetResultat()->GetTousLesResultats())
                m << x->GetMessage();
            EXPECT_TRUE(m.join('|').contains(QString::fromUtf8(c.message))) << m.join('|').toStdString();
        }
        // An abandoned read must still leave the reading state, and the base must not pass for
        // loaded.
        EXPECT_FALSE(base()->Contient(EtatNetBase::Lecture));
        EXPECT_FALSE(base()->EstChargee());
    }
}

TEST_F(MoteurNet, ReadingFromAStreamOnlyLooksInitialArticlesUp)
{
    env.Creer("Ana", 30, 1);
    const QByteArray image = TFichierNetBaseTest::Image(base(), {"Autres"});
    // Emptied so that the one record found afterwards can only come from the stream.
    table()->Vider();
    // The base travels as one length-prefixed stream inside another.
    TMemoryStream porteur;
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&porteur));
        TMemoryStream contenu(image);
        f->WriteStream(contenu);
        // This string follows the base's stream and marks the spot where the next read has to
        // start.
        f->WriteString(QStringLiteral("suite"));
    }
    porteur.SetPosition(0);
    Possede<TBinaryFormatter> source(New<TBinaryFormatter>(&porteur));
    env.evenements.clear();
    JournalNet().clear();

    IPtr<IResultat> r;
    base()->LireBaseDepuisStream(source.get(), nullptr, nullptr, r);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(table()->GetNombreArticles(), 1);
    EXPECT_FALSE(base()->Contient(EtatNetBase::LectureFlux));
    // The initial articles are looked up and not created, even for "Autres", which has no section
    // in the image.
    EXPECT_EQ(JournalNet().filter("initiaux"), QStringList({"initiaux Articles recherche", "initiaux Autres recherche"}));
    EXPECT_TRUE(JournalNet().contains("perso sans creation"));
    EXPECT_EQ(env.evenements.last(), "FinLectureBase");
    QString suite;
    source->ReadString(suite);
    EXPECT_EQ(suite, "suite") << "exactly the base's stream was taken";

    // With 12 the initial articles are created anyway.
    TEnvironnementNet avec(Etats({EtatNetBase::CreerInitiauxSurFlux}));
    TMemoryStream flux2;
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux2));
        TMemoryStream contenu(TFichierNetBaseTest::Image(avec.base));
        f->WriteStream(contenu);
    }
    flux2.SetPosition(0);
    Possede<TBinaryFormatter> source2(New<TBinaryFormatter>(&flux2));
    JournalNet().clear();
    avec.base->LireBaseDepuisStream(source2.get(), nullptr, nullptr, r);
    EXPECT_EQ(JournalNet().filter("initiaux"), QStringList({"initiaux Articles creation", "initiaux Autres creation"}));

    // A carried length beyond the bytes is refused.
    TMemoryStream tronque(Hex("FFFFFF7F 5A5A"));
    Possede<TBinaryFormatter> source3(New<TBinaryFormatter>(&tronque));
    EXPECT_THROW(avec.base->LireBaseDepuisStream(source3.get(), nullptr, nullptr, r), EExceptionAbandonLecture);
}

TEST_F(MoteurNet, PatchersAndTheKeyboard)
{
    // The patcher's journal line carries the version read, 3.0.3, which shows that it was called
    // during Lire.
    env.personnalisation->FPatcheurs = {IPtr<IListePatcheursNetBase>(New<TPatcheurTest>())};
    env.personnalisation->FFichier->Charger(TFichierNetBaseTest::Image(base()));
    IPtr<IResultat> r;
    JournalNet().clear();
    base()->Lire(nullptr, nullptr, r);
    EXPECT_TRUE(JournalNet().contains("patcher 3.0.3 0")) << JournalNet().join('|').toStdString();

    // Without a display the modifier keys read as up: no forced conversion.
    base()->ConversionForcable = true;
    EXPECT_TRUE(base()->ControlerTouches());
    EXPECT_FALSE(base()->Contient(EtatNetBase::ConversionForcee));
    EXPECT_FALSE(ToucheControleEnfoncee());

    struct TClavier : TObjetInterfacable, IEtatClavier {
        TClavier() : TObjetInterfacable(true) {}
        bool GetInterfaceEx(const TGUID& iid, void** obj) override
        {
            if (ChercherInterfaces<IEtatClavier>(this, iid, obj)) {
                _AddRef();
                return true;
            }
            return TObjetInterfacable::GetInterfaceEx(iid, obj);
        }
        bool ToucheEnfoncee(TypeToucheModificatrice ATouche) override
        {
            // Shift alone is reported as down, and that is enough for ControlerTouches to force
            // the conversion.
            return ATouche == TypeToucheModificatrice::tmShift;
        }
    };
    auto* clavier = New<TClavier>();
    IPtr<IEtatClavier> garde(clavier);
    TSingletonDictionnaireExtensions::AjouterExtension(IEtatClavier::IID, static_cast<IEtatClavier*>(clavier));
    EXPECT_TRUE(base()->ControlerTouches());
    EXPECT_TRUE(base()->Contient(EtatNetBase::ConversionForcee));
    // The dictionary is shared by the whole process. An entry left in it would make later tests
    // see Shift as pressed.
    TSingletonDictionnaireExtensions::SupprimerExtension(IEtatClavier::IID);
}

TEST_F(MoteurNet, FileIntoAFormatterAndCursors)
{
    env.personnalisation->FFichier->Charger(Hex("0102"));
    TMemoryStream flux;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    base()->EcrireFichierDansFormatter(f.get(), true);
    // Two bytes of content give the length 2 as 02000000, followed by the bytes themselves.
    EXPECT_EQ(flux.Data(), Hex("02000000 0102"));

    // The cursors of every table item's table are saved and restored together.
    const Cardinal a = env.Creer("Ana", 1, 1);
    const Cardinal b = env.Creer("Bo", 2, 2);
    // Asserted and not merely expected, because the next lines use the cursor without testing it.
    ASSERT_NE(table()->Courant(), nullptr);
    table()->Courant()->Acceder(a);
    base()->SauverCourants();
    table()->Courant()->Acceder(b);
    base()->RestaurerCourants();
    // The cursor was on a when saved and was moved to b afterwards, so finding a again proves the
    // restoring.
    EXPECT_EQ(table()->Courant()->NumeroCourant(), a);
}

} // namespace
} // namespace sorv
