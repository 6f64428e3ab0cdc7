/*
 * Supplies the small world in which the engine tests run: a store with two tables, a base with one
 * item for each, and a file object that works in memory. The environment builds the store first,
 * then the base on top of it, and SetVersions then makes the items. Image turns a base into bytes,
 * Charger puts bytes behind the file object, and Lire takes them back through the items and then
 * replays the commands that follow. The items' hooks write to one journal shared by the whole
 * process, while the base's events go to a list in each environment, and tests compare both as
 * plain text.
 */
#include "tests/store/netbase/NetBaseTestCommun.h"

#include "store/base/ResultatBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TTableArticles, TXiClientServeur<TArticleNet>, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TTableAutres, TXiClientServeur<TArticleNet>, nullptr, nullptr)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatIgnore, TResultat)
SORV_DEFINIR_CLASSE(TNetXiTest, TNetXi, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetFormatterTest, TNetFormatterCommandes, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFichierNetBaseTest, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TVerificateurTest, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPatcheurTest, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPersonnalisationTest, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TSessionSuivie, TNetSessionDeTravail, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetBaseTest, TNetBase, nullptr, nullptr)

QStringList& JournalNet()
{
    // Made on first use and kept until the process ends, so entries pile up until somebody clears
    // them.
    static QStringList journal;
    return journal;
}

void EnregistrerTypesNetBase()
{
    // The initialiser of a local static runs once per process, so every environment may call this
    // function without registering the types twice.
    static const bool fait = [] {
        RegisterCoreTypes();
        RegisterStoreTypes();
        RegisterNetBaseTypes();
        return true;
    }();
    (void)fait;
}

void TBaseXiTest::CreerTables()
{
    AjouterTable(New<TTableArticles>());
    AjouterTable(New<TTableAutres>());
}

namespace {
const char* Lettre(TypeNetCommande AOperation)
{
    switch (AOperation) {
    case TypeNetCommande::C: return "C";
    case TypeNetCommande::M: return "M";
    case TypeNetCommande::S: return "S";
    }
    // Reached only by a value outside the three enumerators, which a cast could produce.
    return "?";
}

void Noter(const QString& ATexte)
{
    JournalNet().append(ATexte);
}
} // namespace

// Turns a stored record into a live one. Two names act as switches for the tests: "IGNORE" returns
// a result and leaves the target untouched, and "CASSE" throws. Any other name copies the three
// fields and leaves the result null.
void TNetXiTest::VersArticle(const void* AStocke, void* AArticle, bool, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const auto* s = static_cast<const TArticleNetStocke*>(AStocke);
    if (s->Nom == QLatin1String("IGNORE")) {
        AResultat = IPtr<IResultat>(New<TResultatIgnore>());
        return;
    }
    if (s->Nom == QLatin1String("CASSE"))
        throw EExceptionDeserialisationArticle(NouvelleErreur(QStringLiteral("article cassé")).get());
    auto* a = static_cast<TArticleNet*>(AArticle);
    a->ident = s->Ident;
    a->Nom = s->Nom;
    a->Age = s->Age;
}

// The opposite direction. The name "!ECHEC" throws before anything is written to the stored
// record, which lets tests provoke a failed conversion.
void TNetXiTest::DepuisArticle(const void* AArticle, void* AStocke, bool, Cardinal, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const auto* a = static_cast<const TArticleNet*>(AArticle);
    if (a->Nom == QLatin1String("!ECHEC"))
        throw EExceptionSerialisationArticle(NouvelleErreur(QStringLiteral("non convertible")).get());
    auto* s = static_cast<TArticleNetStocke*>(AStocke);
    s->Ident = a->ident;
    s->Age = a->Age;
    s->Nom = a->Nom;
}

// The hooks change nothing and only note that they ran, for example "avant M 2" for a modification
// of record 2. The variants for remote changes add the word "distante", so a test can tell the two
// paths apart.
void TNetXiTest::AvantModification(TypeNetCommande AOperation, Cardinal ANumero, void*)
{
    Noter(QStringLiteral("avant %1 %2").arg(Lettre(AOperation)).arg(ANumero));
}

