/*
 * Copies a record's fields into a property tree and back, and loads, saves, lists and edits that
 * tree. A subclass supplies BindOptions, which calls a Bind method per option: in init mode these
 * fill the value tree, the default tree and the descriptions, in the other mode they write tree
 * values back into the fields. Initialiser builds the trees that listing, editing and saving work
 * on, so it comes before them. An edit changes the tree alone until Valider copies it to the
 * record. The file folder and the question callback are shared by all wrappers and guarded by one
 * mutex.
 */
#include "app/options/OptionsWrapper.h"

#include "app/debug/SortieDebug.h"
#include "app/files/FichierAtomique.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/options/SauvegardeurXML.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/services/MessageSimple.h"
#include "core/text/ConversionChaine.h"
#include "platform/DossiersConnus.h"
#include "platform/ServiceSystemd.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <libxml/xmlsave.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TOptionsWrapper, TObject, nullptr, nullptr)

namespace {

// Guards the folder and the callback below. As a function-local static it is built on first use,
// so a call made during static initialisation finds it ready.
QMutex& Verrou()
{
    static QMutex m;
    return m;
}

// Returns a reference to shared state, so the caller must hold Verrou for as long as it uses it.
QString& RepertoireFichiers()
{
    static QString r;
    return r;
}

// An empty function here makes FromFile fall back on QuestionParDefaut.
TOptionsWrapper::TQuestionFichier& Question()
{
    static TOptionsWrapper::TQuestionFichier q;
    return q;
}

bool QuestionParDefaut(const QString& ATexte)
{
    // A service has no one to answer: the file is not read.
    if (ModeSansAffichage())
        return false;
    // Only mrYes is consent; whatever else the dialog returns leaves the file unread.
    return AfficherMessageSimple(true, ATexte, QString(), GMS_Erreur, BMS_Oui | BMS_Non) == mrYes;
}

QString Cle(const QString& APath)
{
    // The tree compares names without regard to case, so the key is folded too: a description
    // given for "Net.Port" is found under "net.port".
    return APath.toLower();
}

bool Membre(const TypeSetOf& S, int V)
{
    // Member V is bit V % 8 of byte V / 8, so member 10 is bit 2 of byte 1. V must lie in 0..255.
    return (S[size_t(V / 8)] >> (V % 8)) & 1;
}

} // namespace

// The trees stay empty here: BindOptions is pure virtual and cannot be reached from this
// constructor, so Initialiser has to be called on the finished object.
TOptionsWrapper::TOptionsWrapper(const QString& ANomOptions) : FNomOptions(ANomOptions) {}

TOptionsWrapper::~TOptionsWrapper() = default;

void TOptionsWrapper::Initialiser()
{
    // Starting from empty trees keeps a second call from mixing in entries or descriptions of the
    // first.
    Vider();
    BindOptions(TypeModeLiaison::mlInitWrapper);
}

void TOptionsWrapper::Valider()
{
    // An option missing from the tree leaves its field as it was. A stored value of the wrong type
    // throws midway, with the fields bound before it already changed.
    BindOptions(TypeModeLiaison::mlValidWrapper);
}

void TOptionsWrapper::Vider()
{
    FValeurOptions.Vider();
    FValeursParDefaut.Vider();
    FAutresInfos.clear();
}

void TOptionsWrapper::Decrire(const QString& APathProp, const QString& ADescr, const QString& AType,
                              const QStringList& ANoms)
{
    FAutresInfos.insert(Cle(APathProp), TAutreInfo{ADescr, AType, ANoms});
}

const TAutreInfo* TOptionsWrapper::Info(const QString& APathProp) const
{
    // The pointer leads into the hash and is good only until the next Decrire or Vider. An option
    // never described gives null, which the callers below handle.
    const auto it = FAutresInfos.constFind(Cle(APathProp));
    return it == FAutresInfos.cend() ? nullptr : &it.value();
}

// One body for the scalar types. Init mode puts the live value in one tree and the default in the
// other; the other mode reads the value tree, and a missing path leaves AVal untouched.
#define SORV_BIND(TYPE, AJOUT, LECTURE)                                                                     \
    void TOptionsWrapper::Bind(const QString& APathProp, TYPE& AVal, const TYPE& AValDef, const QString& ADescr, \
                               TypeModeLiaison AMode)                                                       \
    {                                                                                                       \
        if (AMode == TypeModeLiaison::mlInitWrapper) {                                                      \
            FValeurOptions.AJOUT(APathProp, AVal);                                                          \
            FValeursParDefaut.AJOUT(APathProp, AValDef);                                                    \
            Decrire(APathProp, ADescr);                                                                     \
        } else if (const TypeValeurProp* v = FValeurOptions.Trouver(APathProp))                             \
            AVal = v->LECTURE();                                                                            \
    }

