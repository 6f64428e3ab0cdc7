/*
 * Keeps a table of servers and a login mode in step with one section of an XML settings document,
 * either the common one or a per-machine one. The constructor settles which document is the
 * source, then Lire empties the table, refills it from the section and adds the servers of the old
 * text file, which can lead straight to a save. EcrireSection makes the opposite trip, from the
 * table to the document. The UDP port is not held here but in the TKorClient passed to each call,
 * so loading and saving need that link to carry it.
 */
#include "relay/settings/StockageParametresConnexionClient.h"

#include "app/files/FichierTexte.h"
#include "core/services/EchecsEcriture.h"
#include "app/settings/PersistanceParametresApplicatif.h"
#include "core/text/ConversionChaine.h"
#include "core/text/XMLFormateur.h"
#include "net/roles/KorClient.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "relay/settings/Raccourci.h"
#include "platform/FichiersReguliers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace sorv {

SORV_DEFINIR_CLASSE(TStockageParametresConnexionClient, TObjetInterfacable, nullptr, nullptr)

namespace {

const QString TagLocauxActif = QStringLiteral("PARAMETRESLOCAUXACTIF");
const QString TagModeDeLogin = QStringLiteral("MODEDELOGIN");
const QString TagPortUdpServeur = QStringLiteral("PORTUDPSERVEUR");
const QString TagHorsEtab = QStringLiteral("SERVEURSHORSETAB");
const QString TagDansEtab = QStringLiteral("SERVEURSDANSETAB");
// Lire compares with the literal "SERVEUR" while EcrireSection uses this constant: the two must
// stay equal, or saved servers are not found again.
const QString TagServeur = QStringLiteral("SERVEUR");
const QString TagIndice = QStringLiteral("INDICE");
const QString TagNomMachine = QStringLiteral("NOMMACHINE");
const QString TagPortServeur = QStringLiteral("PORTSERVEUR");
const QString TagDesignation = QStringLiteral("DESIGNATION");

// A legacy file larger than this is not a list of servers.
constexpr qint64 TailleMaximaleParamConnex = 1024 * 1024;

// Accepts a null parent, so the result of one search can feed the next without a test. Only direct
// children are looked at, text nodes such as indentation are passed over, and the first match
// wins.
xmlNodePtr Enfant(xmlNodePtr AParent, const QString& ATag)
{
    const QByteArray tag = ATag.toUtf8();
    for (xmlNodePtr n = AParent ? AParent->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST tag.constData()) == 0)
            return n;
    return nullptr;
}

// ATrouve tells an absent element from an empty one, since the returned text is empty in both
// cases.
QString TexteEnfant(xmlNodePtr AParent, const QString& ATag, bool& ATrouve)
{
    QString t;
    const xmlNodePtr e = Enfant(AParent, ATag);
    ATrouve = e != nullptr;
    if (e)
        LireTexteElement(e, t);
    return t;
}

QString TexteEnfant(xmlNodePtr AParent, const QString& ATag)
{
    bool trouve = false;
    return TexteEnfant(AParent, ATag, trouve);
}

} // namespace

// ---------------------------------------------------------------- table

void TXiCoordonneesServeurs::AfterConstruction()
{
    TXi<TypeCoordonneesServeur>::AfterConstruction();
    // The order of the fields matters beyond sorting: Numeros searches on the first field alone
    // and TrouverHorsEtablissement on the first two, so those two must stay in front.
    FIndexCle = DeclarerIndex(true, {QStringLiteral("HorsEtablissement"), QStringLiteral("NumeroEtablissement"),
                                     QStringLiteral("NomMachine"), QStringLiteral("NomPort")});
}

Cardinal TXiCoordonneesServeurs::TrouverHorsEtablissement(int32_t ANumero, TypeCoordonneesServeur& AServeur)
{
    TypeCoordonneesServeur cle;
    cle.HorsEtablissement = true;
    cle.NumeroEtablissement = ANumero;
    // The 2 limits the comparison to the outside flag and the number, which is why machine and
    // port can stay blank in the key.
    const Cardinal n = FIndexCle->NumeroPourCle(cle, 2);
    if (n != 0)
        Lire(n, AServeur);
    return n;
}

Cardinal TXiCoordonneesServeurs::DefinirHorsEtablissement(int32_t ANumero, const QString& AAdresse,
                                                          const QString& APort, const QString& ADesignation)
{
    TypeCoordonneesServeur s;
    // The number found decides between changing the article and creating one. All the fields are
    // then overwritten, so nothing of the old record survives a change.
    const Cardinal n = TrouverHorsEtablissement(ANumero, s);
    s.HorsEtablissement = true;
    s.NumeroEtablissement = ANumero;
    s.NomMachine = AAdresse;
    s.NomPort = APort;
    s.Designation = ADesignation;
    // A new machine or port alters the article's unique key, so the table may refuse the change;
    // the caller then gets 0 and not the old number.
    if (n != 0)
        return Modifier(n, s) ? n : 0;
    return Creer(s);
}