void TNetXiTest::ApresModification(TypeNetCommande AOperation, Cardinal ANumero)
{
    Noter(QStringLiteral("apres %1 %2").arg(Lettre(AOperation)).arg(ANumero));
}

void TNetXiTest::AvantModificationDistante(TypeNetCommande AOperation, Cardinal ANumero)
{
    Noter(QStringLiteral("avant distante %1 %2").arg(Lettre(AOperation)).arg(ANumero));
}

void TNetXiTest::ApresModificationDistante(TypeNetCommande AOperation, Cardinal ANumero)
{
    Noter(QStringLiteral("apres distante %1 %2").arg(Lettre(AOperation)).arg(ANumero));
}

void TNetXiTest::ApresLectureArticle(const void*, Cardinal ANumero, void*, IPtr<IResultat>& AResultat)
{
    Noter(QStringLiteral("apres lecture %1").arg(ANumero));
    AResultat = nullptr;
}

void TNetXiTest::EnregistrerModification(TypeNetCommande AOperation, Cardinal ANumero)
{
    Noter(QStringLiteral("enregistrer %1 %2").arg(Lettre(AOperation)).arg(ANumero));
}

void TNetXiTest::EtatInclus(int32_t AMembre)
{
    // The state is read at the moment of the call, so the text shows whether the item was told
    // before or after the change.
    Noter(QStringLiteral("%1 inclus %2 (avant: %3)").arg(FNom).arg(AMembre).arg(EtatOwner(AMembre)));
}

void TNetXiTest::EtatExclu(int32_t AMembre)
{
    Noter(QStringLiteral("%1 exclu %2 (apres: %3)").arg(FNom).arg(AMembre).arg(EtatOwner(AMembre)));
}

// Goes back to the start and reads five bytes, two of signature and three of version. It returns 1
// when they were all there and -1 when the stream is too short, in which case AVersion is left as
// it was.
int32_t TNetFormatterTest::LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat)
{
    ANumeroFormat = NumeroFormat();
    GetFlux()->SetPosition(0);
    uint16_t signature = 0;
    uint8_t v[3] = {};
    if (ReadWord(signature) < 0 || ReadBuffer(v, 3) < 0)
        return -1;
    AVersion = TypeVersion::Create({v[0], v[1], v[2]});
    return 1;
}

// ------------------------------------------------------------- file object

QByteArray TFichierNetBaseTest::Image(TNetBase* ABase, const QStringList& AOmettre)
{
    // The layout must match what Lire expects: the word 0x5A5A, three version bytes, then for each
    // table the string "DATA", the item's name and its content. A base at 3.0.3 gives the version
    // bytes 03 00 03.
    TMemoryStream flux;
    Possede<TBinaryFormatter> binaire(New<TBinaryFormatter>(&flux));
    Possede<TNetFormatterTest> f(New<TNetFormatterTest>(static_cast<IBinaryFormatter*>(binaire.get())));
    f->SetContexte(ABase->ContexteSerialisation());
    f->WriteWord(0x5A5A);
    const TypeVersion v = TypeVersion::Create(ABase->GetVersionBase(), 3);
    for (uint8_t n : v.Numeros)
        f->WriteByte(n);
    // Only table items are written, so the notifications item never has a section.
    for (int32_t i = 0; i < ABase->NombreNetTables(); ++i) {
        TNetXi* t = ABase->GetNetTableParNum(i);
        if (AOmettre.contains(t->Nom()))
            continue;
        f->WriteString(QStringLiteral("DATA"));
        f->WriteString(t->Nom());
        t->Serialiser(f.get(), TFSComplet::Format());
    }
    return flux.Data();
}

void TFichierNetBaseTest::Charger(const QByteArray& AOctets)
{
    delete FFichier;
    FFichier = new TFichierReseau(new TMemoryStream(AOctets), true, &FormatterBinaireStandard);
}