// The accessor must match the type the Ajouter overload stores, because the As methods check the
// tag and throw rather than convert.
SORV_BIND(int32_t, Ajouter, AsInteger)
SORV_BIND(uint32_t, Ajouter, AsCardinal)
SORV_BIND(int64_t, Ajouter, AsInt64)
SORV_BIND(long double, Ajouter, AsExtended)
SORV_BIND(QString, Ajouter, AsString)
SORV_BIND(bool, Ajouter, AsBoolean)
#undef SORV_BIND

void TOptionsWrapper::BindTDateTime(const QString& APathProp, TDateTime& AVal, const TDateTime& AValDef,
                                    const QString& ADescr, TypeModeLiaison AMode)
{
    if (AMode == TypeModeLiaison::mlInitWrapper) {
        // AsTDateTime accepts only a value tagged as a date, so the entry must go in through the
        // date call and not through a Bind overload.
        FValeurOptions.AjouterTDateTime(APathProp, AVal);
        FValeursParDefaut.AjouterTDateTime(APathProp, AValDef);
        Decrire(APathProp, ADescr);
    } else if (const TypeValeurProp* v = FValeurOptions.Trouver(APathProp))
        AVal = v->AsTDateTime();
}

void TOptionsWrapper::Bind(const QString& APathProp, TProprietes& AVal, const TProprietes& AValDef,
                           const QString& ADescr, TypeModeLiaison AMode)
{
    // On the way back Lier replaces the whole content of AVal with a copy of the stored sub-tree;
    // entries found only in AVal are lost.
    if (AMode == TypeModeLiaison::mlInitWrapper) {
        FValeurOptions.Ajouter(APathProp, AVal);
        FValeursParDefaut.Ajouter(APathProp, AValDef);
        Decrire(APathProp, ADescr);
    } else
        FValeurOptions.Lier(APathProp, AVal, TypeSensLiaison::sLire);
}

void TOptionsWrapper::BindEnum(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille,
                               const QString& ADescr, const TTypeInfo* ATypeInfoEnum, TypeModeLiaison AMode)
{
    if (AMode == TypeModeLiaison::mlInitWrapper) {
        FValeurOptions.LierEnum(APathProp, AVal, ATaille, TypeSensLiaison::sEcrire);
        // The const_cast is sound because LierEnum only reads through the pointer in sEcrire mode.
        FValeursParDefaut.LierEnum(APathProp, const_cast<void*>(AValDef), ATaille, TypeSensLiaison::sEcrire);
        Decrire(APathProp, ADescr, ATypeInfoEnum ? ATypeInfoEnum->Nom : QString(),
                ATypeInfoEnum ? ATypeInfoEnum->NomsEnum : QStringList());
        return;
    }
    const TypeValeurProp* v = FValeurOptions.Trouver(APathProp);
    if (!v)
        return;
    // An ordinal outside the enumeration would be an invalid value.
    const int32_t ordinal = v->AsInteger();
    // With three names, ordinals 0 to 2 pass while -1 and 3 throw before the field is written. The
    // test relies on an enumeration numbered from 0 without gaps. Without names no range is known
    // and the check is skipped.
    if (ATypeInfoEnum && !ATypeInfoEnum->NomsEnum.isEmpty() &&
        (ordinal < 0 || ordinal >= ATypeInfoEnum->NomsEnum.size()))
        throw ERangeError(QStringLiteral("Valeur hors limites pour %1 : %2").arg(APathProp).arg(ordinal));
    FValeurOptions.LierEnum(APathProp, AVal, ATaille, TypeSensLiaison::sLire);
}