std::vector<Cardinal> TXiCoordonneesServeurs::Numeros(bool AHorsEtablissement)
{
    TypeCoordonneesServeur cle;
    cle.HorsEtablissement = AHorsEtablissement;
    std::vector<Cardinal> numeros;
    // Only the flag is compared, so one call collects the whole group whatever the numbers,
    // machines and ports.
    FIndexCle->NumerosPourCle(&cle, 1, numeros);
    return numeros;
}

int32_t TXiCoordonneesServeurs::NombreDansEtablissement() { return int32_t(Numeros(false).size()); }

// ---------------------------------------------------------------- storage

TStockageParametresConnexionClient::TStockageParametresConnexionClient(TKorClient* ALien,
                                                                       IPersistanceParametresApplicatif* ADocument,
                                                                       bool ALocauxAutorises,
                                                                       IInformationApplication* AInformation,
                                                                       const QString& ADossierExecutable)
    : TObjetInterfacable(true), LocauxAutorises(ALocauxAutorises), Document(ADocument),
      Serveurs(New<TXiCoordonneesServeurs>()), FDossierExecutable(ADossierExecutable)
{
    xmlNodePtr section = nullptr;
    bool anterieure = false;
    int32_t version = 0;
    // Worked out on the common document alone, before the per-machine one is considered. It is
    // true when there is no document, no section, or a section reported as anterieure, and
    // EstModifiable then allows changes even with the per-machine document switched off.
    FSectionARecrire = !Document ||
                       !Document->ChercherSection(SectionParametresConnexionClient, section, anterieure, version) ||
                       anterieure;
    if (LocauxAutorises) {
        QString dossier;
        try {
            if (AInformation)
                dossier = AInformation->GetRepertoire(0, 4, false);
        } catch (const std::exception&) {
            // A folder that cannot be obtained counts as none, and the common document remains the
            // source.
            dossier.clear();
        }
        // No per-machine folder, no per-machine document.
        if (!dossier.isEmpty()) {
            if (!dossier.endsWith(u'/'))
                dossier += u'/';
            auto* local = New<TPersistanceParametresApplicatif>(dossier + NomDocumentParametresLocaux, nullptr);
            // Held before loading: if Charger throws, the object stays available, LocauxActifs is
            // false and SetLocauxActifs can still switch to it.
            DocumentLocal = IPtr<IPersistanceParametresApplicatif>(local);
            try {
                local->Charger();
                // The switch is read from the per-machine document itself. An absent element, or a
                // text other than exactly "true", leaves it off.
                if (DocumentLocal->ChercherSection(SectionParametresConnexionClient, section, anterieure, version) &&
                    !anterieure)
                    LocauxActifs = TexteEnfant(section, TagLocauxActif) == QLatin1String("true");
            } catch (const std::exception&) {
                LocauxActifs = false;
            }
        }
    }
    // Comes last because Lire chooses its document through Source(), which depends on
    // DocumentLocal and LocauxActifs being settled.
    Lire(ALien);
}

TStockageParametresConnexionClient::~TStockageParametresConnexionClient() = default;

// Reading and saving both ask here, so they address the same document as long as LocauxActifs does
// not change in between. The result is null when the common document is needed and there is none.
IPersistanceParametresApplicatif* TStockageParametresConnexionClient::Source() const
{
    return LocauxActifs && DocumentLocal ? DocumentLocal.get() : Document.get();
}

