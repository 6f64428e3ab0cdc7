// Writes the generated seeds of the fuzz targets, and the dictionaries
// whose words are taken from the program (class names as they travel, order
// identifiers): valid inputs of each reader and objects of every registered
// class, so that fuzzing starts deep in the readers.
//   seed_maker [fuzz folder]    (default: the source tree's fuzz/)
// The output is deterministic; it is committed and regenerated when a
// format changes.
#include "app/files/FichierTexte.h"
#include "core/object/BinaryFormatter.h"
#include "core/params/Parametre.h"
#include "core/params/TableauSerialisable.h"
#include "core/types/BaseSerializer.h"
#include "fuzz/FuzzCommun.h"
#include "net/link/OrdresModificationBaseUtilisateurs.h"
#include "store/netbase/CommandeModification.h"
#include "store/users/GestionBaseUtilisateurs.h"
#include "store/users/InstanciateursBase.h"
#include "net/orders/ServicesInvocablesReseau.h"
#include "net/wire/IPAddress.h"
#include "net/wire/OrdresReseau.h"
#include "store/base/ResultatBase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <functional>

using namespace sorv;

namespace {

// Writes corpus files and dictionaries under one root folder, building most payloads with the
// program's own serialisers and message builder so that they match what the readers expect. Where
// a target has several readers, selector bytes come before the payload. The seed functions hand
// their bytes to Graine, and some also gather words that main passes to Dictionnaire. The order in
// main matters: the root is set first, then types are registered, with further registrations just
// before the groups that write orders and the users base. A seed that cannot be written ends the
// process with status 1.
QString gRacine;

// Creates the target's folder if needed and replaces a seed of the same name, so two seeds of one
// target must not share a name.
void Graine(const QString& ACible, const QString& ANom, const QByteArray& AOctets)
{
    const QString dossier = gRacine + QStringLiteral("/corpus/") + ACible;
    QDir().mkpath(dossier);
    QFile f(dossier + u'/' + ANom);
    // The count returned by write is compared as well, so a partial write is a failure and not a
    // truncated seed taken for a valid one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(AOctets) != AOctets.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Used for the selector bytes in front of a payload: Octet(8) is the single byte 08.
QByteArray Octet(uint8_t v)
{
    return QByteArray(1, char(v));
}

// What AEcrire writes through the plain binary formatter.
QByteArray Binaire(const std::function<void(IFormatter*)>& AEcrire)
{
    TMemoryStream flux;
    {
        // The inner scope destroys the formatter before the stream is read, so nothing it might
        // still hold is missing from the result, and it never outlives the stream it points to.
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false));
        AEcrire(f.get());
    }
    return flux.Data();
}