void TOptionsWrapper::BindSet(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille,
                              const QString& ADescr, const TTypeInfo* ATypeInfoSetof, TypeModeLiaison AMode)
{
    if (AMode == TypeModeLiaison::mlInitWrapper) {
        FValeurOptions.AjouterSet(APathProp, AVal, ATaille);
        FValeursParDefaut.AjouterSet(APathProp, AValDef, ATaille);
        // Only a set over an enumeration gets a type name and member names. Other sets keep empty
        // texts, and GetStrType and GetStrValeur then fall back on the generic type name and on
        // numbers.
        const TTypeInfo* element = ATypeInfoSetof ? ATypeInfoSetof->TypeElement : nullptr;
        const bool nomme = element && element->Kind == TTypeKind::tkEnumeration;
        Decrire(APathProp, ADescr, nomme ? QStringLiteral("set of ") + element->Nom : QString(),
                nomme ? element->NomsEnum : QStringList());
        return;
    }
    // A missing path leaves the field unchanged, so the false result needs no handling.
    FValeurOptions.GetSet(APathProp, AVal, ATaille);
}

void TOptionsWrapper::AddSubTree(const QString& ANomClef)
{
    // Each tree is tested on its own, so a sub-tree already present in one keeps its content while
    // the other still gains an empty one.
    if (!FValeurOptions.ProprieteExiste(ANomClef))
        FValeurOptions.Ajouter(ANomClef, TProprietes());
    if (!FValeursParDefaut.ProprieteExiste(ANomClef))
        FValeursParDefaut.Ajouter(ANomClef, TProprietes());
}

// ------------------------------------------------------------------ file

void TOptionsWrapper::DefinirRepertoireFichiers(const QString& ARepertoire)
{
    QMutexLocker l(&Verrou());
    RepertoireFichiers() = ARepertoire;
}

void TOptionsWrapper::DefinirQuestionFichier(TQuestionFichier AQuestion)
{
    QMutexLocker l(&Verrou());
    Question() = std::move(AQuestion);
}

QString TOptionsWrapper::FichierSauvegarde() const
{
    QString rep;
    {
        // The lock covers just the copy of the folder; the path is built from the local copy
        // afterwards.
        QMutexLocker l(&Verrou());
        rep = RepertoireFichiers();
    }
    if (rep.isEmpty())
        rep = QFileInfo(platform::CheminExecutable()).absolutePath();
    return platform::JoindreChemin(rep, FNomOptions + QStringLiteral(".xml"));
}

bool TOptionsWrapper::LireFichierDeConfiance(const QString& AChemin, QByteArray& AContenu)
{
    // Cleared first, so each refusal below hands back an empty buffer.
    AContenu.clear();
    // Opened once without following a link, then checked and read through
    // the same descriptor: the file checked is the file read.
    const int fd = ::open(QFile::encodeName(AChemin).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // A symbolic link as last path component fails the open and ends here. O_NONBLOCK keeps a FIFO
    // without a writer from blocking the open; the regular-file test then turns it down.
    if (fd < 0) {
        FRaisonRefus = QStringLiteral("ouverture impossible");
        return false;
    }
    // Closes the descriptor on each return below.
    struct Fermeture {
        int F;
        ~Fermeture() { ::close(F); }
    } fermeture{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        FRaisonRefus = QStringLiteral("pas un fichier ordinaire");
        return false;
    }
    // Another owner could change the content or the mode at any moment, so only root and the
    // effective user are accepted.
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        FRaisonRefus = QStringLiteral("propriétaire non autorisé");
        return false;
    }
    // Mode 0644, which ToFile asks for, passes; 0664 is refused for its group write bit.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        FRaisonRefus = QStringLiteral("modifiable par le groupe ou les autres");
        return false;
    }
    if (st.st_size > TailleMaxFichier) {
        FRaisonRefus = QStringLiteral("trop volumineux");
        return false;
    }
    QFile f;
    // DontCloseHandle leaves closing to Fermeture; otherwise the same descriptor would be closed
    // twice.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        FRaisonRefus = QStringLiteral("lecture impossible");
        return false;
    }
    // Asking for one byte above the limit reveals a file that grew after fstat: 4194305 bytes read
    // means too large, where a read of exactly the limit would cut it silently.
    AContenu = f.read(TailleMaxFichier + 1);
    if (AContenu.size() > TailleMaxFichier) {
        AContenu.clear();
        FRaisonRefus = QStringLiteral("trop volumineux");
        return false;
    }
    return true;
}