void TStockageParametresConnexionClient::Lire(TKorClient* ALien)
{
    // Emptied before anything can fail, so no server of a previous source lingers. Article numbers
    // obtained earlier must be looked up again after this.
    Serveurs->Vider();
    IPersistanceParametresApplicatif* source = Source();
    bool lu = false;
    try {
        xmlNodePtr section = nullptr;
        bool anterieure = false;
        int32_t version = 0;
        if (source && source->ChercherSection(SectionParametresConnexionClient, section, anterieure, version)) {
            bool trouve = false;
            const QString mode = TexteEnfant(section, TagModeDeLogin, trouve);
            int32_t m = 0;
            // Keeps the low seven bits: a stored 200 becomes 72. When the element is absent or not
            // a number, the previous mode stays.
            if (trouve && TryStrToInt(mode, m))
                FModeDeLogin = uint8_t(m & 0x7F);
            const QString portUdp = TexteEnfant(section, TagPortUdpServeur, trouve);
            if (trouve && ALien)
                ALien->SetPortUdp(portUdp);
            int32_t position = 0;
            for (xmlNodePtr e = Enfant(section, TagHorsEtab) ? Enfant(section, TagHorsEtab)->children : nullptr; e;
                 e = e->next) {
                if (e->type != XML_ELEMENT_NODE || xmlStrcmp(e->name, BAD_CAST "SERVEUR") != 0)
                    continue;
                ++position;
                TypeCoordonneesServeur s;
                s.HorsEtablissement = true;
                int32_t indice = 0;
                // The position counts all the SERVEUR elements, with or without a number of their
                // own, so a third element lacking a valid INDICE gets number 3.
                s.NumeroEtablissement = TryStrToInt(TexteEnfant(e, TagIndice), indice) ? indice : position;
                s.NomMachine = TexteEnfant(e, TagNomMachine);
                s.NomPort = TexteEnfant(e, TagPortServeur);
                s.Designation = TexteEnfant(e, TagDesignation);
                Serveurs->Creer(s); // a duplicate key is refused and skipped
            }
            for (xmlNodePtr e = Enfant(section, TagDansEtab) ? Enfant(section, TagDansEtab)->children : nullptr; e;
                 e = e->next) {
                if (e->type != XML_ELEMENT_NODE || xmlStrcmp(e->name, BAD_CAST "SERVEUR") != 0)
                    continue;
                // The flag and the number keep their defaults, false and 0, so inside servers
                // differ in the key by machine and port only.
                TypeCoordonneesServeur s;
                s.NomMachine = TexteEnfant(e, TagNomMachine);
                s.NomPort = TexteEnfant(e, TagPortServeur);
                s.Designation = TexteEnfant(e, TagDesignation);
                Serveurs->Creer(s);
            }
            lu = true;
        }
    } catch (const std::exception&) {
        // Servers created before the exception stay in the table; the link goes through
        // InitialiserPorts, just as when there is no section.
        lu = false;
    }
    if (!lu && ALien)
        ALien->InitialiserPorts();
    bool luAncien = false;
    // Runs once the section's servers are in the table, so that an old entry already known is
    // refused as a duplicate and brings neither a count nor a second shortcut.
    const int32_t importes = ImporterAncienFichier(luAncien);
    // The old file goes once it was read and the servers it gave are saved:
    // a save that fails keeps it, and the next start imports it again.
    const bool garder = !luAncien || (EstModifiable() && !LocauxActifs && importes > 0 && !EcrireSection(ALien));
    if (!garder)
        QFile::remove(CheminAncienFichier());
}

QString TStockageParametresConnexionClient::CheminAncienFichier() const
{
    QString dossier = FDossierExecutable.isEmpty() ? RepertoireExecutable() : FDossierExecutable;
    if (!dossier.endsWith(u'/'))
        dossier += u'/';
    return dossier + NomFichierParamConnex;
}

int32_t TStockageParametresConnexionClient::ImporterAncienFichier(bool& ALu)
{
    ALu = false;
    const QString chemin = CheminAncienFichier();
    // Only a regular file is read (a FIFO would hold the start), and only
    // within the bound. One that was not read is kept, and the journal says
    // why.
    QByteArray octets;
    QString cause;
    const platform::TLectureFichier lecture =
        platform::LireFichierRegulier(chemin, TailleMaximaleParamConnex, octets, &cause);
    // Having no old file is the ordinary case, so it is not reported to the journal, unlike the
    // other outcomes below.
    if (lecture == platform::TLectureFichier::Absent)
        return 0;
    if (lecture != platform::TLectureFichier::Lu) {
        SignalerEchecEcriture(QStringLiteral("Import de %1 impossible, le fichier est gardé").arg(NomFichierParamConnex),
                              cause);
        return 0;
    }
    // Tells that the bytes were read, not that each line was understood: a malformed line ends the
    // import below but leaves this true.
    ALu = true;
    int32_t ajoutes = 0;
    try {
        QString contenu;
        TMemoryStream flux(octets);
        LireContenuFlux(flux, contenu, TEncodage::UTF8(), nullptr);
        // The three replacements bring all line ends down to a single CR before the split. Pairs
        // go first so that "\r\n" does not turn into two; blank lines have no "=" and are skipped
        // anyway.
        contenu.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        contenu.replace(QLatin1String("\n\r"), QLatin1String("\r"));
        contenu.replace(u'\n', u'\r');
        const QString executable = QCoreApplication::applicationFilePath();
        for (const QString& ligne : contenu.split(u'\r')) {
            // A line must hold exactly one "=", so a second one in a value makes three parts and
            // the line is skipped without an error.
            const QStringList parties = ligne.split(u'=');
            if (parties.size() != 2 || parties[0] != QLatin1String("Serveur"))
                continue;
            // "Serveur=Nord:poste1:5000" gives the designation "Nord", the machine "poste1" and
            // the port "5000"; values after the third are ignored. With fewer than three the
            // exception stops the import at that line.
            const QStringList valeurs = parties[1].split(u':');
            if (valeurs.size() < 3)
                throw Exception(Format(QStringLiteral("Mauvais format du fichier de paramètres de connexion : "
                                                      "nombre de valeur trouvées = %d"),
                                       {int32_t(valeurs.size())}));
            TypeCoordonneesServeur s;
            s.Designation = valeurs[0];
            s.NomMachine = valeurs[1];
            s.NomPort = valeurs[2];
            if (Serveurs->Creer(s) == 0)
                continue;
            ++ajoutes;
            // The returned code is not used: the server stays imported even when its shortcut
            // exists already or cannot be written. Machine and port are passed as two separate
            // arguments.
            CreerRaccourci(Format(QStringLiteral("Connexion au serveur %s"), {s.Designation}), executable,
                           {s.NomMachine, s.NomPort}, QString(),
                           QStringLiteral("Connexion à Ostrane Serveur sur le poste \"") + s.NomMachine + u'"',
                           QString(), 0, QString());
        }
    } catch (const std::exception&) {
        // The import is best effort: whatever was added stays.
    }
    return ajoutes;
}