// A dictionary entry: the bytes as libFuzzer's quoted string.
QByteArray Mot(const QByteArray& AOctets)
{
    QByteArray r = "\"";
    for (char c : AOctets) {
        // Plain char may be signed; without this conversion a byte such as C3 could be negative,
        // failing the range test correctly but printing as a long hexadecimal number.
        const auto u = uint8_t(c);
        // Quotes and backslashes are escaped in hexadecimal like unprintable bytes. The bytes 41
        // 22 0A become A\x22\x0a between quotes; the padding matters because libFuzzer expects two
        // digits after \x.
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\')
            r += c;
        else
            r += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return r + "\"";
}

// Writes one file per target: a line starting with #, which libFuzzer skips, then one quoted entry
// per line. Words are written in the order given, duplicates included.
void Dictionnaire(const QString& ACible, const QList<QByteArray>& AMots, const QByteArray& AEntete)
{
    const QString dossier = gRacine + QStringLiteral("/dict");
    QDir().mkpath(dossier);
    QFile f(dossier + u'/' + ACible + QStringLiteral(".dict"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    f.write("# Written by seed_maker: " + AEntete + "\n");
    for (const QByteArray& m : AMots)
        f.write(Mot(m) + "\n");
}

// Four bytes, least significant first, whatever the host: 0x00123456 gives 56 34 12 00.
QByteArray Long(uint32_t v)
{
    QByteArray r(4, '\0');
    qToLittleEndian(v, r.data());
    return r;
}

// A 32-bit length, then the characters without their terminator: NIL gives 03 00 00 00 4E 49 4C.
// The length counts bytes, which equals characters for the ASCII names used here.
QByteArray NomTransporte(const char* ANom)
{
    return Long(uint32_t(qstrlen(ANom))) + QByteArray(ANom);
}

// ------------------------------------------------------------ objects

struct TObjetGraine {
    // Becomes the end of the seed's file name. For ObjetsBruts it is also what
    // GrainesParametresTableaux filters on, so renaming an entry can remove it from that corpus.
    const char* Nom;
    // Builds its object when called, writes it and lets it go, so nothing is created until Binaire
    // supplies a formatter. The same entry can be run several times.
    std::function<void(IFormatter*)> Ecrire;
};

// Three levels deep, an error holding a cancellation that holds a cause, so that a reader has to
// recurse through results of different classes.
IPtr<IResultat> Arbre()
{
    IPtr<IResultat> r = NouvelleErreur(QStringLiteral("racine é"));
    IPtr<IResultat> enfant = NouvelleAnnulation(QStringLiteral("annulée"));
    enfant->AjouterResultat(NouvelleErreur(QStringLiteral("cause")).get());
    r->AjouterResultat(enfant.get());
    return r;
}

// Returns a writer and writes nothing yet. The value is captured by copy because the writer runs
// after the caller's argument is gone, and each run makes a fresh parameter that Possede frees. P
// fixes the class that travels; V only has to be something its SetValeur accepts.
template <class P, class V>
std::function<void(IFormatter*)> Parametre(const V& AValeur)
{
    return [AValeur](IFormatter* f) {
        Possede<P> p(New<P>(QStringLiteral("Nom")));
        p->SetValeur(AValeur);
        p->SetInfo(7);
        f->WriteObject(p.get(), TFSComplet::Format());
    };
}

// One valid object of each registered class, written as it travels.
QList<TObjetGraine> ObjetsInterfaces()
{
    // These entries go through WriteObjet, the interface route, while ObjetsBruts uses
    // WriteObject. The two lists therefore get different selector bytes in
    // GrainesFormateurBinaire. The last entry writes a null reference.
    return {
        {"terreur", [](IFormatter* f) { f->WriteObjet(NouvelleErreur(QStringLiteral("m")).get(), TFSComplet::Format()); }},
        {"terreurannulation",
         [](IFormatter* f) { f->WriteObjet(NouvelleAnnulation(QStringLiteral("c")).get(), TFSComplet::Format()); }},
        {"arbre_resultats", [](IFormatter* f) { f->WriteObjet(Arbre().get(), TFSComplet::Format()); }},
        {"tresultatbase",
         [](IFormatter* f) {
             // A refusal that contains another one, so that this seed nests two store results
             // where the entries after it carry one each.
             IPtr<IResultat> r(New<TResultatBaseCreationImpossible>(nullptr, QStringLiteral("idx")));
             r->AjouterResultat(New<TResultatBaseArticleInexistant>(nullptr));
             f->WriteObjet(r.get(), TFSComplet::Format());
         }},
        {"tresultatbasesuppression",
         [](IFormatter* f) { f->WriteObjet(IPtr<IResultat>(New<TResultatBaseSuppressionImpossible>()).get(), TFSComplet::Format()); }},
        {"tresultatbasemodification",
         [](IFormatter* f) {
             f->WriteObjet(IPtr<IResultat>(New<TResultatBaseModificationImpossible>(nullptr, QStringLiteral("i"))).get(),
                           TFSComplet::Format());
         }},
        {"tresultatbasedefaut",
         [](IFormatter* f) { f->WriteObjet(IPtr<IResultat>(New<TResultatBaseArticleParDefaut>()).get(), TFSComplet::Format()); }},
        {"nil", [](IFormatter* f) { f->WriteObjet(nullptr, TFSComplet::Format()); }},
    };
}

QList<TObjetGraine> ObjetsBruts()
{
    // Two corpora draw on this list: binary_formatter takes it whole, parametres_tableaux only the
    // names that start with tparametre or tarray. A new parameter class added here under such a
    // name reaches both.
    QList<TObjetGraine> r = {
        {"eexceptionserialisable",
         [](IFormatter* f) {
             // The exception is an ordinary local here, never thrown: it is written and destroyed
             // when the writer returns.
             EExceptionSerialisable e(QStringLiteral("refus"));
             f->WriteObject(&e, TFSComplet::Format());
         }},
        {"eresultat",
         [](IFormatter* f) {
             EResultat e(Arbre().get());
             f->WriteObject(&e, TFSComplet::Format());
         }},
        {"eresultatannulation",
         [](IFormatter* f) {
             EResultatAnnulation e(NouvelleAnnulation(QStringLiteral("a")).get());
             f->WriteObject(&e, TFSComplet::Format());
         }},
        {"eexceptionarretserveurnecessaire",
         [](IFormatter* f) {
             IPtr<IResultat> r(New<TResultatBaseCreationImpossible>(nullptr, QStringLiteral("idx")));
             EExceptionArretServeurNecessaire e(r.get());
             f->WriteObject(&e, TFSComplet::Format());
         }},
        {"tparametrebooleen", Parametre<TParametreBooleen>(true)},
        {"tparametrecardinal", Parametre<TParametreCardinal>(0xFFFFFFF0u)},
        {"tparametreinteger", Parametre<TParametreInteger>(-2)},
        {"tparametreint64", Parametre<TParametreInt64>(int64_t(-5000000000))},
        {"tparametrereal", Parametre<TParametreReal>(2.5)},
        {"tparametresingle", Parametre<TParametreSingle>(1.5f)},
        {"tparametredatetime", Parametre<TParametreDateTime>(45000.5)},
        {"tparametrestring", Parametre<TParametreString>(QStringLiteral("texte é"))},
        {"tparametreduree", Parametre<TParametreDuree>(TypeDuree(2.0))},
        {"tparametreinterface", Parametre<TParametreInterface>(IPtr<IInterface>(NouvelleErreur(QStringLiteral("i"))))},
        {"tparametredomaine",
         [](IFormatter* f) {
             TypeDomaine d;
             d.AjouterSemaine(1);
             // Weeks 1 and 52 leave a wide gap, so the domain is not one continuous run.
             d.AjouterSemaine(52);
             // The first call only makes the writer; the second pair of parentheses runs it at
             // once on f.
             Parametre<TParametreDomaine>(d)(f);
         }},
        {"tparametreobject",
         [](IFormatter* f) {
             Possede<TParametreObject> p(New<TParametreObject>(QStringLiteral("Objet")));
             auto* e = New<TIPEndPoint>(TIPAddress(TypeAddressIPV4InBytes{127, 0, 0, 1}), 80, false);
             // The end point comes from a bare New and is not released here: this flag gives that
             // task to the parameter, and it is set before the value goes in.
             p->SetLibererValeur(true);
             p->SetValeur(e);
             f->WriteObject(p.get(), TFSComplet::Format());
         }},
        {"tarrayofstring",
         [](IFormatter* f) {
             Possede<TArrayOfString> t(New<TArrayOfString>());
             t->Ajouter(QStringLiteral("un"));
             t->Ajouter(QStringLiteral("deux é"));
             f->WriteObject(t.get(), TFSComplet::Format());
         }},
    };
    return r;
}

// The serialiser classes, inside the descriptions of the local services.
QByteArray Description(IInfoServiceInvocable* AInfo)
{
    // AInfo is captured as a bare pointer. That suffices because Binaire runs the writer before
    // returning, while the caller's temporary reference is still alive.
    return Binaire([AInfo](IFormatter* f) { AInfo->Serialiser(f, TFSComplet::Format()); });
}

// ------------------------------------------------------------ targets

void GrainesFormateurBinaire(QList<QByteArray>& AMots)
{
    using L = fuzz::LecteurFormatteur;
    // The prefixes objet_ and brut_ keep the two lists apart in one folder. The null entry, for
    // example, becomes objet_nil: the selector byte for L::Objet, then the null reference.
    for (const TObjetGraine& o : ObjetsInterfaces())
        Graine("binary_formatter", QStringLiteral("objet_") + o.Nom, Octet(uint8_t(L::Objet)) + Binaire(o.Ecrire));
    for (const TObjetGraine& o : ObjetsBruts())
        Graine("binary_formatter", QStringLiteral("brut_") + o.Nom, Octet(uint8_t(L::ObjetBrut)) + Binaire(o.Ecrire));

    Graine("binary_formatter", "suite", Octet(uint8_t(L::Suite)) + Binaire([](IFormatter* f) {
               // One stream mixing the basic types, typed arrays, a block, an interface and an
               // object. The writes lie in the stream in exactly this order, so moving one changes
               // the layout the seed offers to the L::Suite reader.
               f->WriteInteger(-1);
               f->WriteString(QStringLiteral("texte"));
               f->WriteExtended(1.25);
               f->WriteGUID(fuzz::IServiceFuzz::IID);
               const std::vector<int32_t> t{1, 2, 3};
               f->WriteTypeInfo(&t, TypeInfo<std::vector<int32_t>>());
               const std::vector<QString> c{QStringLiteral("a"), QStringLiteral("é")};
               f->WriteTypeInfo(&c, TypeInfo<std::vector<QString>>());
               f->WriteLongWord(2);
               // The string belongs to the block, so the begin and end calls have to stay paired
               // around it.
               f->BeginWriteBlock(QString());
               f->WriteString(QStringLiteral("bloc"));
               f->EndWriteBlock();
               f->WriteObjet(NouvelleErreur(QStringLiteral("m")).get(), TFSComplet::Format());
               EExceptionSerialisable e(QStringLiteral("refus"));
               f->WriteObject(&e, TFSComplet::Format());
           }));

    // One sample feeds two seeds, the whole record and then its two sets alone. The writers below
    // capture it by reference, which holds because Binaire runs them before this function ends.
    TEchantillonFuzz e;
    e.Entier = 0x01020304;
    e.Nom = TypeChaineCourte31Ansi(QStringLiteral("Élève"));
    e.Couleurs = {ECouleurFuzz::Vert, ECouleurFuzz::Blanc};
    e.Plage.Inclure(3);
    // 70 does not fit in a 64-bit mask, so together with 3 it exercises more than the first word
    // of a large set.
    e.Plage.Inclure(70);
    e.Mot = 0xBEEF;
    e.Reel = -0.5;
    e.Grand = -3;
    // The check mark has no place in a single-byte Western code page, so it appears in the wide
    // short string, while Nom above keeps to accented letters.
    e.Large = TypeChaineCourte31(QStringLiteral("large ✓"));
    // The element at index 1 keeps its initial value between two that are set.
    e.Tableau[0] = 7;
    e.Tableau[2] = -7;
    e.Couleur = ECouleurFuzz::Bleu;
    e.Texte = QStringLiteral("texte");
    e.Liste = {4, 5};
    e.Domaine.AjouterSemaine(1);
    e.Domaine.AjouterSemaine(52);
    Graine("binary_formatter", "enregistrement", Octet(uint8_t(L::Enregistrement)) + Binaire([&e](IFormatter* f) {
               fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, e, f);
           }));
    Graine("binary_formatter", "ensembles", Octet(uint8_t(L::Ensembles)) + Binaire([&e](IFormatter* f) {
               // The sets go through their type information here instead of the record's
               // serialiser, which gives the same values another way in.
               f->WriteTypeInfo(&e.Couleurs, TypeInfo<TEnsemble<ECouleurFuzz>>());
               f->WriteTypeInfo(&e.Plage, TypeInfo<TPlageFuzz>());
           }));
    Graine("binary_formatter", "chaines_courtes", Octet(uint8_t(L::ChainesCourtes)) + Binaire([](IFormatter* f) {
               TypeChaineCourte60 large(QStringLiteral("soixante ✓"));
               TypeChaineCourte31Ansi etroite(QStringLiteral("trente et un é"));
               // The serialiser is looked up by type and then given a bare address, so the type
               // named must be that of the variable passed: here large, and etroite in the next
               // call.
               TInfosGlobalesSerialiseurs::GetSerialiseur(TypeInfo<TypeChaineCourte60>())(
                   TypeModeSerialisation::mSerialise, &large, f);
               TInfosGlobalesSerialiseurs::GetSerialiseur(TypeInfo<TypeChaineCourte31Ansi>())(
                   TypeModeSerialisation::mSerialise, &etroite, f);
           }));
    Graine("binary_formatter", "version", Octet(uint8_t(L::Versions)) + Binaire([](IFormatter* f) {
               TypeNetVersion v(TypeVersion::Create({5, 2, 0, 3}, QStringLiteral("Sorv")));
               fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, v, f);
           }));

    // Each name is stored with its length in front, as NomTransporte does it: TERREUR is 07 00 00
    // 00 and seven letters. A mutation can thus replace a whole class name and keep the length
    // right.
    for (const char* nom :
         {"TERREUR", "TERREURANNULATION", "TRESULTAT", "ERESULTAT", "ERESULTATANNULATION", "EEXCEPTIONSERIALISABLE",
          "EEXCEPTIONARRETSERVEURNECESSAIRE", "TRESULTATBASEARTICLEINEXISTANT", "TRESULTATBASESUPPRESSIONIMPOSSIBLE",
          "TRESULTATBASECREATIONIMPOSSIBLE", "TRESULTATBASEMODIFICATIONIMPOSSIBLE", "TRESULTATBASEARTICLEPARDEFAUT",
          "TPARAMETREBOOLEEN", "TPARAMETRECARDINAL", "TPARAMETREINTEGER", "TPARAMETREINT64",
          "TPARAMETREREAL", "TPARAMETRESINGLE", "TPARAMETREDATETIME", "TPARAMETRESTRING", "TPARAMETREDOMAINE",
          "TPARAMETREDUREE", "TPARAMETREINTERFACE", "TPARAMETREOBJECT", "TARRAYOFSTRING",
          "TSERIALISATEURPARAMETRERAW", "TSERIALISATEURPARAMETRESTRING", "TSERIALISATEURPARAMETREWIDESTRING",
          "TSERIALISATEURPARAMETREINTERFACE", "TSERIALISATEURPARAMETREOBJECT", "TSERIALISATEURPARAMETRERECORD",
          "TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE", "TSERIALISATEURPARAMETRETABLEAUDYNAMIQUE",
          "TSERIALISATEURPARAMETRETABLEAUOUVERT", "NIL"})
        AMots << NomTransporte(nom);
    // Edge values for counts and lengths: none, one, all bits set, which reads as -1 when signed,
    // and the largest positive signed number.
    AMots << Long(0) << Long(1) << Long(0xFFFFFFFF) << Long(0x7FFFFFFF);
}

void GrainesParametresTableaux()
{
    // The name prefixes pick out the parameters and the array and leave the exceptions aside.
    // Unlike binary_formatter, this target gets no selector byte: the payload starts at once.
    for (const TObjetGraine& o : ObjetsBruts())
        if (QByteArray(o.Nom).startsWith("tparametre") || QByteArray(o.Nom).startsWith("tarray"))
            Graine("parametres_tableaux", QStringLiteral("objet_") + o.Nom, Binaire(o.Ecrire));
    Graine("parametres_tableaux", "tableau_chaines", Binaire([](IFormatter* f) {
               Possede<TArrayOfString> t(New<TArrayOfString>());
               t->Ajouter(QStringLiteral("un"));
               // An empty element after a filled one, so that a zero length occurs inside the
               // array.
               t->Ajouter(QString());
               // Calls Serialiser itself, so the seed holds what the array writes about its own
               // content, without whatever WriteObject adds around an object.
               t->Serialiser(f, TFSComplet::Format());
           }));
    Graine("parametres_tableaux", "parametre_domaine", Binaire([](IFormatter* f) {
               TypeDomaine d;
               d.AjouterSemaine(2);
               Possede<TParametreDomaine> p(New<TParametreDomaine>(QStringLiteral("D")));
               p->SetValeur(d);
               p->Serialiser(f, TFSComplet::Format());
           }));
    Graine("parametres_tableaux", "parametre_objet", Binaire([](IFormatter* f) {
               Possede<TParametreObject> p(New<TParametreObject>(QStringLiteral("O")));
               p->SetLibererValeur(true);
               p->SetValeur(New<TIPEndPoint>(TIPAddress(0u), 1, false));
               p->Serialiser(f, TFSComplet::Format());
           }));
}

// Fills a container with a value of its parameter's type, by name.
void Remplir(const QString& AMethode, const QString& AParametre, void* AValeur)
{
    // The key is method and parameter joined by a dot, such as Entiers.B. AValeur is untyped, so
    // each cast below relies on the service declaring that parameter with the very same type:
    // changing a type there means changing it here too. A name that matches no branch leaves the
    // container as it was created.
    const QString n = AMethode + u'.' + AParametre;
    // The values are picked to show width and sign errors: a negative 32-bit number here, and for
    // Entiers.B 1 shifted by 40, that is 1099511627776, which 32 bits cannot hold.
    if (n == "Entiers.A")
        *static_cast<int32_t*>(AValeur) = -7;
    else if (n == "Entiers.B")
        *static_cast<int64_t*>(AValeur) = int64_t(1) << 40;
    else if (n == "Entiers.E")
        *static_cast<char16_t*>(AValeur) = u'é';
    else if (n.startsWith("Textes."))
        *static_cast<QString*>(AValeur) = QStringLiteral("texte ✓");
    else if (n.startsWith("Reels."))
        *static_cast<double*>(AValeur) = 0.125;
    else if (n.startsWith("Enregistrements.")) {
        auto* r = static_cast<TAppelFuzz*>(AValeur);
        r->Entier = 3;
        r->Nom = TypeChaineCourte31Ansi(QStringLiteral("Nom"));
        r->Couleurs = {ECouleurFuzz::Rouge};
        r->Reel = 1.5;
    } else if (n == "Ensembles.A")
        *static_cast<TEnsemble<ECouleurFuzz>*>(AValeur) = {ECouleurFuzz::Vert, ECouleurFuzz::Noir};
    else if (n == "Ensembles.B")
        static_cast<TPlageFuzz*>(AValeur)->Inclure(42);
    else if (n == "Ensembles.C")
        *static_cast<ECouleurFuzz*>(AValeur) = ECouleurFuzz::Blanc;
    else if (n == "Tableaux.A")
        *static_cast<fuzz::TEntiers*>(AValeur) = {1, 2, 3};
    else if (n == "Tableaux.B")
        *static_cast<fuzz::TTextes*>(AValeur) = {QStringLiteral("a"), QStringLiteral("bé")};
    else if (n == "Tableaux.C")
        *static_cast<fuzz::TAppels*>(AValeur) = {TAppelFuzz{}, TAppelFuzz{}};
    else if (n.startsWith("Interfaces.")) // held as the plain interface
        *static_cast<IPtr<IInterface>*>(AValeur) = IPtr<IInterface>(Arbre().get());
}

void GrainesInfoService()
{
    // Description seeds share the corpus with the argument seeds; the first byte tells them apart,
    // fuzz::LecteurDescription here and a method number below.
    Graine("info_service", "description_service", Octet(fuzz::LecteurDescription) +
                                                      Description(InfoService<fuzz::IServiceFuzz>().get()));
    Graine("info_service", "description_tableau_ouvert",
           Octet(fuzz::LecteurDescription) + Description(fuzz::DescriptionTableauOuvert().get()));
    const std::vector<TInfoMethodeServiceInvocable*> methodes = fuzz::MethodesAppel();
    for (size_t k = 0; k < methodes.size(); ++k) {
        TInfoMethodeServiceInvocable* m = methodes[k];
        const QByteArray octets = Binaire([m](IFormatter* f) {
            // Parameters are written in declaration order with nothing between them, each through
            // a container of its own that is created, filled in place, written and destroyed
            // before the next one.
            for (int32_t n = 0; n < m->GetNombreParametres(); ++n) {
                TInfoParametreServiceInvocable* p = m->GetIEmeInfoParametre(n);
                TConteneurParametre* c = p->CreerConteneurEx();
                // Works on the container's own storage, so no value is copied back before the
                // write.
                Remplir(m->FNom, p->FNom, c->FAdresseValeur);
                p->ConteneurVersFormateurEx(c, f, false);
                p->DetruireConteneurEx(c, true);
            }
        });
        // Byte k + 1 designates the method: the first in the list is 1, the fifth is 5. The order
        // of MethodesAppel is therefore part of the seed format, and inserting a method in the
        // middle shifts the seeds of those after it.
        Graine("info_service", QStringLiteral("arguments_") + m->FNom, Octet(uint8_t(k + 1)) + octets);
    }
}

// Gives a message in the chunk form that the communication_ip target reads: a 16-bit little-endian
// size, then the uncompressed message, which the target compresses itself. A 20-byte message
// starts with 14 00. It must stay short enough for its size to leave the fuzz::MorceauBrut bit
// clear, or the target would take it as raw bytes.
QByteArray Message(uint32_t AOrdre, const QByteArray& AParametres, int32_t AConnexion = 3)
{
    const QByteArray m =
        TCodecTrame::ConstruireMessage(0, AOrdre, TypeInfosEchange{AConnexion, TypeGenreEchange::GE_Unique}, {AParametres});
    QByteArray r(2, '\0');
    qToLittleEndian<uint16_t>(uint16_t(m.size()), r.data());
    return r + m;
}

// The value's bytes as they lie in memory. This suits flat records only: a pointer inside T would
// be written as an address, and padding as whatever it holds.
template <class T>
QByteArray Brut(const T& AValeur)
{
    return QByteArray(reinterpret_cast<const char*>(&AValeur), sizeof AValeur);
}

void GrainesCommunicationIp(QList<QByteArray>& AMots)
{
    // The first byte of each seed below. The target cuts the stream at 8 sixteenths, so these
    // messages arrive in two halves and then once more in a single read.
    const uint8_t moitie = 8;
    TypeEnvoiHostClient client;
    client.GenreProcess = TypeGenreProcess::GP_Client;
    client.Host = TypeChaineCourte31Ansi(QStringLiteral("poste-1"));
    client.Version = TypeNetVersion(TypeVersion::Create({5, 2, 0, 3}, QStringLiteral("Sorv")));
    TypeEnvoiHostServeur serveur;
    serveur.NomFichier = TypeChaineCourte50Ansi(QStringLiteral("base.sorv"));
    serveur.Host = TypeChaineCourte31Ansi(QStringLiteral("serveur"));
    serveur.PortTCP = 49500;
    serveur.VersionBase = TypeNetVersion(TypeVersion::Create({5, 2}, QStringLiteral("Sorv")));
    serveur.IdentProfilServeur = 2;
    serveur.IdentifiantBase = TypeChaineCourte40Ansi(QStringLiteral("lycee"));
    // Converted from the same record, so the old and the current form describe the same server.
    const QByteArray ancien = HostServeurAncienFormat(serveur);

    TypeEnteteEnvoiOrdreReseau envoi;
    envoi.InfosEchange = TypeInfosEchange{3, TypeGenreEchange::GE_Unique};
    envoi.NomOrdre = TypeChaineCourte128(QStringLiteral("LireBase"));
    // Must equal the number of bytes appended after the header: four here, and three for the
    // answer, which carries abc.
    envoi.Taille = 4;
    TypeEnteteReponseOrdreReseau reponse;
    reponse.NomOrdre = TypeChaineCourte128(QStringLiteral("LireBase"));
    reponse.Taille = 3;
    TypeParametresDeconnexion deconnexion;
    deconnexion.Motif = TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur;
    deconnexion.Param = 45000.25;
    TypeEtatTraitementLong etat;
    etat.InfosDemandeur = TypeChaineCourte200(QStringLiteral("demandeur"));

    const auto cible = [&](const QString& ANom, const QByteArray& AMessages) {
        Graine("communication_ip", ANom, Octet(moitie) + AMessages);
    };
    cible("heart_bit", Message(CM_HEART_BIT, {}));
    cible("demander_host", Message(CM_DEMANDER_HOST, {}));
    cible("host_client", Message(CM_ENVOYER_HOST, Brut(client)));
    // Without its first byte the record loses GenreProcess and every later field moves up by one.
    // The next seed keeps that byte and cuts the end instead, so the client conversion meets a
    // different layout for each size.
    cible("host_client_305", Message(CM_ENVOYER_HOST, Brut(client).mid(1)));
    cible("host_client_53", Message(CM_ENVOYER_HOST, Brut(client).left(TailleHostClientMin)));
    cible("host_serveur", Message(CM_ENVOYER_HOST, Brut(serveur)));
    cible("host_serveur_109", Message(CM_ENVOYER_HOST, ancien));
    cible("host_serveur_361", Message(CM_ENVOYER_HOST, Brut(serveur).left(361)));
    cible("ordre_reseau", Message(CM_ENVOYER_OrdreReseau, Brut(envoi) + QByteArray("\x01\x02\x03\x04", 4)));
    cible("reponse_ordre", Message(CM_REPONDRE_OrdreReseau, Brut(reponse) + QByteArray("abc")));
    cible("deconnexion", Message(CM_DECONNEXION, Brut(deconnexion)));
    cible("traitement_long", Message(CM_TRAITEMENT_LONG_MODIFIE, Brut(etat)));
    // The second message is what makes these three seeds useful: it is still waiting when Suite
    // has returned false, thrown or deactivated the transport on the first.
    cible("debut_requete_arret", Message(CM_DEBUT_REQUETE, Octet(fuzz::OctetArrete)) + Message(CM_FIN_REQUETE, {}));
    cible("gestionnaire_leve", Message(CM_DEBUT_REQUETE, Octet(fuzz::OctetLeve)) + Message(CM_FIN_REQUETE, {}));
    cible("desactivation", Message(CM_DEBUT_REQUETE, Octet(fuzz::OctetDesactive)) + Message(CM_DEMANDER_HOST, {}));
    cible("ordre_inconnu_taille_fausse",
          Message(0x00123456, {}) + Message(CM_DEMANDER_LOGIN, QByteArray(3, 'x')) + Message(CM_RECONNEXION, {}));
    // The header 06 80 reads as 0x8006: the top bit over a length of 6, the number of bytes that
    // follow. They go into the stream uncompressed, right behind a well-formed frame.
    cible("brut_apres_message", Message(CM_DEMANDER_HOST, {}) + QByteArray("\x06\x80", 2) + QByteArray("\x01\x00\x00\x00\xff\xff", 6));
    QByteArray tous;
    // One stream holding each order of the catalogue in turn, with TailleMin zero bytes as its
    // parameters. New orders join it without any change here.
    for (const TypeDefinitionOrdre& d : CatalogueOrdresReseau())
        tous += Message(d.OrdreID, QByteArray(int(d.TailleMin), '\0'));
    cible("catalogue", tous);

    // Written least significant byte first, so that a mutation can swap one order for another in
    // place.
    for (const TypeDefinitionOrdre& d : CatalogueOrdresReseau())
        AMots << Long(d.OrdreID);
    for (uint32_t t : {53u, 305u, 306u, 108u, 109u, 360u, 361u, 402u, 277u, 262u, 16u, 403u})
        AMots << Long(t);
    // The three loop bytes are those Suite reacts to, offered as words so that they can land at
    // the start of a parameter block.
    AMots << QByteArray("\x01\x00", 2) << Octet(fuzz::OctetArrete) << Octet(fuzz::OctetLeve)
          << Octet(fuzz::OctetDesactive) << QByteArray(2, '\0') + QByteArray("\x80", 1);
}

void GrainesReseau(QList<QByteArray>& AMots)
{
    using L = fuzz::LecteurReseau;
    // Puts the reader's number in front of the payload; each seed below reaches one reader only.
    const auto cible = [](L ALecteur, const char* ANom, const QByteArray& AOctets) {
        Graine("reseau", ANom, Octet(uint8_t(ALecteur)) + AOctets);
    };
    cible(L::PointTerminal, "point_terminal", Binaire([](IFormatter* f) {
              // Held by a counted reference that releases the end point when the writer returns.
              IPtr<TIPEndPoint> p(New<TIPEndPoint>(TIPAddress(TypeAddressIPV4InBytes{192, 168, 1, 20}), 49500));
              p->Serialiser(f, TFSComplet::Format());
          }));
    // No end point written as an object yet: read through a counted
    // reference, one that does not free itself is never freed.
    TypeEnvoiHostClient client;
    client.GenreProcess = TypeGenreProcess::GP_Relais;
    client.Host = TypeChaineCourte31Ansi(QStringLiteral("relais"));
    client.Version = TypeNetVersion(TypeVersion::Create({5, 2, 0, 3}, QStringLiteral("Sorv")));
    cible(L::HostClient, "host_client",
          Binaire([&client](IFormatter* f) { fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, client, f); }));
    TypeEnvoiHostServeur serveur;
    serveur.Host = TypeChaineCourte31Ansi(QStringLiteral("serveur"));
    serveur.PortTCP = 49500;
    serveur.IdentifiantBase = TypeChaineCourte40Ansi(QStringLiteral("lycée"));
    cible(L::HostServeur, "host_serveur",
          Binaire([&serveur](IFormatter* f) { fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, serveur, f); }));
    cible(L::EnTetes, "en_tetes", Binaire([](IFormatter* f) {
              TypeInfosEchange i{7, TypeGenreEchange::GE_TousLoguesSauf};
              TypeFormatFluxDonnees e;
              e.Format = FormatTrameChiffre;
              e.Cle = TypeChaineCourte60(QStringLiteral("clé"));
              TypeParametresDeconnexion d;
              d.Motif = TypeModeDeconnexionApplicatif::MDA_VersionsIncompatibles;
              d.Param = 1.5;
              // Three records in a row from separate calls, so a reader has to consume exactly the
              // size of each one to find the next.
              fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, i, f);
              fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, e, f);
              fuzz::SerialiserEnregistrement(TypeModeSerialisation::mSerialise, d, f);
          }));
    // Plain text and not formatter output: first zero-padded groups, then spaces around and inside
    // the address.
    cible(L::TexteAdresse, "adresse", "192.168.001.20");
    cible(L::TexteAdresse, "adresse_espaces", " 10. 0.0 .1 ");
    // A line in the layout of Linux's /proc/net/tcp. The local port is hexadecimal: C15C is 49500,
    // the port used in the other seeds, and state 0A is a listening socket.
    cible(L::LigneSockets, "ligne_tcp",
          "   1: 00000000:C15C 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 123456 1 "
          "0000000000000000 100 0 0 10 0");
    // The title line of the same table, which holds no socket and comes first when the table is
    // read from the top.
    cible(L::LigneSockets, "entete_tcp",
          "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode");
    AMots << QByteArray("127.0.0.1") << QByteArray("255.255.255.255")
          << QByteArray(":") << QByteArray("0A") << QByteArray(" 00000000:0000 ");
}

