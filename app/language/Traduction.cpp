/*
 * Texts are joined in two passes: the CHAINES resource fills a table by name, then the DRC lists
 * tie each name to an identifier and code module, adding the code's own text where no translation
 * exists. A language change builds a second table beside the one in use and swaps it in later, so
 * lookups keep answering meanwhile. One shared dictionary is built on demand by the main thread,
 * and other threads reach it through a plain pointer under a lock. When it cannot be built, string
 * loading falls back to the texts held by the code module.
 */
#include "app/language/Traduction.h"

#include "app/files/EntitesSgml.h"
#include "app/files/FichierTexte.h"
#include "app/frame/ApplicationKorvane.h"
#include "core/services/DictionnaireExtensions.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace sorv {

SORV_DEFINIR_CLASSE(TDictionnaireTraductions, TObjetInterfacable, nullptr, nullptr)

namespace {

// Markers are searched literally, not parsed as XML: an entry must read cle="NAME">text</chaine>,
// with nothing between the closing quote and the bracket.
const QString SCleOuvrante = QStringLiteral("cle=\"");
const QString SFinCle = QStringLiteral("\">");
const QString SFinChaine = QStringLiteral("</chaine>");
const QString SDefine = QStringLiteral("#define ");
const QString SValeurDRCIncorrecte = QStringLiteral("Liste de chaînes de ressources incorrecte : ");

// A developer's DRC file is small; a larger one is refused before reading.
constexpr int64_t TailleMaximaleDRC = 16 * 1024 * 1024;

const TEntitesSgml& Entites()
{
    static const TEntitesSgml e;
    return e;
}

QString DecoderTexteDRC(const QByteArray& AOctets)
{
    TMemoryStream flux(AOctets);
    QString texte;
    LireContenuFlux(flux, texte, TEncodage::Ansi(), nullptr);
    return texte;
}

} // namespace

// ------------------------------------------------------------------ table

bool TTableTraductions::CreerTraduction(const QString& ACle, int32_t AIdRessource, const TModuleCode* AModule,
                                        const QString& AValeur)
{
    // The lower-cased name is the key, while the entry keeps the spelling it was given.
    const QString cle = ACle.toLower();
    if (FDictParCle.contains(cle))
        return false;
    auto t = std::make_shared<TTraduction>(ACle, AIdRessource, AModule, AValeur);
    // Identifier 0 with a null module means "not linked yet". Such entries stay out of the second
    // index, where they would all share one key.
    if (AIdRessource != 0 || AModule)
        FDictParIdRessource.insert({AIdRessource, AModule}, t.get());
    // This index owns the entry and the other holds a bare pointer to it, so get() has to come
    // before the move.
    FDictParCle.insert(cle, std::move(t));
    return true;
}

void TTableTraductions::ModifierTraduction(TTraduction* AArticleTraduction, int32_t AIdRessource,
                                           const TModuleCode* AModule)
{
    // The old pair must leave the index before the fields change, since the key to remove is made
    // from them.
    if (AArticleTraduction->FIdRessource != 0 || AArticleTraduction->FModule)
        FDictParIdRessource.remove({AArticleTraduction->FIdRessource, AArticleTraduction->FModule});
    AArticleTraduction->FIdRessource = AIdRessource;
    AArticleTraduction->FModule = AModule;
    if (AIdRessource != 0 || AModule)
        FDictParIdRessource.insert({AIdRessource, AModule}, AArticleTraduction);
}

TTraduction* TTableTraductions::ChercherTraduction(const QString& ACle) const
{
    const auto it = FDictParCle.constFind(ACle.toLower());
    return it == FDictParCle.constEnd() ? nullptr : it.value().get();
}

TTraduction* TTableTraductions::ChercherTraduction(int32_t AIdRessource, const TModuleCode* AModule) const
{
    return FDictParIdRessource.value({AIdRessource, AModule}, nullptr);
}

void TTableTraductions::PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation)
{
    if (!APersonnalisation)
        return;
    // as_const keeps the hash from detaching. The entries themselves remain writable, and both
    // indexes see the new text because they point to the same object.
    for (const auto& t : std::as_const(FDictParCle))
        APersonnalisation->PersonnaliserValeur(t->FValeur);
}

// ------------------------------------------------------------- dictionary

