// The base file layout against hand-written bytes, and what a damaged file
// gives: every fault a clean error, none read from a bad length.
#include "tests/store/basefile/BaseFichierTestCommun.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Checks the file layout in both directions in memory: the formatter writes the base into a stream
// that is compared with hand-built bytes, and given bytes are read back through the base as if
// they were its open file. Later tests patch or cut a good image at computed offsets, which rest
// on three fixed lengths: 276 bytes of file header, 44 of base header and 13 of empty parameters,
// so the first section starts at 333. The last test splits such an image into elements and copies
// chosen ones.
struct FormatBase : ::testing::Test {
    TPersonnalisationFichier* perso = New<TPersonnalisationFichier>();
    TEnvironnementNet env{0, perso};
    TNetBaseTest* base() { return env.base; }

    // A fixed identifier makes the written bytes the same on each run.
    FormatBase() { base()->SetIdentifiantBase(QStringLiteral("{ID}")); }

    // The header and every item, written by the formatter.
    QByteArray Ecrire()
    {
        // Declared before the two formatters that work on it, so it is destroyed after them.
        TMemoryStream flux;
        Possede<TBinaryFormatter> binaire(New<TBinaryFormatter>(&flux));
        Possede<TFormatterBaseTest> f(New<TFormatterBaseTest>(static_cast<IBinaryFormatter*>(binaire.get())));
        f->SetContexte(base()->ContexteSerialisation());
        IPtr<IResultat> r;
        f->EcrireEnteteEtParametres(r);
        // Sections follow the order of this list, and the expected bytes in the tests rely on that
        // order.
        for (TCustomNetDonnee* d : perso->FFichierBase->Donnees())
            f->EcrireNetDonnee(d, r);
        return flux.Data();
    }
    // Reads the bytes as the base's open file.
    IPtr<IResultat> Lire(const QByteArray& AOctets)
    {
        // The previous file is closed first, so one base can read many images in turn, each from a
        // fresh stream.
        perso->FFichierBase->Fermer();
        perso->FFichierBase->SetFichierReseau(new TFichierReseau(new TMemoryStream(AOctets), true, nullptr));
        IPtr<IResultat> r;
        // The result stays null when the read has nothing to report; a refused image throws
        // instead.
        base()->Lire(nullptr, nullptr, r);
        return r;
    }
    QStringList Messages(const IPtr<IResultat>& r)
    {
        // A null result gives an empty list, so callers can search it without a check.
        QStringList m;
        if (r)
            for (const IPtr<IResultat>& x : r->GetTousLesResultats())
                m << x->GetMessage();
        return m;
    }
};

// 44 bytes: the count, then "{ID}" as a length byte and 39 bytes.
QByteArray EnteteBase(int32_t ANombre)
{
    // The lengths add up to 4 + 1 + 4 + 35 = 44. The identifier has a one-byte length, unlike the
    // section names, which have four.
    return Entier(ANombre) + Hex("04 7B49447D") + QByteArray(35, '\0');
}

// Thirteen bytes: a 4-byte length, five letters and a 4-byte count.
const QByteArray ParamVide = Hex("05000000 504152414D" // "PARAM"
                                 "00000000");          // no parameters

TEST_F(FormatBase, AnEmptyBaseIs333Bytes)
{
    // With no items left the announced count is 0 and no section follows: 276 + 44 + 13 = 333.
    base()->OublierNetDonnees();
    const QByteArray attendu = EnteteFichierSorv() + EnteteBase(0) + ParamVide;
    ASSERT_EQ(attendu.size(), 333);
    EXPECT_EQ(Ecrire(), attendu);
}

TEST_F(FormatBase, DataSectionsCarryTheirNamesAndBackPatchedSizes)
{
    env.Creer("Ana", 30, 1);
    const QByteArray octets = Ecrire();
    // The size counts the body only, not the names before it: 8 bytes for the last identifier and
    // the count, then 19 for the article (four 4-byte fields and the 3 letters of Ana), so 27, or
    // 1B.
    const QByteArray articles = Hex("04000000 44415441"                    // "DATA"
                                    "08000000 41727469636C6573"            // "Articles"
                                    "0A000000 544E6574586954657374"        // "TNetXiTest"
                                    "1B000000"                             // 27 bytes of body
                                    "01000000 01000000"                    // DernierIdent 1, one article
                                    "41725469 01000000 1E000000 03000000 416E61");
    const QByteArray autres = Hex("04000000 44415441"
                                  "06000000 417574726573"                  // "Autres"
                                  "0A000000 544E6574586954657374"
                                  "08000000 00000000 00000000");          // empty table body
    // An item without content still gets a complete section head with size 0, and it counts among
    // the 3 announced.
    const QByteArray notifications = Hex("04000000 44415441"
                                         "0D000000 4E4F54494649434154494F4E53"
                                         "16000000 544E6574446F6E6E65654E6F74696669636174696F6E"
                                         "00000000");                      // no content
    EXPECT_EQ(octets, EnteteFichierSorv() + EnteteBase(3) + ParamVide + articles + autres + notifications);

    // Emptied first, so the article found after the read must come from the bytes.
    env.baseXi->Articles()->Vider();
    EXPECT_EQ(Lire(octets), nullptr);
    EXPECT_EQ(env.baseXi->Articles()->GetNombreArticles(), 1);
    EXPECT_EQ(base()->GetIdentifiantBase(), "{ID}");
    EXPECT_EQ(base()->GetVersionLue(), TypeVersion::Create({3, 0, 3, 0}));
}