// A zero character separates the arguments, since they may contain spaces, quotes or line breaks.
// There is none after the last: -svc and serveur give -svc, one zero byte, serveur.
QByteArray Arguments(const QStringList& AArguments)
{
    return AArguments.join(QChar(0)).toUtf8();
}

void GrainesLigneCommande(QList<QByteArray>& AMots)
{
    // A full set of installation options shared by the next two seeds, which add arguments after
    // it and, in the second, before it.
    const QStringList installation{"-InstallerServiceNT", "-Identifiant", "SorvNeuf", "-Titre", "Relais Sorv",
                                   "-Descriptif", "Service du Relais Sorv", "-NomApplication", "Relais Sorv 2024"};
    Graine("ligne_commande", "installation", Arguments(installation + QStringList{"serveur.lycee", "49500", "-Groupe", "Sorv"}));
    // The trailing arguments carry characters that command lines and service files treat
    // specially: space, quote, percent, dollar, backslash and line break.
    Graine("ligne_commande", "installation_muette",
           Arguments(QStringList{"/install"} + installation + QStringList{"a b", "\"q\"", "%h", "$HOME", "\\x", "l\nm"}));
    Graine("ligne_commande", "desinstallation",
           Arguments({"-DesinstallerServiceNT", "-Identifiant", "SorvNeuf", "-NomApplication", "n", "-uninstall"}));
    Graine("ligne_commande", "desinstallation_multiple", Arguments({"/DesinstallerServicesNTKorvane", "-Critere", "ancien"}));
    // Only one of the options in the full installation above is given.
    Graine("ligne_commande", "parametre_manquant", Arguments({"-InstallerServiceNT", "-Identifiant", "x"}));
    Graine("ligne_commande", "service_et_debogage", Arguments({"-svc", "serveur", "--", "-trace", "--", "x"}));
    // Each switch is offered with a dash and with a slash, as the seeds above use both forms.
    for (const char* c : {"InstallerServiceNT", "DesinstallerServiceNT", "DesinstallerServicesNTKorvane", "install",
                          "uninstall", "Identifiant", "Titre", "Descriptif", "Groupe", "NomApplication", "Critere",
                          "svc"}) {
        AMots << "-" + QByteArray(c) << "/" + QByteArray(c);
    }
    AMots << QByteArray("--") << QByteArray(1, '\0') << QByteArray("\\") << QByteArray("\"") << QByteArray("%")
          << QByteArray("$");
}