TDictionnaireTraductions::TDictionnaireTraductions(const QString& ANomFichierDRC)
    : TObjetInterfacable(true), FTable(std::make_unique<TTableTraductions>()),
      FModule(ModuleCodePrincipal()->ModuleRessources()), FNomFichierDRC(ANomFichierDRC)
{
    // The order decides which text wins. Translations go in first, so the DRC pass finds their
    // names and merely links them; the other way round, CreerTraduction would refuse each
    // translation whose name already had the code's text.
    ChargerChaines(FModule, *FTable);
    ChargerDRC(*FTable);
}

TDictionnaireTraductions::~TDictionnaireTraductions() = default;

void TDictionnaireTraductions::ChargerChaines(const HModuleLangue& AModule, TTableTraductions& ATable)
{
    // With no module, or one without CHAINES, the table is left as it is and the texts come from
    // the DRC lists alone.
    if (AModule && AModule->ContientRessource(QStringLiteral("CHAINES")))
        ChargerChaines(AModule->Ressource(QStringLiteral("CHAINES")), ATable);
}

void TDictionnaireTraductions::ChargerChaines(const QByteArray& AChaines, TTableTraductions& ATable)
{
    const QString texte = QString::fromUtf8(AChaines);
    // For cle="OK">Oui</chaine> at position 0, the name starts at 5 and ends at 7, the value runs
    // from 9 to 12, and the next search starts at 21.
    qsizetype p = 0;
    for (;;) {
        const qsizetype cle = texte.indexOf(SCleOuvrante, p);
        if (cle < 0)
            break;
        const qsizetype debutNom = cle + SCleOuvrante.size();
        const qsizetype finNom = texte.indexOf(SFinCle, debutNom);
        // An entry cut short ends the reading without an error; those before it are kept.
        if (finNom < 0)
            break;
        const qsizetype debutValeur = finNom + SFinCle.size();
        const qsizetype finValeur = texte.indexOf(SFinChaine, debutValeur);
        if (finValeur < 0)
            break;
        p = finValeur + SFinChaine.size();
        const QString nom = DecoderEntites(texte.mid(debutNom, finNom - debutNom), Entites(), false);
        // Entities are decoded after the value is cut out and its line ends adjusted, so an
        // encoded bracket cannot end the value early and a line break written as an entity is not
        // adjusted.
        const QString valeur = DecoderEntites(
            AjusterFinsDeLigne(texte.mid(debutValeur, finValeur - debutValeur), TStyleFinDeLigne::tlbsCRLF),
            Entites(), false);
        // The result is ignored on purpose: a repeated name is dropped. Identifier 0 leaves the
        // entry waiting for AnalyserDRC to link it.
        ATable.CreerTraduction(nom, 0, nullptr, valeur);
    }
}

void TDictionnaireTraductions::ChargerDRC(TTableTraductions& ATable)
{
    if (!FNomFichierDRC.isEmpty()) {
        // A missing file has size 0 here, so it passes this test and is left to the opening below.
        if (QFileInfo(FNomFichierDRC).size() > TailleMaximaleDRC)
            throw EReadError(SReadError);
        TFichierTexte f(FNomFichierDRC, TModeFichier::Lecture);
        QString texte;
        f.LireContenu(texte, TEncodage::Ansi());
        // The developer's file counts as the main module's list and is read before the compiled-in
        // ones. A name given an identifier here raises the duplicate error if one of those defines
        // it again.
        AnalyserDRC(ATable, texte, ModuleCodePrincipal());
    }
    for (TModuleCode* m : ModulesCode()) {
        if (m->CheminDRC().isEmpty())
            continue;
        QFile f(m->CheminDRC());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        AnalyserDRC(ATable, DecoderTexteDRC(f.readAll()), m);
    }
}