void TFichierNetBaseTest::EcrireDansFormatter(IBinaryFormatter* AFormatter)
{
    // Without a file nothing at all is written, not even a length of zero.
    if (FFichier)
        AFormatter->WriteStream(*FFichier->Flux());
}

// Reads the sections first and the commands after them. A missing file, a wrong signature or an
// unknown item throws at once, while errors inside a section or a command are chained and handed
// back at the end.
void TFichierNetBaseTest::Lire(QStringList& ANomsTables, IProgression*, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!FFichier)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("aucun fichier")).get());
    Possede<TNetFormatterTest> f(New<TNetFormatterTest>(static_cast<IBinaryFormatter*>(FFichier->Formatter())));
    f->SetContexte(FBase->ContexteSerialisation());
    TStream* flux = f->GetFlux();
    flux->SetPosition(0);
    // Starts at zero so that a read which fills nothing in cannot pass the check below.
    uint16_t signature = 0;
    f->ReadWord(signature);
    if (signature != 0x5A5A)
        throw EExceptionFormatFichierInconnu(NouvelleErreur(QStringLiteral("format inconnu")).get());
    uint8_t v[3] = {};
    f->ReadBuffer(v, 3);
    // Has to come before the sections: a change of version makes the items again, and the lookups
    // below must find those of the version read.
    FBase->SetVersions(TypeVersion::Create({v[0], v[1], v[2]}), true, true);
    IPtr<IErreur> erreur;
    for (;;) {
        // The only way to learn whether another section follows is to read a string. The position
        // is kept so that bytes belonging to a command can be given back.
        const int64_t position = flux->GetPosition();
        QString s;
        try {
            f->ReadString(s);
        } catch (const std::exception&) {
        }
        if (s != QLatin1String("DATA")) {
            flux->SetPosition(position);
            break;
        }
        QString nom;
        f->ReadString(nom);
        TCustomNetDonnee* d = FBase->GetNetDonneeParNom(nom);
        // Image writes no length ahead of an item's content, so an unknown section could not be
        // stepped over.
        if (!d)
            throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("donnée inconnue ") + nom).get());
        try {
            d->Deserialiser(f.get(), TFSComplet::Format());
        } catch (EExceptionDeserializationNetDonnee& e) {
            // Chained and not thrown again, so the sections and commands that follow are still
            // tried.
            ChainerResultat(e.GetResultat().get(), erreur, QStringLiteral("Erreur de lecture donnees"));
        }
        // Items with no table class are left out of the list of table names.
        if (!d->GetNomClasseTable().isEmpty())
            ANomsTables.append(d->GetNomClasseTable());
    }
    while (f->CommandeDisponible()) {
        TCommandeModification* c = nullptr;
        IPtr<IResultat> r;
        f->LireCommande(c, r);
        ChainerResultat(r.get(), erreur, QStringLiteral("Erreur de lecture"));
        // A command that could not be read may come back null with only a result, and the loop
        // goes on to the next.
        if (c) {
            IPtr<IResultat> ra;
            c->Appliquer(ra);
            c->Free();
            ChainerResultat(ra.get(), erreur, QStringLiteral("Erreur de lecture"));
        }
    }
    // Still null when nothing was chained, which is how a caller recognises a read without errors.
    AResultat = erreur;
}

// --------------------------------------------------------- personalisation

IPtr<ISessionDeTravail> TPersonnalisationTest::CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                                     TNetBase*, IControleBase* AControle)
{
    return IPtr<ISessionDeTravail>(New<TSessionSuivie>(AGestionnaire, AControle));
}

IPtr<IListeNetFormatterClass> TPersonnalisationTest::GetListeNetFormatterClass()
{
    const TClasseNetFormatter* c = TClasseNetFormatterDe<TNetFormatterTest>::Instance();
    return IPtr<IListeNetFormatterClass>(New<TListeNetFormatterClass>(c, QList<const TClasseNetFormatter*>{c}));
}