void GrainesParametres()
{
    // Mixes an upper-case and a mixed-case section, a version that is not a number and an escaped
    // ampersand, so that one document covers several reading paths.
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"5.2.0.3\">\r\n"
                                "\t<PARAMETRESSECURITECLIENTSERVEUR VERSION=\"1\"><Actif>true</Actif>"
                                "<Seuil>10</Seuil></PARAMETRESSECURITECLIENTSERVEUR>\r\n"
                                "\t<ParametresConnexionServeur VERSION=\"x\"><Port>49600</Port>"
                                "<Texte>a &amp; b</Texte></ParametresConnexionServeur>\r\n</ROOT>\r\n";
    // Differs from the main document in version and port, so the two can be told apart once read.
    const QByteArray copie = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"5.1.0.0\">"
                             "<ParametresConnexionServeur VERSION=\"2\"><Port>49500</Port></ParametresConnexionServeur>"
                             "<Autre/></ROOT>\r\n";
    Graine("parametres", "document", document);
    // A zero byte separates the document from its copy; appended as a char, it is a real byte of
    // the seed and not a terminator.
    Graine("parametres", "document_et_copie", document + '\0' + copie);
    // Starting with the separator leaves the main document empty.
    Graine("parametres", "copie_seule", '\0' + copie);
    // The tags are never closed, so parsing fails; the next seed parses but has another root
    // element than ROOT.
    Graine("parametres", "illisible_et_copie", QByteArray("<ROOT><A>") + '\0' + copie);
    Graine("parametres", "racine_invalide_et_copie", QByteArray("<Racine/>") + '\0' + copie);
    // Entities declared (refused, never expanded), with the copy to fall back on.
    Graine("parametres", "entites_declarees_et_copie",
           QByteArray("<?xml version=\"1.0\"?>\r\n<!DOCTYPE ROOT [<!ENTITY e \"aaaaaaaa\"><!ENTITY % p \"\">]>\r\n"
                      "<ROOT><ParametresConnexionServeur><Port>&e;&e;&e;</Port></ParametresConnexionServeur>"
                      "</ROOT>\r\n") +
               '\0' + copie);
}

