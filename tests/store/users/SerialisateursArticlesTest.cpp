/*
 * Checks the serialisers that put article numbers on the wire as idents, since a number only has
 * meaning inside one base. Each test sets up a base with one known user, lets a serialiser write
 * or read its settings (the tables it is bound to), then passes values through it and compares
 * bytes. The settings have to be in place first, because converting a non-zero number needs the
 * table.
 */
#include "store/users/SerialisateursArticles.h"

#include "core/object/BinaryFormatter.h"
#include "store/users/GestionBaseUtilisateurs.h"
#include "tests/store/netbase/NetBaseTestCommun.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

struct Base {
    IPtr<IGestionNetBaseUtilisateurs> g;
    // Number the base gave to the user whose ident is 77. The tests compare against this variable
    // because the number is the table's choice, while the ident is fixed.
    Cardinal dupont = 0;
    Base()
    {
        EnregistrerTypesNetBase();
        g = IPtr<IGestionNetBaseUtilisateurs>(New<TGestionBaseUtilisateurs>(
            New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2), QString(), nullptr));
        g->Instancier();
        TypeUtilisateur u;
        Utilisateurs()->InitialiserEnregistrement(u);
        u.Nom = QStringLiteral("Dupont");
        dupont = Utilisateurs()->CreerAvecIdent(u, 77);
    }
    TXiUtilisateur* Utilisateurs() { return g->GetBaseXi()->Utilisateurs(); }
    // Gives a formatter over a new memory stream, empty for writing or filled with AOctets for
    // reading. It carries the net base's context, through which a serialiser can turn a table name
    // back into this base's table.
    Possede<TBinaryFormatter> Formatter(const QByteArray& AOctets = {})
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(AOctets), true));
        f->SetContexte(g->GetNetBase()->ContexteSerialisation());
        return f;
    }
    // The cast is valid only for formatters made by Formatter(), whose stream is a TMemoryStream.
    static QByteArray Octets(TBinaryFormatter* f) { return static_cast<TMemoryStream*>(f->GetFlux())->Data(); }
};

TEST(SerialisateursArticles, ArticleNumberTravelsAsItsIdent)
{
    Base b;
    auto* s = New<TSerialisateurNumeroArticle>();
    IPtr<ISerialisateurParametre> garde(s);
    s->FTable = b.Utilisateurs();

    // Settings: the name of the table's data item, bound again on reading.
    Possede<TBinaryFormatter> f = b.Formatter();
    s->Serialiser(f.get(), nullptr);
    EXPECT_EQ(Base::Octets(f.get()).toHex(), Chaine("Utilisateur").toHex());
    // The second serialiser gets no table by hand, so FTable can only come from the name in the
    // bytes. It then serves for the value checks below, which thus also prove that the binding
    // works.
    auto* lu = New<TSerialisateurNumeroArticle>();
    IPtr<ISerialisateurParametre> gardeLu(lu);
    Possede<TBinaryFormatter> r = b.Formatter(Base::Octets(f.get()));
    lu->Deserialiser(r.get(), nullptr);
    EXPECT_EQ(lu->FTable, b.Utilisateurs());

    struct Cas {
        Cardinal numero;
        QByteArray fil;
    } cas[] = {{0, Entier(0)}, {b.dupont, Entier(77)}};
    for (const Cas& c : cas) {
        Possede<TBinaryFormatter> e = b.Formatter();
        lu->EcrireValeur(&c.numero, e.get(), false);
        EXPECT_EQ(Base::Octets(e.get()).toHex(), c.fil.toHex());
        // Starts at a value no case expects, so a read that leaves the variable untouched fails,
        // also in the case where 0 is expected.
        Cardinal relu = 12345;
        Possede<TBinaryFormatter> l = b.Formatter(c.fil);
        lu->LireValeur(&relu, l.get(), false);
        EXPECT_EQ(relu, c.numero);
    }
    // 0 needs no table at all.
    auto* sansTable = New<TSerialisateurNumeroArticle>();
    IPtr<ISerialisateurParametre> gardeSans(sansTable);
    Cardinal zero = 7;
    Possede<TBinaryFormatter> l = b.Formatter(Entier(0));
    sansTable->LireValeur(&zero, l.get(), false);
    EXPECT_EQ(zero, 0u);
    // An ident or number with no article.
    Cardinal inconnu = 0;
    Possede<TBinaryFormatter> l2 = b.Formatter(Entier(78));
    EXPECT_THROW(lu->LireValeur(&inconnu, l2.get(), false), EExceptionArticleInexistant);
    // A number outside the table must throw on writing, just as an unknown ident does on reading;
    // otherwise the wire would carry an ident that names no article.
    const Cardinal absent = b.dupont + 100;
    Possede<TBinaryFormatter> e2 = b.Formatter();
    EXPECT_THROW(lu->EcrireValeur(&absent, e2.get(), false), EExceptionArticleInexistant);

    // A name the base does not know, or that is not a table's item.
    for (const char* nom : {"Inconnu", "NOTIFICATIONS"}) {
        auto* x = New<TSerialisateurNumeroArticle>();
        IPtr<ISerialisateurParametre> gx(x);
        Possede<TBinaryFormatter> rx = b.Formatter(Chaine(nom));
        EXPECT_ANY_THROW(x->Deserialiser(rx.get(), nullptr)) << nom;
    }
}