void TOptionsWrapper::FromFile()
{
    // RaisonRefus describes the latest call, so an earlier reason must not survive.
    FRaisonRefus.clear();
    const QString chemin = FichierSauvegarde();
    QFileInfo info(chemin);
    // exists() follows links and is false for a dangling one. The isSymLink test sends that case
    // on to the open, which refuses it with a warning instead of reporting "absent".
    if (!info.exists() && !info.isSymLink()) {
        FRaisonRefus = QStringLiteral("absent");
        return;
    }
    QByteArray contenu;
    if (!LireFichierDeConfiance(chemin, contenu)) {
        // The operator must hear that the options asked for are not in force.
        EnvoyerAvertissement(QStringLiteral("Fichier d'options ignoré (%1) : %2").arg(FRaisonRefus, chemin));
        return;
    }
    TQuestionFichier question;
    {
        QMutexLocker l(&Verrou());
        // Copied under the lock but called outside it: the callback may wait on a user or call
        // DefinirQuestionFichier, which would deadlock on this non-recursive mutex.
        question = Question();
    }
    // Asked after the checks, so no one is questioned about a file that would be refused. What
    // gets parsed is the content already in memory, whatever happens to the file during the
    // dialog.
    const QString texte = Format(SQuestionFichierOptions, {ClassName()});
    if (!(question ? question(texte) : QuestionParDefaut(texte))) {
        FRaisonRefus = QStringLiteral("refusé");
        return;
    }
    try {
        DocumentXML doc = ChargerXML(contenu);
        TSauvegardeurXML::LireXML(FValeurOptions, xmlDocGetRootElement(doc.get()));
        // Inside the try, so that a wrong type or an out-of-range ordinal counts as a bad file
        // just like malformed XML.
        Valider();
    } catch (const std::exception& e) {
        // A bad file goes; what was copied before the fault stays.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        FRaisonRefus = ex ? ex->Message() : QString::fromUtf8(e.what());
        EnvoyerSortieDebug(QStringLiteral("Fichier d'options incorrect, supprimé (%1) : %2").arg(FRaisonRefus, chemin));
        DeleteFile();
    }
}