void GrainesFichierTexte()
{
    // The bytes 81, 8D, 8F, 90 and 9D have no character assigned in Windows-1252, unlike 80, 9F
    // and E9. The line ends are mixed too: CR LF, a lone CR and a lone LF.
    const QByteArray ansi = "ligne \x80\x81\x8d\x8f\x90\x9d\x9f\xe9\r\nseule\rfin\n\r\n";
    // The first byte selects the default encoding, and 0 also precedes the seeds that begin with a
    // byte order mark.
    Graine("fichier_texte", "ansi", Octet(0) + ansi);
    Graine("fichier_texte", "utf8_par_defaut", Octet(1) + QStringLiteral("é\r\n✓\n").toUtf8());
    Graine("fichier_texte", "utf8_marque", Octet(0) + QByteArray("\xEF\xBB\xBF") + QStringLiteral("a\rb").toUtf8());
    QByteArray le("\xFF\xFE", 2);
    QByteArray be("\xFE\xFF", 2);
    // D800 is half of a surrogate pair with no partner, so the text is not valid UTF-16 and the
    // decoder has to cope with it.
    for (char16_t c : u"é\r\n\xD800x\n") {
        // A loop over a literal also visits its terminating zero, which must not enter the seed.
        if (c == 0)
            break;
        // Low byte first for one array, high byte first for the other: é, 00E9, gives E9 00 and 00
        // E9.
        le += char(c & 0xFF);
        le += char(c >> 8);
        be += char(c >> 8);
        be += char(c & 0xFF);
    }
    Graine("fichier_texte", "utf16le_marque", Octet(0) + le);
    Graine("fichier_texte", "utf16be_marque", Octet(0) + be);
    // The mark is removed, so only the selector tells the encoding, and the extra x leaves half a
    // code unit at the end.
    Graine("fichier_texte", "utf16le_impair", Octet(2) + le.mid(2) + 'x');
    Graine("fichier_texte", "utf16be_par_defaut", Octet(3) + be.mid(2));
}

