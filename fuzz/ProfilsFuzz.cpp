// Reads arbitrary bytes as users-base input: the old headerless users file,
// each stored record form with its conversion, and the profiles' volatile
// block. A clean refusal or a read, never a crash or an allocation sized
// from a bad count.
#include "core/invoke/InfoServiceInvocable.h"
#include "core/object/BinaryFormatter.h"
#include "store/users/AncienFormatProfils.h"
#include "store/users/FormesStockees.h"

#include <memory>

using namespace sorv;

namespace {

// Takes one stored form the whole way: the serialiser built from TStocke's type information reads
// the bytes into a container, the value is copied out as a TStocke, and VersArticle turns that
// into the current TArticle. A throw at any step skips the later ones, so the conversion only sees
// a record that was read without an exception.
template <class TStocke, class TArticle>
void LireForme(const QByteArray& AOctets, TBaseXiUtilisateurs& ABase)
{
    TMemoryStream flux(AOctets);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    IPtr<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<TStocke>());
    // Created before the try and destroyed after it, so that the container is released whether the
    // read succeeds or throws one of the caught exceptions.
    TConteneurParametre* c = s->CreerConteneur(QStringLiteral("article"));
    try {
        s->FormateurVersConteneur(c, f.get(), false);
        TStocke stocke;
        s->CopierMemoire(c->FAdresseValeur, &stocke, true);
        TContexteConversionUtilisateurs ctx;
        ctx.Base = &ABase;
        TArticle article{};
        VersArticle(stocke, article, ctx);
    } catch (const std::exception&) {
    }
    s->DetruireConteneur(c, true);
}

} // namespace

// The first byte modulo 12 chooses the reader and the rest is its input: 14 gives 2, a
// TypeNetTavorin record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without this, data[0] would be read from an empty input and size - 1 would wrap round.
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // A new base for each input, so what a partial read leaves behind cannot change the result of
    // the next one.
    std::unique_ptr<TBaseXiUtilisateurs> base(New<TBaseXiUtilisateurs>(0));
    // Profiles 1 and 2 exist before any read, each with its number as name and TCP port, so the
    // readers do not start from an empty profile table.
    for (Cardinal i = 1; i <= 2; ++i) {
        TypeProfilServeur p;
        base->Profils()->InitialiserEnregistrement(p);
        p.Nom = QString::number(i);
        p.PortTcpEcoute = QString::number(i);
        base->Profils()->CreerAvecIdent(p, i);
    }
    switch (data[0] % 12) {
    case 0: {
        TMemoryStream flux(octets);
        TLecteurAncienFormatProfils l(flux, *base);
        try {
            l.LireTout();
        } catch (const std::exception&) {
        }
        break;
    }
    case 1: {
        TMemoryStream flux(octets);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        try {
            LireEtatProfils(*base->Profils(), f.get());
        } catch (const std::exception&) {
        }
        break;
    }
    case 2: LireForme<TypeNetTavorin, TypeTavorin>(octets, *base); break;
    case 3: LireForme<TypeNetProfilServeur, TypeProfilServeur>(octets, *base); break;
    case 4: LireForme<TypeNetUtilisateur, TypeUtilisateur>(octets, *base); break;
    // The older user forms in cases 5 to 7 convert to the same TypeUtilisateur as the current form
    // in case 4, each through its own VersArticle; the group forms in 8 to 10 do likewise.
    case 5: LireForme<TypeNetUtilisateurAvant_3_0_1, TypeUtilisateur>(octets, *base); break;
    case 6: LireForme<TypeNetUtilisateurAvant_3_0_2, TypeUtilisateur>(octets, *base); break;
    case 7: LireForme<TypeNetUtilisateurAvant_3_0_3, TypeUtilisateur>(octets, *base); break;
    case 8: LireForme<TypeNetGroupeUtilisateurs, TypeGroupeUtilisateurs>(octets, *base); break;
    case 9: LireForme<TypeNetGroupeUtilisateursAvant_3_0_1, TypeGroupeUtilisateurs>(octets, *base); break;
    case 10: LireForme<TypeNetGroupeUtilisateursAvant_3_0_2, TypeGroupeUtilisateurs>(octets, *base); break;
    // Only remainder 11 comes here; a new case must also raise the modulus.
    default: LireForme<TypeNetAffectationUtilisateur, TypeAffectationUtilisateur>(octets, *base); break;
    }
    return 0;
}