TEST(SerialisateursArticles, NumberAndKindUsesTheTableOfItsKind)
{
    Base b;
    auto* s = New<TSerialisateurNumeroEtGenreArticle>();
    IPtr<ISerialisateurParametre> garde(s);
    // Settings: no path, two tables (kind 0 none, kind 1 users).
    const QByteArray reglages = Entier(0) + Entier(2) + Chaine("") + Chaine("Utilisateur");
    Possede<TBinaryFormatter> r = b.Formatter(reglages);
    s->Deserialiser(r.get(), nullptr);
    ASSERT_EQ(s->FTables.size(), 2u);
    // The position in FTables is the kind, so a kind without a table keeps its slot as a null
    // pointer; dropping it would shift the users from 1 to 0.
    EXPECT_EQ(s->FTables[0], nullptr);
    EXPECT_EQ(s->FTables[1], b.Utilisateurs());
    Possede<TBinaryFormatter> w = b.Formatter();
    s->Serialiser(w.get(), nullptr);
    EXPECT_EQ(Base::Octets(w.get()).toHex(), reglages.toHex());

    struct Cas {
        QByteArray fil; // kind byte, then the value
        Cardinal numero;
    } cas[] = {
        {Hex("00") + Entier(5), 5},         // no table: unchanged
        {Hex("01") + Entier(77), b.dupont}, // users: ident to number
        {Hex("01") + Entier(0), 0},
    };
    for (const Cas& c : cas) {
        std::unique_ptr<TConteneurParametre> conteneur(s->CreerConteneur(QStringLiteral("n")));
        Possede<TBinaryFormatter> l = b.Formatter(c.fil);
        s->FormateurVersConteneur(conteneur.get(), l.get(), false);
        EXPECT_EQ(*static_cast<Cardinal*>(conteneur->FAdresseValeur), c.numero) << c.fil.toHex().toStdString();
    }
    // A kind past the tables is refused, not used as an index.
    std::unique_ptr<TConteneurParametre> conteneur(s->CreerConteneur(QStringLiteral("n")));
    // Two tables allow kinds 0 and 1, so 2 is the first value out of range.
    Possede<TBinaryFormatter> l = b.Formatter(Hex("02") + Entier(77));
    EXPECT_THROW(s->FormateurVersConteneur(conteneur.get(), l.get(), false), ERangeError);
    // Counts beyond the bytes present.
    auto* x = New<TSerialisateurNumeroEtGenreArticle>();
    IPtr<ISerialisateurParametre> gx(x);
    // Announces 100000 tables and then ends; the read must fail on the missing bytes.
    Possede<TBinaryFormatter> rx = b.Formatter(Entier(0) + Entier(100000));
    EXPECT_THROW(x->Deserialiser(rx.get(), nullptr), EReadError);
}

} // namespace
} // namespace sorv