void GrainesLoginChiffre()
{
    // Seed A5 5A 00 FF then "Secret", and "Admin", in the old fixed forms.
    Graine("login_chiffre", "ancien_mot_de_passe",
           QByteArray::fromHex("A55A00FFB3915E0A69D08ED4BBAF094228D7511B9D573D079E79A075"));
    Graine("login_chiffre", "ancien_login",
           QByteArray::fromHex("A55A00FFA1915F0A67D095D4B0AF7D4228D7511B9D573D079E79A0757946470B3B06AD7996550CDE"
                               "08EB7D59FFBFDF9FC29C7A4DB883DA92864109EE2DF800AAFCE1DDAB"));
}

// An order as the exchange writes it, in the request or the answer form.
QByteArray Ordre(TOrdreReseau* AOrdre, TClasseFormat AFormat)
{
    // AFormat decides between the request and the answer form of one and the same order. The order
    // is only borrowed: the caller frees it.
    return Binaire([&](IFormatter* f) { f->WriteObjet(static_cast<IComportementLocal*>(AOrdre), AFormat); });
}

// The users-base replication orders, each kind of change of each record
// kind, as the main server sends them (ordre_reseau, first byte 0) and as
// an answer awaited by each (proxies_services, first byte 1).
void GrainesOrdresBaseUtilisateurs()
{
    TypeProfilServeur profil;
    profil.Ident = 3;
    profil.Nom = QStringLiteral("Lycée");
    profil.PortTcpEcoute = QStringLiteral("49500");
    profil.BaseAssociee = QStringLiteral("base.xi");
    TypeUtilisateur utilisateur;
    utilisateur.Ident = 7;
    utilisateur.Nom = QStringLiteral("Durand");
    utilisateur.Prenom = QStringLiteral("Anne");
    utilisateur.Email = QStringLiteral("anne@lycee.fr");
    TypeGroupeUtilisateurs groupe;
    groupe.Ident = 2;
    groupe.Nom = QStringLiteral("Professeurs");
    groupe.Droits = {1, 2, 3};
    TypeAffectationUtilisateur affectation;
    // The three numbers below are the identifiers given above, profile 3, group 2 and user 7, so
    // the records refer to one another.
    affectation.Ident = 9;
    affectation.NumeroProfilServeur = 3;
    affectation.NumeroGroupeUtilisateurs = 2;
    affectation.NumeroUtilisateur = 7;
    const struct {
        const char* nom;
        TypeGenreModifBU genre;
    } genres[] = {{"creation", TypeGenreModifBU::GM_Creation},
                  {"modification", TypeGenreModifBU::GM_Modification},
                  {"suppression", TypeGenreModifBU::GM_Suppression}};
    // Index of each order in the answer target's list.
    const auto ecrire = [](const QString& ANom, int AIndex, TOrdreReseau* AOrdre) {
        // Takes over the order passed in, so callers write new in the argument and free nothing.
        // An order must be fully set before the call and not touched after it.
        OrdrePossede garde(AOrdre);
        // The same order is written twice under two targets: as a request behind two zero bytes,
        // and as an answer behind 1 and the index of the order expected there.
        Graine("ordre_reseau", QStringLiteral("requete_") + ANom,
               Octet(0) + Octet(0) + Ordre(AOrdre, TFSModeRequete::Format()));
        Graine("proxies_services", QStringLiteral("reponse_") + ANom,
               Octet(1) + Octet(uint8_t(AIndex)) + Ordre(AOrdre, TFSModeReponse::Format()));
    };
    // Three kinds of change for four kinds of record: twelve orders, and twenty-four seeds since
    // ecrire makes two of each.
    for (const auto& g : genres) {
        const QString genre = QString::fromLatin1(g.nom);
        ecrire(QStringLiteral("profil_serveur_") + genre, 1,
               new TOrdreModificationProfilServeur(nullptr, profil, profil.Ident, g.genre));
        auto* u = new TOrdreModificationUtilisateur(nullptr, utilisateur, utilisateur.Ident, g.genre);
        // Set on the order before ecrire, which destroys it.
        u->FIdentTavorin = 12;
        ecrire(QStringLiteral("utilisateur_") + genre, 2, u);
        ecrire(QStringLiteral("groupe_") + genre, 3,
               new TOrdreModificationGroupeUtilisateurs(nullptr, groupe, groupe.Ident, g.genre));
        ecrire(QStringLiteral("affectation_") + genre, 4,
               new TOrdreModificationAffectationUtilisateur(nullptr, affectation, affectation.Ident, g.genre));
    }
    // An invocation's answer, and the exception order that comes in place
    // of any awaited answer.
    auto* invocation = new TOrdreInvocationService;
    // The explicit length keeps the zero bytes: without it the array would stop after the first
    // byte.
    invocation->FReponse = QByteArray("\x05\x00\x00\x00", 4);
    ecrire(QStringLiteral("invocation_service"), 0, invocation);
    // Written apart from ecrire because only the answer form is wanted. Index 0 announces an
    // invocation's answer, and this order arrives in its place.
    OrdrePossede exception(new TOrdreDeclencherException(Exception(QStringLiteral("Refusé par le serveur")), nullptr));
    Graine("proxies_services", QStringLiteral("reponse_exception"),
           Octet(1) + Octet(0) + Ordre(exception.get(), TFSModeReponse::Format()));
}