TEST_F(FormatBase, ALongIdentifierIsCutTo38Characters)
{
    base()->OublierNetDonnees();
    base()->SetIdentifiantBase(QString(45, QLatin1Char('x')));
    const QByteArray octets = Ecrire();
    // Position 276 is the start of the base header. The length byte 26 is 38 in decimal; 38
    // letters and one zero fill the 39 bytes, so the field keeps its size.
    EXPECT_EQ(octets.mid(276, 44), Entier(0) + Hex("26") + QByteArray(38, 'x') + QByteArray(1, '\0'));
}

TEST_F(FormatBase, AVersionOneZeroFileHasAFourByteBaseHeader)
{
    QByteArray entete = EnteteFichierSorv();
    // Byte 3 follows the two signature bytes and the version byte.
    entete[3] = 0; // SousVersionFichier 0
    const QByteArray octets = entete + Entier(0) + ParamVide;
    base()->OublierNetDonnees();
    IPtr<IResultat> r;
    // The fixture had set an identifier, so the empty one found afterwards shows that the read
    // clears it.
    EXPECT_NO_THROW(r = Lire(octets));
    EXPECT_EQ(base()->GetIdentifiantBase(), "") << "no identifier in that form";
}

TEST_F(FormatBase, AnUnknownItemIsSkippedWithAWarning)
{
    // The size field lets the reader step over a body it cannot interpret. The section still
    // counts, hence the 1 announced in the base header.
    const QByteArray inconnu = Hex("04000000 44415441"
                                   "07000000 416E6369656E73"     // "Anciens"
                                   "06000000 54416E636965"       // its class
                                   "03000000 ABCDEF");            // three bytes skipped
    base()->OublierNetDonnees();
    const IPtr<IResultat> r = Lire(EnteteFichierSorv() + EnteteBase(1) + ParamVide + inconnu);
    EXPECT_TRUE(Messages(r).contains(
        "La netdonnee Anciens est écrite dans le fichier mais n'est plus connue (peut-être normal)"))
        << Messages(r).join('|').toStdString();
}

TEST_F(FormatBase, DamagedFilesAreRefusedWithTheirReason)
{
    env.Creer("Ana", 30, 1);
    const QByteArray bon = Ecrire();
    // File header, base header and empty parameters: 333.
    const qsizetype debutDonnees = 276 + 44 + 13;
    // The "Articles" section: "DATA" (8), name (12), class (14), then its size.
    const qsizetype taille = debutDonnees + 8 + 12 + 14;
    // Works on a copy, so each case has exactly one fault in an otherwise good image.
    const auto avecTaille = [&](int32_t n) {
        QByteArray o = bon;
        o.replace(taille, 4, Entier(n));
        return o;
    };
    QByteArray param = bon;
    // Nine bytes into the parameters, past the length and the five letters, lies their count.
    param.replace(276 + 44 + 9, 4, Entier(2));
    QByteArray nomEnorme = bon;
    // Replaces the length of the first section's name, far beyond the bytes that remain.
    nomEnorme.replace(debutDonnees + 8, 4, Entier(0x7FFFFFF0));
    QByteArray compte = bon;
    // Announces four sections where three are written.
    compte.replace(276, 4, Entier(4));

    struct Cas {
        const char* nom;
        QByteArray octets;
        const char* message;
    };
    const QString fichier = perso->FFichierBase->GetNomComplet();
    // The true body size is 27, so 26 and 28 test both sides of it. The cuts fall inside and
    // exactly at the end of each header; the one at 373 leaves the size field and two bytes of
    // body.
    const Cas cas[] = {
        {"size one too small", avecTaille(26), "Différence de taille écrite et lue de la netdonnee Articles"},
        {"size one too large", avecTaille(28), "Différence de taille écrite et lue de la netdonnee Articles"},
        {"negative size", avecTaille(-1), "Différence de taille écrite et lue de la netdonnee Articles"},
        {"huge size", avecTaille(0x7FFFFFFF), "Différence de taille écrite et lue de la netdonnee Articles"},
        {"huge name length", nomEnorme, "Différence de taille écrite et lue de la netdonnee"},
        {"parameters not empty", param, "LireEnteteFichier  : Erreur chargement"},
        {"cut in the file header", bon.left(200), "LireEnteteFichier  : Erreur chargement"},
        {"cut after the file header", bon.left(276), "LireEnteteFichier  : Erreur chargement"},
        {"cut in the base header", bon.left(300), "LireEnteteFichier  : Erreur chargement"},
        {"cut after the base header", bon.left(320), "LireEnteteFichier  : Erreur chargement"},
        {"cut after the parameters", bon.left(debutDonnees), "Nombre de tables lues inférieur au nombre de tables écrites"},
        {"cut inside a section", bon.left(debutDonnees + 40), "Différence de taille écrite et lue de la netdonnee"},
        {"more sections announced", compte, "Nombre de tables lues inférieur au nombre de tables écrites"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            Lire(c.octets);
            ADD_FAILURE() << "read";
        } catch (EExceptionAbandonLecture& e) {
            const QStringList m = Messages(e.GetResultat());
            // The messages are joined because the reason may be one of several results, and some
            // expected texts are only the start of a longer message.
            EXPECT_TRUE(m.join('|').contains(QString::fromUtf8(c.message))) << m.join('|').toStdString();
        }
        // Checked after each case, since the same base goes on to the next one: a refused read
        // must not leave it loaded.
        EXPECT_FALSE(base()->EstChargee());
    }
}