void TDictionnaireTraductions::AnalyserDRC(TTableTraductions& ATable, const QString& ATexte,
                                           const TModuleCode* AModule)
{
    // Two cursors move through the same text: p over the #define lines, valeur over the quoted
    // values. Values are searched from the last one read, so they must follow the order of their
    // definitions.
    qsizetype valeur = 0;
    qsizetype p = 0;
    for (;;) {
        const qsizetype d = ATexte.indexOf(SDefine, p);
        if (d < 0)
            break;
        const qsizetype debutNom = d + SDefine.size();
        const qsizetype espace = ATexte.indexOf(u' ', debutNom);
        // No name could be isolated, so the message quotes up to 64 characters of the text
        // instead.
        if (espace < 0 || espace == debutNom)
            throw EConvertError(SValeurDRCIncorrecte + ATexte.mid(debutNom, 64));
        const QString nom = ATexte.mid(debutNom, espace - debutNom);
        bool ok = false;
        // The identifier takes exactly five characters. In "#define RS_A 00012" the name starts at
        // 8, the space is at 12, the identifier is 12 and the search resumes at 18.
        const int32_t id = ATexte.mid(espace + 1, 5).toInt(&ok);
        if (!ok || ATexte.mid(espace + 1, 5).size() != 5 || id <= 0 || id > 65535)
            throw EConvertError(SValeurDRCIncorrecte + nom);
        p = espace + 6;
        // A name already present with identifier 0 came from CHAINES; another identifier means an
        // earlier #define has claimed it.
        if (TTraduction* t = ATable.ChercherTraduction(nom)) {
            if (t->FIdRessource != 0)
                // The dictionary is being built: the code's own text.
                throw Exception(ModuleCodePrincipal()->ChaineInterne(rs::Traduction_RS_ChaineDupliquee.Identifiant) +
                                nom);
            // The translated value stays and gains its identifier; the code's text is not even
            // read.
            ATable.ModifierTraduction(t, id, AModule);
        } else {
            const QString texte = LireValeurDRC(nom, ATexte, valeur);
            if (!texte.isEmpty())
                ATable.CreerTraduction(nom, id, AModule, texte);
        }
    }
}

QString TDictionnaireTraductions::LireValeurDRC(const QString& ANom, const QString& ATexte, qsizetype& APosition)
{
    // The leading tab and the trailing comma make the whole name match, so RS_A is not found
    // inside RS_AB.
    const QString ligne = u'\t' + ANom + QStringLiteral(",\t");
    const qsizetype l = ATexte.indexOf(ligne, APosition);
    // A name without a value line gives an empty text and leaves APosition unmoved, so the
    // following names are still found.
    if (l < 0)
        return {};
    qsizetype i = l + ligne.size();
    if (i < ATexte.size() && ATexte.at(i) == u'L')
        ++i;
    if (i >= ATexte.size() || ATexte.at(i) != u'"')
        throw EConvertError(SValeurDRCIncorrecte + ANom);
    ++i;
    QString r;
    for (;;) {
        if (i >= ATexte.size())
            throw EConvertError(SValeurDRCIncorrecte + ANom);
        const QChar c = ATexte.at(i++);
        if (c == u'"')
            break;
        if (c != u'\\') {
            r += c;
            continue;
        }
        if (i >= ATexte.size())
            throw EConvertError(SValeurDRCIncorrecte + ANom);
        const QChar e = ATexte.at(i++);
        if (e == u'r') {
            r += u'\r';
        } else if (e == u'n') {
            r += u'\n';
        } else if (e == u'x') {
            bool ok = false;
            // The escape takes four characters read as hexadecimal: \x00E9 gives é. Signs are
            // refused explicitly because toUInt would accept "+0E9".
            const QString hexa = ATexte.mid(i, 4);
            const uint code = hexa.toUInt(&ok, 16);
            if (!ok || hexa.size() != 4 || hexa.startsWith(u'+') || hexa.startsWith(u'-'))
                throw EConvertError(SValeurDRCIncorrecte + ANom);
            r += QChar(char16_t(code));
            i += 4;
        } else {
            r += e;
        }
    }
    APosition = i;
    return AjusterFinsDeLigne(r, TStyleFinDeLigne::tlbsCRLF);
}

bool TDictionnaireTraductions::PeutChanger(const HModuleLangue& AModule)
{
    QMutexLocker verrou(&FSection);
    // The new table is built aside. A refusal or an exception leaves the current one, and one
    // already waiting, untouched.
    auto table = std::make_unique<TTableTraductions>();
    try {
        ChargerChaines(AModule, *table);
    } catch (const EConvertError&) {
        // A module whose texts cannot be read is refused like one without texts.
        return false;
    }
    // This count must come before the DRC pass, whose entries would hide a module without texts. A
    // null module is refused here too.
    if (table->NombreArticles() == 0)
        return false;
    // Outside the try block: an error in the DRC lists goes to the caller instead of counting as a
    // refusal.
    ChargerDRC(*table);
    FTableEnAttente = std::move(table);
    FModuleEnAttente = AModule;
    return true;
}