// The proxy list a main server offers (proxies_services, first byte 0): the
// answer its proxy of the service packs for RecupererProxies.
class TGestionProxiesGraine : public TObjetInterfacable, public virtual IServiceGestionProxies {
    SORV_CLASSE(TGestionProxiesGraine, TObjetInterfacable)
    SORV_INTERFACES(IServiceGestionProxies)
    explicit TGestionProxiesGraine(TListeProxiesServicesInvocables* AListe)
        : TObjetInterfacable(true), FListe(AListe) {}
    // Fills both tables from the same list for the client type received, and gives no annex data
    // manager, so the packed answer also contains a null interface.
    void RecupererProxies(uint32_t ATypeDeClient, Sortie<TypeTableauProxies> ATableauProxies,
                          Sortie<IPtr<IGestionDonneesAnnexes>> AGestion,
                          Sortie<TypeTableauProxies> ATableauProxiesNotif) override
    {
        *ATableauProxies = FListe->TableauProxies(ATypeDeClient);
        *AGestion = nullptr;
        *ATableauProxiesNotif = FListe->TableauProxies(ATypeDeClient);
    }
    // Borrowed, not owned: GrainesProxies declares its list before the proxy that uses this
    // object, so the list is destroyed after it.
    TListeProxiesServicesInvocables* FListe;
};

} // namespace

// The class sits in the unnamed namespace closed just above, whose names stay visible in the rest
// of this source; the namespace is reopened right after.
SORV_DEFINIR_CLASSE(TGestionProxiesGraine, TObjetInterfacable, nullptr, nullptr)