TEST_F(FormatBase, TrailingBytesThatAreNoCommandEndTheReadQuietly)
{
    base()->OublierNetDonnees();
    // The tail is a well-formed string of two letters that opens no command, so the read stops
    // there without a remark and the base counts as loaded.
    EXPECT_EQ(Lire(EnteteFichierSorv() + EnteteBase(0) + ParamVide + Hex("02000000 4E4F")), nullptr);
    EXPECT_TRUE(base()->EstChargee());
}

TEST_F(FormatBase, SkeletonAndCopyWithoutSomeItems)
{
    env.Creer("Ana", 30, 1);
    QByteArray octets = Ecrire();
    {
        auto* c = New<TCommandeModificationArticle>(base()->Articles(), TypeNetCommande::M, 1);
        Possede<TCommandeModification> garde(c);
        TypeCommandeSerialisee s;
        base()->LectureEcritureCommandes()->SerialiserCommande(c, s);
        // The same command twice: consecutive commands form a single element of the skeleton.
        octets += s.Flux + s.Flux;
    }
    TMemoryStream flux(octets);
    Possede<TBinaryFormatter> binaire(New<TBinaryFormatter>(&flux));
    Possede<TFormatterBaseTest> f(New<TFormatterBaseTest>(static_cast<IBinaryFormatter*>(binaire.get())));
    std::unique_ptr<TSqueletteNetFichier> s(f->ConstruireSquelette(nullptr));
    ASSERT_EQ(s->GetNombreElements(), 5); // parameters, three items, commands
    // The argument is a mask with one bit per kind of element; this one counts the data items
    // alone.
    EXPECT_EQ(s->GetNombreElements(uint8_t(1u << int(TypeGenreElementSquelette::GES_NetDonnee))), 3);
    EXPECT_EQ(s->GetElement(0)->FNom, "PARAMETRES");
    // Starts are absolute positions in the stream: 276 + 44 = 320, then 13 bytes of parameters
    // lead to 333.
    EXPECT_EQ(s->GetElement(0)->FDebut, 320);
    EXPECT_EQ(s->GetElement(0)->FTaille, 13);
    EXPECT_EQ(s->GetElement(1)->FNom, "Articles");
    EXPECT_EQ(s->GetElement(1)->FDebut, 333);
    EXPECT_EQ(s->GetElement(4)->FNom, "COMMANDES");
    // The commands reach to the very end of the stream.
    EXPECT_EQ(s->GetElement(4)->FDebut + s->GetElement(4)->FTaille, octets.size());
    // Building the skeleton leaves the source at its start.
    EXPECT_EQ(flux.GetPosition(), 0);

    // Without "Autres" (and a name the file lacks, which changes nothing).
    TMemoryStream cible;
    Possede<TBinaryFormatter> fc(New<TBinaryFormatter>(&cible));
    // The mask 0 sets no restriction on kinds, so everything but the named item is copied.
    f->EcrireSansDonnees(s.get(), fc.get(), 0, {QStringLiteral("Autres"), QStringLiteral("Absent")});
    QByteArray attendu = octets;
    const TElementSquelette* autres = s->GetElement(2);
    attendu.remove(autres->FDebut, autres->FTaille);
    // The count drops from 3 to 2 with the removed section. Position 276 still holds after the
    // removal, because that section lies further on.
    attendu.replace(276, 4, Entier(2));
    EXPECT_EQ(cible.Data(), attendu);

    // Only the commands.
    TMemoryStream commandes;
    Possede<TBinaryFormatter> fco(New<TBinaryFormatter>(&commandes));
    // With a mask for commands alone, neither header is written and the output is just the tail of
    // the source.
    f->EcrireSansDonnees(s.get(), fco.get(), uint8_t(1u << int(TypeGenreElementSquelette::GES_Commandes)), {});
    EXPECT_EQ(commandes.Data(), octets.mid(s->GetElement(4)->FDebut));
}

} // namespace
} // namespace sorv