// The argument is unused: what takes effect is the table and module kept by the last successful
// PeutChanger. Without one, or on a second call, nothing changes.
void TDictionnaireTraductions::Changer(const HModuleLangue&)
{
    QMutexLocker verrou(&FSection);
    if (!FTableEnAttente)
        return;
    FTable = std::move(FTableEnAttente);
    FModule = std::move(FModuleEnAttente);
}

QString TDictionnaireTraductions::ValeurParCle(const QString& ACle)
{
    QMutexLocker verrou(&FSection);
    const TTraduction* t = FTable->ChercherTraduction(ACle);
    return t ? t->FValeur : QString();
}

QString TDictionnaireTraductions::ValeurParIdRessource(int32_t AIdRessource, const TModuleCode* AModule)
{
    QMutexLocker verrou(&FSection);
    const TTraduction* t = FTable->ChercherTraduction(AIdRessource, AModule);
    return t ? t->FValeur : QString();
}

void TDictionnaireTraductions::Personnaliser(IPersonnalisationTraductions* APersonnalisation)
{
    QMutexLocker verrou(&FSection);
    // Changes the current table alone; one built by a later language change starts from
    // unpersonalised texts. The lock is recursive, so the callback may query the dictionary from
    // this thread.
    FTable->PersonnaliserTraductions(APersonnalisation);
}

bool TDictionnaireTraductions::EstCharge()
{
    QMutexLocker verrou(&FSection);
    if (!FModule)
        return false;
    // Both routes must give a non-empty text: by identifier, which needs the DRC link, and by
    // name.
    const TTraduction* parId = FTable->ChercherTraduction(IdLocaleModuleDeRessources, ModuleCodePrincipal());
    const TTraduction* parNom =
        FTable->ChercherTraduction(QString::fromLatin1(rs::ChangementDeLangue_RS_LocaleModuleDeRessources.Nom));
    return parId && !parId->FValeur.isEmpty() && parNom && !parNom->FValeur.isEmpty();
}

// --------------------------------------------------------------- singleton

namespace {

struct TEtatDictionnaire {
    // Guards Dictionnaire: lookups from other threads read it under this lock.
    QMutex Verrou;
    IPtr<IDictionnaireTraductions> Dictionnaire;
    // Same object as Dictionnaire, set and cleared with it under Verrou. Other threads use this
    // pointer so that they leave the reference count alone.
    TDictionnaireTraductions* Objet = nullptr;
    bool EnConstruction = false;
    bool Termine = false;
    bool Enregistre = false;
    QString FichierDRC;
};

TEtatDictionnaire& EtatDictionnaire()
{
    static TEtatDictionnaire e;
    return e;
}

} // namespace

IPtr<IDictionnaireTraductions> TSingletonDictionnaireTraductions::GetDictionnaire()
{
    TEtatDictionnaire& e = EtatDictionnaire();
    if (!EstThreadPrincipal())
        return {};
    {
        QMutexLocker verrou(&e.Verrou);
        if (e.Dictionnaire)
            return e.Dictionnaire;
    }
    // Reached when the construction itself asks for a resource string. Returning nothing sends
    // that caller to the code's own text instead of recursing.
    if (e.EnConstruction)
        return {};
    e.EnConstruction = true;
    IPtr<IDictionnaireTraductions> d;
    TDictionnaireTraductions* objet = nullptr;
    try {
        // Built without holding Verrou, which is not recursive: a string loaded during
        // construction takes it on this same thread. On failure the flag is reset, so a later call
        // can try again.
        objet = New<TDictionnaireTraductions>(e.FichierDRC);
        d = objet;
    } catch (...) {
        e.EnConstruction = false;
        throw;
    }
    e.EnConstruction = false;
    // After the end the dictionary belongs to the caller alone: it is neither kept nor told of
    // language changes.
    if (e.Termine)
        return d;
    AjouterNotifiableChangementDeLangue(d.get());
    {
        QMutexLocker verrou(&e.Verrou);
        e.Dictionnaire = d;
        e.Objet = objet;
    }
    // Liberer allows several dictionaries in one run, but the finaliser is registered once.
    if (!e.Enregistre) {
        e.Enregistre = true;
        TClasseFinalisable::Enregistrer(&TSingletonDictionnaireTraductions::Finaliser);
    }
    return d;
}