void TStockageParametresConnexionClient::Ecrire(TKorClient* ALien)
{
    EcrireSection(ALien);
}

bool TStockageParametresConnexionClient::EcrireSection(TKorClient* ALien)
{
    // The target follows LocauxActifs at the time of the call, so changing that flag beforehand
    // redirects the save.
    IPersistanceParametresApplicatif* cible = Source();
    if (!cible)
        return false;
    xmlNodePtr section = nullptr;
    cible->GetSection(SectionParametresConnexionClient, 1, true, section);
    TNoeudXML e = nullptr;
    if (cible == DocumentLocal.get())
        AjouterElementTexte(section, TagLocauxActif,
                            LocauxActifs ? QStringLiteral("true") : QStringLiteral("false"), e);
    AjouterElementTexte(section, TagModeDeLogin, QString::number(FModeDeLogin & 0x7F), e);
    // Without a link the port is saved as an empty text, so callers that have one must pass it.
    AjouterElementTexte(section, TagPortUdpServeur, ALien ? ALien->GetPortUdp() : QString(), e);
    TNoeudXML hors = nullptr;
    AjouterElementTexte(section, TagHorsEtab, QString(), hors);
    for (const Cardinal n : Serveurs->Numeros(true)) {
        TypeCoordonneesServeur s;
        Serveurs->LireStrict(n, s);
        TNoeudXML serveur = nullptr;
        AjouterElementTexte(hors, TagServeur, QString(), serveur);
        // The number is saved explicitly so that gaps survive: servers 2 and 5 come back as 2 and
        // 5, not as positions 1 and 2.
        AjouterElementTexte(serveur, TagIndice, QString::number(s.NumeroEtablissement), e);
        AjouterElementTexte(serveur, TagNomMachine, s.NomMachine, e);
        AjouterElementTexte(serveur, TagPortServeur, s.NomPort, e);
        AjouterElementTexte(serveur, TagDesignation, s.Designation, e);
    }
    TNoeudXML dans = nullptr;
    AjouterElementTexte(section, TagDansEtab, QString(), dans);
    // No INDICE is written for inside servers, and Lire gives them number 0.
    for (const Cardinal n : Serveurs->Numeros(false)) {
        TypeCoordonneesServeur s;
        Serveurs->LireStrict(n, s);
        TNoeudXML serveur = nullptr;
        AjouterElementTexte(dans, TagServeur, QString(), serveur);
        AjouterElementTexte(serveur, TagNomMachine, s.NomMachine, e);
        AjouterElementTexte(serveur, TagPortServeur, s.NomPort, e);
        AjouterElementTexte(serveur, TagDesignation, s.Designation, e);
    }
    // Lire uses this answer to decide whether the old file may go; Ecrire drops it.
    return cible->Sauvegarder();
}

void TStockageParametresConnexionClient::SetLocauxActifs(bool AValeur, TKorClient* ALien)
{
    // Without a per-machine document the request is ignored, and an unchanged value causes no
    // save.
    if (AValeur == LocauxActifs || !DocumentLocal)
        return;
    // The order matters: this save still goes to the document being left. Once the flag has
    // changed, Source() designates the other one, from which Lire replaces the table and to which
    // the last save goes.
    Ecrire(ALien);
    LocauxActifs = AValeur;
    Lire(ALien);
    Ecrire(ALien);
}

IPtr<IStockageParametresConnexionClient> StockageParametresConnexionClient()
{
    return GetExtensionTypee<IStockageParametresConnexionClient>();
}

} // namespace sorv