// The order fixes the numbers, "Articles" being table 0 and "Autres" table 1. FVersionAutres is
// read on each call, so a test can change it and see the effect at the next SetVersions.
void TNetBaseTest::CreerNetDonneesSpecifiques()
{
    CreerNetXi(&FabriqueNetXi<TNetXiTest>, &TTableArticles::Classe(), QStringLiteral("Articles"));
    // The last argument is the version from which this item exists. Below it the item is not made.
    CreerNetXi(&FabriqueNetXi<TNetXiTest>, &TTableAutres::Classe(), QStringLiteral("Autres"), FVersionAutres);
    // The notifications item needs the store's invoker manager, so a base without a store goes
    // without it.
    if (BaseXi())
        AjouterNetDonnee(New<TNetDonneeNotification>(this, &BaseXi()->GestionnaireInvocateursCS()));
}

// ------------------------------------------------------------- environment

TEnvironnementNet::TEnvironnementNet(uint32_t AEtats, TPersonnalisationTest* APersonnalisation)
{
    EnregistrerTypesNetBase();
    JournalNet().clear();
    baseXi.reset(New<TBaseXiTest>());
    baseXi->AjouterGestionnaireArticlesInitiaux(&TTableArticles::Classe(), New<TInitiauxTest>(QStringLiteral("Articles")));
    baseXi->AjouterGestionnaireArticlesInitiaux(&TTableAutres::Classe(), New<TInitiauxTest>(QStringLiteral("Autres")));
    personnalisation = APersonnalisation ? APersonnalisation : New<TPersonnalisationTest>();
    perso = personnalisation;
    base = NewNetBase<TNetBaseTest>(0, baseXi.get(), AEtats, personnalisation, &application);
    // Subscribed before the versions are set, so events published from that point on are recorded
    // too.
    base->Evenements().Invocateur<TEvenementNetBase>()->Ajouter(
        TEvenementNetBase(this, &TEnvironnementNet::SurEvenement));
    base->SetVersions(base->FVersionApplication, true);
}

TEnvironnementNet::~TEnvironnementNet()
{
    // The base goes first because it was built on the store and the personalisation. This object
    // is still whole at that moment, so events sent during the destruction can be recorded.
    base->Free();
    perso = nullptr;
    baseXi.reset();
}

void TEnvironnementNet::SurEvenement(TNetBase*, TypeEvenementNetBase AEvenement)
{
    // The enumerator's value is the index, so the names must stay in the order of
    // TypeEvenementNetBase. A new enumerator needs its name at the same place.
    static const char* const noms[] = {"NomBaseChange",
                                       "ChargementBaseChange",
                                       "AvantLectureDonnees",
                                       "FinLectureDonnees",
                                       "FinLectureBase",
                                       "FinLectureParametresUtilisateurs",
                                       "DebutEnregistrerSous",
                                       "FinEnregistrerSous",
                                       "AvantEcritureBase",
                                       "AvantFermetureBase",
                                       "DestructionBase"};
    evenements.append(QString::fromLatin1(noms[int(AEvenement)]));
}

TArticleNet TEnvironnementNet::Article(const char* ANom, int32_t AAge, Cardinal AIdent) const
{
    // The empty braces give a defined value to any field that is not set below.
    TArticleNet a{};
    a.ident = AIdent;
    a.Nom = QString::fromUtf8(ANom);
    a.Age = AAge;
    return a;
}

Cardinal TEnvironnementNet::Creer(const char* ANom, int32_t AAge, Cardinal AIdent)
{
    TArticleNet a = Article(ANom, AAge, AIdent);
    const Cardinal n = baseXi->Articles()->Creer(a);
    // Creer answers 0 on failure, and the counter is then left alone. Otherwise it is raised and
    // never lowered: adding ident 2 when the last one is 1 moves it to 2, while adding 1
    // afterwards leaves it at 2.
    if (n && baseXi->Articles()->DernierIdent() < AIdent)
        baseXi->Articles()->SetDernierIdent(AIdent);
    return n;
}

} // namespace sorv