void TOptionsWrapper::ToFile()
{
    try {
        DocumentXML doc = NouveauDocumentXML(QStringLiteral("Options"));
        // Writes the tree, not the record: a field changed directly since Initialiser is not
        // saved.
        TSauvegardeurXML::EcrireXML(FValeurOptions, xmlDocGetRootElement(doc.get()));
        xmlChar* texte = nullptr;
        int taille = 0;
        xmlDocDumpFormatMemoryEnc(doc.get(), &texte, &taille, "UTF-8", 1);
        // No text means the dump failed; returning here leaves the existing file alone.
        if (!texte)
            return;
        // Copies the bytes, since the libxml2 buffer is released on the next line.
        const QByteArray octets(reinterpret_cast<const char*>(texte), taille);
        xmlFree(texte);
        // Readable by all, writable by the owner only: the reading side
        // trusts nothing else.
        EcrireFichierAtomique(FichierSauvegarde(), octets,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
    } catch (...) {
        // The file on disk keeps the previous options; the caller has no use for the failure.
        SignalerExceptionIgnoree("saving the developer options", TNiveauExceptionIgnoree::Critique);
    }
}

void TOptionsWrapper::DeleteFile()
{
    QFile::remove(FichierSauvegarde());
}

// ------------------------------------------------------------------ listing and editing

int32_t TOptionsWrapper::GetNbOptions() const
{
    // Counts leaves at every depth; a sub-tree itself, empty or not, is no option.
    return int32_t(FValeurOptions.Feuilles().size());
}

TypeCoupleEnumere TOptionsWrapper::Option(int32_t ANumero) const
{
    // The number is a position in the depth-first leaf list, rebuilt at each call, so adding or
    // removing an entry shifts the numbers after it. The result points at the value inside the
    // tree.
    const QList<TypeCoupleEnumere> f = FValeurOptions.Feuilles();
    if (ANumero < 0 || ANumero >= f.size())
        throw EExceptionProprieteInexistante(Format(SIndexProprieteHorsLimites, {ANumero}));
    return f[ANumero];
}

QString TOptionsWrapper::GetStrIdentifiant(int32_t ANumero) const
{
    return Option(ANumero).PathProp;
}

QString TOptionsWrapper::GetStrDescription(int32_t ANumero) const
{
    const TAutreInfo* i = Info(Option(ANumero).PathProp);
    return i ? i->Description : QString();
}

QString TOptionsWrapper::GetStrType(int32_t ANumero) const
{
    // Indexed by the ordinal of TypeTypeProp: the order must follow that enumeration, and a new
    // kind needs a name here.
    static const char* const kNoms[] = {"Integer", "Cardinal", "Int64",      "Extended", "STRING",
                                        "Boolean", "Proprietes", "Set", "Blob",     "TDateTime"};
    const TypeCoupleEnumere o = Option(ANumero);
    const TAutreInfo* i = Info(o.PathProp);
    if (i && !i->StrDuType.isEmpty())
        return i->StrDuType;
    return QString::fromLatin1(kNoms[int(o.ValeurProp->TypeProp)]);
}

QString TOptionsWrapper::GetStrValeur(int32_t ANumero) const
{
    const TypeCoupleEnumere o = Option(ANumero);
    const TypeValeurProp& v = *o.ValeurProp;
    const TAutreInfo* i = Info(o.PathProp);
    const QStringList noms = i ? i->ListeEnum : QStringList();
    switch (v.TypeProp) {
    case TypeTypeProp::tvInteger:
        // An ordinal without a name, or an option without names, is shown as a plain number.
        return v.VInteger >= 0 && v.VInteger < noms.size() ? noms[v.VInteger] : QString::number(v.VInteger);
    case TypeTypeProp::tvCardinal: return QString::number(v.VCardinal);
    case TypeTypeProp::tvInt64: return QString::number(v.VInt64);
    case TypeTypeProp::tvExtended: return TexteExtended(v.VExtended);
    case TypeTypeProp::tvString: return QString::fromUtf8(v.VString);
    case TypeTypeProp::tvBoolean: return v.VBoolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TypeTypeProp::tvProprietes: return QStringLiteral("...");
    case TypeTypeProp::tvSet: {
        if (noms.isEmpty()) {
            QString s;
            TEncodageSetOf::EncoderSetOfEnCHaine(s, v.VSet);
            return s;
        }
        QStringList membres;
        // With names Lu and Ma, members 0 and 5 give "[Lu, 5]": a member past the names is printed
        // as its number.
        for (int m = 0; m < 256; ++m)
            if (Membre(v.VSet, m))
                membres << (m < noms.size() ? noms[m] : QString::number(m));
        return u'[' + membres.join(QStringLiteral(", ")) + u']';
    }
    case TypeTypeProp::tvBlob: return QStringLiteral("Blob");
    case TypeTypeProp::tvTDateTime: return TMethodesConversionChaine::TDateTimeToString(v.VTDateTime, false);
    }
    return {};
}

bool TOptionsWrapper::GetEstValeurParDefaut(int32_t ANumero) const
{
    const TypeCoupleEnumere o = Option(ANumero);
    // Trouver throws when the path runs through a plain value; testing first turns that into "no
    // default", hence false.
    const TypeValeurProp* d = FValeursParDefaut.ProprieteExiste(o.PathProp) ? FValeursParDefaut.Trouver(o.PathProp)
                                                                           : nullptr;
    return d && *d == *o.ValeurProp;
}

bool TOptionsWrapper::EditerOptionNumero(int32_t ANumero, QObject* AParent)
{
    const TypeCoupleEnumere o = Option(ANumero);
    // Edited on a copy, so a cancelled entry leaves the tree as it was. A boolean needs no dialog
    // and is simply flipped.
    TypeValeurProp v = *o.ValeurProp;
    if (v.TypeProp == TypeTypeProp::tvBoolean) {
        v.VBoolean = !v.VBoolean;
        FValeurOptions.Affecter(o.PathProp, v);
        return true;
    }
    if (!FOptionSaisiesDiverses)
        return true;
    const TAutreInfo* i = Info(o.PathProp);
    const QString titre = Format(SModificationOption, {o.PathProp, GetStrType(ANumero)});
    // A value that came back with another type is dropped, because Valider would later throw on
    // it.
    if (FOptionSaisiesDiverses->SaisirValeur(titre, AParent, i ? i->ListeEnum : QStringList(), v) &&
        v.TypeProp == o.ValeurProp->TypeProp)
        FValeurOptions.Affecter(o.PathProp, v);
    return true;
}

void TOptionsWrapper::AffecterValeurParDefautAOptionNumero(int32_t ANumero)
{
    const TypeCoupleEnumere o = Option(ANumero);
    // An option without a recorded default keeps its current value.
    if (FValeursParDefaut.ProprieteExiste(o.PathProp))
        FValeurOptions.Affecter(o.PathProp, *FValeursParDefaut.Trouver(o.PathProp));
}

} // namespace sorv
