/*
 * Describes the program's option sets, ties them to the records that hold their values, and
 * decides whether the internal-use menu shows. The Librairies and CommunProduits sets are tables
 * of rows, one per record member, and their wrappers pass the live and default records to a common
 * template. The Test set is bound by hand instead, member by member, in BindOptions.
 * ChargerOptionsDeveloppeur loads the override files of the first two sets and leaves Test out.
 * TMenuKorvane::EstVisible reads the live CommunProduits record, so its answer depends on that
 * load having run.
 */
#include "app/options/OptionsDeveloppeur.h"

#include "platform/RegistreFichiers.h"

namespace sorv {

// The parent named is TOptionsWrapper for all three, as in the header's SORV_CLASSE lines,
// although the first two classes derive from it through the template TOptionsWrapperRTTI.
SORV_DEFINIR_CLASSE(TOptionsWrapperLibrairies, TOptionsWrapper, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOptionsWrapperCommunProduits, TOptionsWrapper, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOptionsWrapperTest, TOptionsWrapper, nullptr, nullptr)

QList<TypeInfoOpt> DeclOptions<TypeOptionsLibrairies>::Options()
{
    using T = TypeOptionsLibrairies;
    // A row gives a member's path and its description, but no value. Defaults come from
    // OptionsLibrairiesParDefaut, so changing one is not done in this table.
    return {
        SORV_DECL_OPTION(T, debug, QStringLiteral("active le mode de debug (accès aux menus + infos détaillées)")),
        SORV_DECL_OPTION(T, trace.actif, QStringLiteral("activation des traces")),
        SORV_DECL_OPTION(T, xi.debugxi, QStringLiteral("debug des xi")),
        SORV_DECL_OPTION(T, xi.decalagenumeros,
                         QStringLiteral("décalage numéros articles des xi (désactivez pour cacher les bugs)")),
        SORV_DECL_OPTION(T, xi.verifximodifie, QStringLiteral("vérification de non validation")),
        SORV_DECL_OPTION(T, xi.verifindexes, QStringLiteral("vérification des indexes")),
        SORV_DECL_OPTION(T, xi.IgnoreCheckCurrent, QStringLiteral("ignore interdiction usage article \"courant\"")),
        SORV_DECL_OPTION(T, assertions.asm_int_3, QStringLiteral("Point d'arrêt automatique sur assertion fausse")),
        SORV_DECL_OPTION(T, netbase.affichageTrace, QStringLiteral("Affichage du compte rendu de la lecture et écriture")),
        SORV_DECL_OPTION(T, netbase.verificationpostlecture, QStringLiteral("Déclenche une vérification postlecture")),
        SORV_DECL_OPTION(T, netbase.boitechecktransactionclient,
                         QStringLiteral("Boite si création transaction pas en simulation côté client")),
        SORV_DECL_OPTION(T, database.coutVerificateurs,
                         QStringLiteral("Trace la durée des vérificateurs les plus coûteux")),
        SORV_DECL_OPTION(T, resultatbase.tracer, QStringLiteral("Trace chaque déclenchement d'un résultat de base")),
        SORV_DECL_OPTION(T, resultatbase.tracerpileappel,
                         QStringLiteral("Trace la pile d'appels après chaque déclenchement d'un résultat de base")),
        SORV_DECL_OPTION(T, resultatbase.profondeurpileappels,
                         QStringLiteral("Profondeur pile d'appels (-1 pour tracer la pile complète)")),
        SORV_DECL_OPTION(T, serveurhttp.TracesThreadEcoute,
                         QStringLiteral("Active les traces du thread d'écoute du TServeurHttp")),
        SORV_DECL_OPTION(T, reseau.TaillePaquetsFlux, QStringLiteral("Taille des \"paquets\" lors de l'envoi de flux (en Ko)")),
        SORV_DECL_OPTION(T, reseau.TraceChargementBase, QStringLiteral("Trace des temps de transfert de flux")),
        SORV_DECL_OPTION(T, GestionTransfertFlux.CalculEmpreinteFluxComplet,
                         QStringLiteral("Calcule une empreinte du flux complet côté serveur")),
        SORV_DECL_OPTION(T, Extensions.VerifierComptageReference,
                         QStringLiteral("Vérifier comptage références sur SupprimerExtension")),
    };
}

QList<TypeInfoOpt> DeclOptions<TypeOptionsCommunProduits>::Options()
{
    using T = TypeOptionsCommunProduits;
    // The row VerifRegistreMenuKorvane is the option that TMenuKorvane::EstVisible tests. The path
    // serveurhttp.TracesThreadEcoute also appears in the Librairies table, but the two rows belong
    // to different records, so setting one does not set the other.
    return {
        SORV_DECL_OPTION(T, debug, QStringLiteral("active le mode de debug")),
        SORV_DECL_OPTION(T, autoriser_mdpSPR_vide, QStringLiteral("autorise un mot de passe vide pour SPR")),
        SORV_DECL_OPTION(T, tracetacheauto.compactagebase, QStringLiteral("active les traces de la tache de compactage")),
        SORV_DECL_OPTION(T, tracetacheauto.niveauarchivagebase,
                         QStringLiteral("Niveau des traces de la tache d'archivage (1 = normal, 2 = détaillé")),
        SORV_DECL_OPTION(T, tracetacheauto.niveausauvegardebase,
                         QStringLiteral("Niveau des traces de la tache de sauvegarde (1 = normal, 2 = détaillé")),
        SORV_DECL_OPTION(T, autoriser_motdepasseadminvide,
                         QStringLiteral("supprime le contrôle sur la taille du mot de passe administrateur")),
        SORV_DECL_OPTION(T, demandeexportsts.urltestactive,
                         QStringLiteral("activation url de test de demande d'export Sorv vers STS")),
        SORV_DECL_OPTION(T, demandeexportsts.urltest, QStringLiteral("url de test de demande d'export Sorv vers STS")),
        SORV_DECL_OPTION(T, demandeexportent.urltestactive,
                         QStringLiteral("activation url de test de demande d'export Sorv vers les ENT")),
        SORV_DECL_OPTION(T, demandeexportent.urltest,
                         QStringLiteral("url de test de demande d'export Sorv vers les ENT")),
        SORV_DECL_OPTION(T, majautoserviceweb.actif,
                         QStringLiteral("activation de la MAJ Auto par service web (Si =False, alors VevAraRUD)")),
        SORV_DECL_OPTION(T, majautoserviceweb.testserveurmaj, QStringLiteral("activation du serveur-test d'install des MAJ")),
        SORV_DECL_OPTION(T, majautoserviceweb.urltestactive,
                         QStringLiteral("activation url de test du service web de MAJ Automatique")),
        SORV_DECL_OPTION(T, majautoserviceweb.urltest, QStringLiteral("url de test du service web de MAJ Automatique")),
        SORV_DECL_OPTION(T, majautoserviceweb.timersleep,
                         QStringLiteral("Temps (en ms) que l'application va mettre pour quitter")),
        SORV_DECL_OPTION(T, infosdynserviceweb.urltestactive,
                         QStringLiteral("activation url de test du service web des infos dynamiques")),
        SORV_DECL_OPTION(T, infosdynserviceweb.urltest,
                         QStringLiteral("url de test du service web des infos dynamiques")),
        SORV_DECL_OPTION(T, SMS.Envoyer, QStringLiteral("Désactiver cette option pour tests")),
        SORV_DECL_OPTION(T, SMS.TracerEnvoi, QStringLiteral("Tracer la requête émise")),
        SORV_DECL_OPTION(T, SMS.TracerReponse, QStringLiteral("Tracer la réponse")),
        SORV_DECL_OPTION(T, SMS.ModeTest, QStringLiteral("Utiliser le serveur sms de test")),
        SORV_DECL_OPTION(T, SMS.NomServeurTest, QStringLiteral("Nom du Serveur SMS de test")),
        SORV_DECL_OPTION(T, SMS.PortServeurTest, QStringLiteral("Port du Serveur SMS de test")),
        SORV_DECL_OPTION(T, SMS.VersionGestionnaireSMS,
                         QStringLiteral("Numero de version du gestionnaire de SMS (par défaut 30 = 3.0)")),
        SORV_DECL_OPTION(T, VerifRegistreMenuKorvane,
                         QStringLiteral("Le registre doit autoriser le menu d'usage interne avant qu'il soit affiché")),
        SORV_DECL_OPTION(T, NotifiantReseau.Seuil, QStringLiteral("Seuil de déclenchement d'envoi des notifications")),
        SORV_DECL_OPTION(T, NotifiantReseau.NbNotifications, QStringLiteral("Nombre de notifications simultanné")),
        SORV_DECL_OPTION(T, serveurhttp.TracesThreadEcoute, QString()),
        SORV_DECL_OPTION(T, serveurhttp.ActiverGenerationCertificat,
                         QStringLiteral("Permet de générer un certificat bidon pour le poste")),
    };
}

// The live record goes first and the defaults second, the same two roles as v and d in
// TOptionsWrapperTest::BindOptions. The rows are those of the DeclOptions specialised on the same
// record type, so the class needs no BindOptions of its own here.
TOptionsWrapperLibrairies::TOptionsWrapperLibrairies()
    : TOptionsWrapperRTTI<TypeOptionsLibrairies>(OptionsLibrairies(), OptionsLibrairiesParDefaut())
{
}

// The live record passed here is the one TMenuKorvane::EstVisible consults.
TOptionsWrapperCommunProduits::TOptionsWrapperCommunProduits()
    : TOptionsWrapperRTTI<TypeOptionsCommunProduits>(OptionsCommunProduits(), OptionsCommunProduitsParDefaut())
{
}

// The values are the member initialisers of TypeOptionsTest, for example 0 for NotreInt and
// etPremier for MonEnum, so a default is changed in the struct. The object is built at the first
// call and stays constant.
const TypeOptionsTest& OptionsTestParDefaut()
{
    static const TypeOptionsTest defauts;
    return defauts;
}

TypeOptionsTest& OptionsTest()
{
    // Starts as a copy of the defaults, made once at the first call. Later calls return the same
    // object, so what is written through the reference lasts until the program ends.
    static TypeOptionsTest live = OptionsTestParDefaut();
    return live;
}

// The set's name is given here directly, where the two table-driven sets give theirs in
// DeclNomOptions.
TOptionsWrapperTest::TOptionsWrapperTest() : TOptionsWrapper(QStringLiteral("Test")) {}

// One list of bindings serves every mode: AMode is only passed on, so an option added here takes
// part in all of them. Each binding pairs the live member with the same member of the defaults,
// and the two must be kept in step when a line is copied.
void TOptionsWrapperTest::BindOptions(TypeModeLiaison AMode)
{
    TypeOptionsTest& v = OptionsTest();
    // A local copy, unlike v: the calls below get modifiable access to it without touching the
    // shared constant defaults. It ends with this method, so no binding may keep an address inside
    // d, while those inside v stay valid.
    TypeOptionsTest d = OptionsTestParDefaut();
    Bind(QStringLiteral("NotreBool"), v.NotreBool, d.NotreBool, QStringLiteral("ce que fait ce booleen"), AMode);
    Bind(QStringLiteral("NotreInt"), v.NotreInt, d.NotreInt, QStringLiteral("une valeur entière"), AMode);
    // The subtree is added before the first option whose path starts with "MesOptions."; the full
    // path is still written out in each name.
    AddSubTree(QStringLiteral("MesOptions"));
    Bind(QStringLiteral("MesOptions.MaChaine"), v.MesOptions.MaChaine, d.MesOptions.MaChaine,
         QStringLiteral("chaine pour test"), AMode);
    // Passed by address and size, here 1 byte because the enum is based on uint8_t. The type
    // information carries the value names declared in the header, so 1 corresponds to "etSecond".
    BindEnum(QStringLiteral("MesOptions.MonEnum"), &v.MesOptions.MonEnum, &d.MesOptions.MonEnum,
             int32_t(sizeof(TypeEnumTest)), QStringLiteral("enum pour test"), TypeInfo<TypeEnumTest>(), AMode);
    // The set covers the numbers 0 to 55, which is 56 bits or 7 bytes. Its elements are plain
    // numbers without names, so no type information is passed. Using sizeof keeps the size right
    // if the range changes.
    BindSet(QStringLiteral("MesOptions.MesSemaines"), &v.MesOptions.MesSemaines, &d.MesOptions.MesSemaines,
            int32_t(sizeof(v.MesOptions.MesSemaines)), QStringLiteral("des semaines"), AMode);
    // This call and the next two look alike, but the members are a uint32_t, an int64_t and a long
    // double; the type of the member, not the name, tells Bind which kind it is.
    Bind(QStringLiteral("MesOptions.UnCardinal"), v.MesOptions.UnCardinal, d.MesOptions.UnCardinal,
         QStringLiteral("un cardinal"), AMode);
    Bind(QStringLiteral("MesOptions.UnInt64"), v.MesOptions.UnInt64, d.MesOptions.UnInt64, QStringLiteral("un Int64"),
         AMode);
    Bind(QStringLiteral("MesOptions.UnExtended"), v.MesOptions.UnExtended, d.MesOptions.UnExtended,
         QStringLiteral("un Extended"), AMode);
    AddSubTree(QStringLiteral("TesOptions"));
    // Here the type information is that of the whole set, not of TypeEnumTest alone. Three
    // possible elements need 3 bits, so the set fits in 1 byte.
    BindSet(QStringLiteral("TesOptions.TonSetOfType"), &v.TesOptions.TonSetOfType, &d.TesOptions.TonSetOfType,
            int32_t(sizeof(v.TesOptions.TonSetOfType)), QStringLiteral("set of typé"),
            TypeInfo<TEnsemble<TypeEnumTest>>(), AMode);
    // Numbers 0 to 31 take 32 bits, so 4 bytes; as with MesSemaines, there are no element names to
    // pass.
    BindSet(QStringLiteral("TesOptions.TonSetOfNonType"), &v.TesOptions.TonSetOfNonType,
            &d.TesOptions.TonSetOfNonType, int32_t(sizeof(v.TesOptions.TonSetOfNonType)),
            QStringLiteral("set of non typé"), AMode);
    // A date has its own function, so its kind is stated by the call and not left to the member's
    // type.
    BindTDateTime(QStringLiteral("TesOptions.UneDate"), v.TesOptions.UneDate, d.TesOptions.UneDate,
                  QStringLiteral("une date"), AMode);
}

// A further set whose file must be read at start needs its own line here; defining its wrapper
// class is not enough. The two sets are loaded one after the other, and neither line uses a result
// of the other.
void ChargerOptionsDeveloppeur()
{
    TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperLibrairies>();
    TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperCommunProduits>();
}

bool TMenuKorvane::EstVisible()
{
    // With the option off, the registry is not read at all.
    if (!OptionsCommunProduits().VerifRegistreMenuKorvane)
        return true;
    QVariant v;
    // The result code is tested before v is used, so a missing key or a failed read hides the
    // menu. The value is compared as text: "1" shows the menu, while "01" or "true" do not.
    // Nothing is cached, so a changed value counts from the next call.
    return platform::LireValeurRegistre(platform::RucheRegistre::Machine, QStringLiteral("Software\\Korvane\\UsageInterne"),
                                        QStringLiteral("MenuKorvane"), v) == platform::ResultatRegistre::Ok &&
           v.toString() == QLatin1String("1");
}

} // namespace sorv