void TSingletonDictionnaireTraductions::Liberer()
{
    TEtatDictionnaire& e = EtatDictionnaire();
    IPtr<IDictionnaireTraductions> d;
    {
        QMutexLocker verrou(&e.Verrou);
        // Readers hold Verrou while using Objet, so none is still inside once it is cleared. The
        // reference moves to a local, so it is released after the lock.
        d = std::move(e.Dictionnaire);
        e.Objet = nullptr;
    }
    if (d)
        SupprimerNotifiableChangementDeLangue(d.get());
}

void TSingletonDictionnaireTraductions::Finaliser()
{
    Liberer();
    EtatDictionnaire().Termine = true;
}

QString LoadResourceStringTranslated(int32_t AIdRessource, const TModuleCode* AModule)
{
    constexpr qsizetype TailleTampon = 4096;
    TEtatDictionnaire& e = EtatDictionnaire();
    // After the end, a dictionary would be built for every string and not kept.
    if (EstThreadPrincipal() && !e.Termine) {
        try {
            // Called for its effect of building the dictionary. After a failure the next string
            // loaded on the main thread tries again.
            TSingletonDictionnaireTraductions::GetDictionnaire();
        } catch (const std::exception&) {
            // No dictionary: the code's own texts.
        }
    }
    {
        QMutexLocker verrou(&e.Verrou);
        // The lock is held through the lookup so that Liberer cannot drop the object meanwhile.
        // Once a dictionary exists its answer is final, even when empty.
        if (e.Objet)
            return e.Objet->ValeurParIdRessource(AIdRessource, AModule);
    }
    return AModule ? AModule->ChaineInterne(AIdRessource).left(TailleTampon) : QString();
}

QString LoadResString(const TChaineRessource& AChaine)
{
    return LoadResourceStringTranslated(AChaine.Identifiant, ModuleCodePrincipal());
}

QString LoadStr(int32_t AIdRessource)
{
    constexpr qsizetype TailleTampon = 1024;
    // Bypasses the dictionary, so the text is untranslated. A module that holds the identifier
    // with an empty text still ends the search.
    for (const TModuleCode* m : ModulesCode())
        if (m->ContientChaine(AIdRessource))
            return m->ChaineInterne(AIdRessource).left(TailleTampon);
    return {};
}

QString FmtLoadStr(int32_t AIdRessource, std::initializer_list<QVariant> AArgs)
{
    return Format(LoadStr(AIdRessource), AArgs);
}

void DefinirFichierDRC(const QString& ANom)
{
    // Read when a dictionary is built and copied into it, so this must be set before the first
    // string is loaded; one already built keeps its own file name.
    EtatDictionnaire().FichierDRC = ANom;
}

void VerifierModuleRessources()
{
    const IPtr<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
    // Off the main thread no dictionary is returned, so the check raises there as well.
    if (!d || !d->EstCharge())
        throw Exception(LoadResString(rs::Traduction_RS_InstallationIncorrecte));
}

void InscrireVerificationModuleRessources()
{
    TApplicationKorvane::AjouterEtapeInitialisation(&VerifierModuleRessources);
}

namespace {

TNatureExecutable& Nature()
{
    static TNatureExecutable n = TNatureExecutable::NE_Developpement;
    return n;
}

} // namespace

void AppliquerHooksTraductionAuDemarrage()
{
    // Both outcomes below replace this value, so a second call does nothing.
    if (Nature() != TNatureExecutable::NE_Developpement)
        return;
    bool charge = false;
    try {
        charge = ChargerModuleDeLangue(QString(), nullptr);
    } catch (const std::exception&) {
        charge = false;
    }
    Nature() = charge ? TNatureExecutable::NE_DeveloppementRoute : TNatureExecutable::NE_SansModuleDeLangue;
}

TNatureExecutable UNatureExecutable()
{
    return Nature();
}

void DefinirNatureExecutable(TNatureExecutable ANature)
{
    // A value other than NE_Developpement set before AppliquerHooksTraductionAuDemarrage stops it
    // from loading a module.
    Nature() = ANature;
}

} // namespace sorv