namespace {

void GrainesProxies()
{
    TListeProxiesServicesInvocables liste;
    const IPtr<TProxyGeneriqueServiceInvocable> offerts[] = {
        IPtr<TProxyGeneriqueServiceInvocable>(
            New<TProxyGeneriqueServiceInvocable>(InfoService<fuzz::IServiceFuzz>().get(), false, 0xFFFFFFFFu)),
        IPtr<TProxyGeneriqueServiceInvocable>(
            New<TProxyGeneriqueServiceInvocable>(InfoService<IServiceGestionProxies>().get(), true, 0x7FFFFFFFu)),
    };
    for (const auto& p : offerts)
        liste.AjouterProxy(p.get());
    IPtr<TProxyGeneriqueServiceInvocable> serveur(
        New<TProxyGeneriqueServiceInvocable>(InfoService<IServiceGestionProxies>().get(), false, 0x80000000u));
    serveur->SetImplementation(static_cast<IServiceGestionProxies*>(New<TGestionProxiesGraine>(&liste)));
    // Method 3, the first of the service; its argument the client's type.
    for (const uint32_t type : {0x7FFFFFFFu, 0x00000001u}) {
        QByteArray reponse;
        // Runs the service in this process and takes the packed answer as it would travel. The
        // argument is packed by hand: type 1 is 01 00 00 00.
        serveur->ExecuterLocalement(3, nullptr, reponse, Long(type));
        // The type is padded to eight hexadecimal digits in the file name: 1 gives
        // proxies_00000001.
        Graine("proxies_services", QStringLiteral("proxies_%1").arg(type, 8, 16, QLatin1Char('0')),
               Octet(0) + Octet(0) + reponse);
    }
}

// A users-base file in the current format, as the manager writes it: two
// server profiles, a group, a user and an assignment (fichier_profils). The
// file holds the base's own identifier and dates: it differs on each run.
void GrainesFichierProfils()
{
    // Removed with its content when the function returns, so the file has to be read back before
    // that.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("base.profils"));
    IPtr<IGestionNetBaseUtilisateurs> g(New<TGestionBaseUtilisateurs>(
        New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2), QString(), nullptr));
    g->SetNomFichier(chemin);
    g->Instancier();
    // The folder is new and holds no base, which is why a false here is reported as a failed
    // creation.
    if (!g->Charger(false)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(chemin));
        std::exit(1);
    }
    // A reference into the manager's base, not used again once Liberer has been called.
    TBaseXiUtilisateurs& xi = *g->GetBaseXi();
    // The assignment holds article numbers, as the tables give them.
    Cardinal profil = 0;
    for (const Cardinal i : {3u, 4u}) {
        TypeProfilServeur p;
        // Comes before the fields are assigned, as initialising afterwards would wipe them. The
        // group, the user and the assignment follow the same order.
        xi.Profils()->InitialiserEnregistrement(p);
        p.Nom = QStringLiteral("Profil %1").arg(i);
        p.PortTcpEcoute = QString::number(49500 + i);
        // The identifier is imposed, 3 then 4, but the number returned is the article's, and that
        // is what the assignment needs. Only the first profile's number is kept, zero meaning none
        // yet.
        const Cardinal n = xi.Profils()->CreerAvecIdent(p, i);
        if (!profil)
            profil = n;
    }
    TypeGroupeUtilisateurs gr;
    xi.Groupes()->InitialiserEnregistrement(gr);
    gr.Nom = QStringLiteral("Administration");
    const Cardinal groupe = xi.Groupes()->CreerAvecIdent(gr, 5);
    TypeUtilisateur u;
    xi.Utilisateurs()->InitialiserEnregistrement(u);
    u.Nom = QStringLiteral("Durand");
    u.LoginUtilisateur.SetEnClair(QStringLiteral("SPR"));
    u.MotDePasse.SetEnClair(QStringLiteral("mdp"));
    const Cardinal utilisateur = xi.Utilisateurs()->CreerAvecIdent(u, 8);
    TypeAffectationUtilisateur a;
    xi.Affectations()->InitialiserEnregistrement(a);
    a.NumeroProfilServeur = profil;
    a.NumeroGroupeUtilisateurs = groupe;
    a.NumeroUtilisateur = utilisateur;
    // Created last, since it needs the numbers returned for the profile, the group and the user.
    xi.Affectations()->CreerAvecIdent(a, 9);
    try {
        IPtr<IResultat> r;
        // Saving can fail in two ways, a false with an optional result or an exception. The first
        // is turned into an exception carrying the collected messages, so that both end in the
        // same handler.
        if (!g->GetNetBase()->Enregistrer(0, 0, 0, nullptr, 0, r)) {
            QString m = r ? r->GetMessage() : QStringLiteral("?");
            if (r)
                for (const IPtr<IResultat>& x : r->GetTousLesResultats())
                    m += QStringLiteral(" / ") + x->GetMessage();
            throw Exception(m);
        }
    } catch (Exception& e) {
        QString m = e.Message();
        // Only a network exception carries a result with nested causes. The one thrown just above
        // is a plain Exception with its causes already in the text, so they are not added twice.
        if (auto* n = dynamic_cast<EExceptionNet*>(&e); n && n->GetResultat())
            for (const IPtr<IResultat>& x : n->GetResultat()->GetTousLesResultats())
                m += QStringLiteral(" / ") + x->GetMessage();
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(chemin), qPrintable(m));
        std::exit(1);
    }
    // Lets go of the base before the file is opened again for reading.
    g->Liberer();
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray octets = f.readAll();
    Graine("fichier_profils", "base", octets);
    // The same file with a product the relay does not accept.
    QByteArray autre = octets;
    // Looks for the product name behind its length byte, 04, so that the same letters elsewhere
    // are less likely to match.
    const qsizetype i = autre.indexOf(QByteArray("\x04Sorv"));
    // Changes Sorv to Xorv in its first occurrence. The length stays 4, so everything after it
    // keeps its place and only the name differs.
    if (i >= 0)
        autre[i + 1] = 'X';
    Graine("fichier_profils", "autre_produit", autre);
}

} // namespace

int main(int argc, char** argv)
{
    // The folder given on the command line wins over the one fixed at build time. Graine and
    // Dictionnaire build their paths from it, so it is set before either is called.
    gRacine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(SORV_DOSSIER_FUZZ);
    // The object writers below depend on these registrations, so they come before the first seed.
    RegisterCoreTypes();
    RegisterStoreTypes();
    RegisterNetTypes();
    DeclarerMetaInfoParametres();

    QList<QByteArray> motsFormateur;
    GrainesFormateurBinaire(motsFormateur);
    // One word list serves three targets, because all three read objects by class name.
    Dictionnaire("binary_formatter", motsFormateur, "class names as they travel, counts");
    Dictionnaire("parametres_tableaux", motsFormateur, "class names as they travel, counts");
    Dictionnaire("info_service", motsFormateur, "class names as they travel, counts");
    GrainesParametresTableaux();
    GrainesInfoService();

    QList<QByteArray> motsTransport;
    GrainesCommunicationIp(motsTransport);
    Dictionnaire("communication_ip", motsTransport, "order identifiers, record sizes, loop bytes");
    QList<QByteArray> motsTrames;
    // The frame and message targets share this list: the order identifiers, then a few header
    // bytes.
    for (const TypeDefinitionOrdre& d : CatalogueOrdresReseau())
        motsTrames << Long(d.OrdreID);
    motsTrames << QByteArray("\x78\x9c", 2) << QByteArray("\x01\x01", 2) << QByteArray("\x01\x02", 2);
    Dictionnaire("trame_reseau", motsTrames, "order identifiers, zlib header, frame versions and formats");
    Dictionnaire("message_reseau", motsTrames, "order identifiers, zlib header, frame versions and formats");

    QList<QByteArray> motsReseau;
    GrainesReseau(motsReseau);
    Dictionnaire("reseau", motsReseau, "class names as they travel, address forms");

    QList<QByteArray> motsCommande;
    GrainesLigneCommande(motsCommande);
    Dictionnaire("ligne_commande", motsCommande, "the program's switches");

    GrainesParametres();
    GrainesFichierTexte();
    GrainesLoginChiffre();
    // The order classes are registered just before the two groups that write them, and the base
    // types just before the users base is created.
    RegisterOrdresReseauTypes();
    RegisterOrdresBaseUtilisateursTypes();
    GrainesOrdresBaseUtilisateurs();
    GrainesProxies();
    RegisterNetBaseTypes();
    GrainesFichierProfils();
    // Reached only when each seed could be written, since a failure in Graine exits at once.
    std::printf("seeds written under %s\n", qPrintable(gRacine));
    return 0;
}
