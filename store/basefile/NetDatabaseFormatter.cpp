/*
 * Writes and reads a base file laid out as a file header, an optional base header, a PARAM block,
 * DATA sections and commands. The blocks carry their size, which readers check against the bytes
 * consumed. The reading methods work in two ways: without a builder they load into the base, with
 * one they only report where each section lies. ConstruireSquelette uses the second way to map a
 * file, and EcrireSansDonnees copies chosen parts of it from that map. Both depend on the position
 * of the shared stream and put it back.
 */
#include "store/basefile/NetDatabaseFormatter.h"

#include "store/basefile/SqueletteNetFichier.h"
#include "store/netbase/ContexteSerialisation.h"

#include <cstring>
#include <set>

namespace sorv {

SORV_DEFINIR_CLASSE(TNetDatabaseFormatter, TNetFormatterCommandes, nullptr, nullptr)

QString TexteIdentifiant(const TypeEnteteNetBase& AEntete)
{
    return QString(AEntete.IdentifiantBase);
}

// The file's base comes first, then the object named "NetBase" in the context. Null is a normal
// answer, also when that object is not a TNetBase, so callers test for it.
TNetBase* TNetDatabaseFormatter::NetBase()
{
    if (FFichier)
        if (TNetBase* b = FFichier->GetNetBase())
            return b;
    if (IPtr<IContexteSerialisationNomme> c = Query<IContexteSerialisationNomme>(GetContexte().get())) {
        try {
            return dynamic_cast<TNetBase*>(c->GetObjetNomme(QStringLiteral("NetBase")));
        } catch (const EListError&) {
            // The context names no base: none, as without a context.
        }
    }
    return nullptr;
}

void TNetDatabaseFormatter::ErreurEntete()
{
    throw EExceptionLectureStream(
        NouvelleErreur(Format(QStringLiteral("LireEnteteFichier %s : Erreur chargement"), {NomFichierPourMessage()}))
            .get());
}

// Reserves four bytes for the size, then gives their position and the content to CompleterTaille.
// The size counts the content only, not itself: readers measure from just after this field.
template <class F>
void TNetDatabaseFormatter::EcrireAvecTaille(F AContenu)
{
    const int64_t p = GetFlux()->GetPosition();
    bool ok = false;
    try {
        // The exception is swallowed so that a negative return and a throw both end as
        // EExceptionEcritureFichier.
        ok = WriteLongInt(0) >= 0;
    } catch (const std::exception&) {
        // Reported below as the file's write error.
    }
    if (!ok)
        throw EExceptionEcritureFichier();
    CompleterTaille(p, std::move(AContenu));
}

// ----------------------------------------------------------------- writing

void TNetDatabaseFormatter::EcrireEnteteEtParametres(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    TNetBase* base = NetBase();
    // The structure is written as raw bytes, so clearing it first keeps leftover memory out of the
    // file and gives version zero when there is no base.
    std::memset(static_cast<void*>(&FEnteteFichier), 0, sizeof FEnteteFichier);
    FEnteteFichier.Signature = SignatureEcriture();
    FEnteteFichier.VersionFichier = 1;
    // Version 1.1 announces the complete base header. LireEnteteFichier expects just the count for
    // 1.0, so these numbers and the structure written below must change together.
    FEnteteFichier.SousVersionFichier = 1;
    if (base)
        FEnteteFichier.VersionBase = TypeNetVersion(base->GetVersionBase());
    if (WriteBuffer(&FEnteteFichier, int32_t(sizeof FEnteteFichier)) < 0)
        throw EExceptionEcritureFichier();
    if (GereEnteteNetBase()) {
        std::memset(static_cast<void*>(&FEnteteBase), 0, sizeof FEnteteBase);
        // Must equal the number of DATA sections that follow, because NetDonneeDisponible refuses
        // a file where the two differ.
        FEnteteBase.NombreNetDonnees = base ? base->NombreNetDonnees() : 0;
        // Longer identifiers are cut to 38 characters before they go into the header.
        FEnteteBase.IdentifiantBase = (base ? base->GetIdentifiantBase() : QString()).left(38);
        if (WriteBuffer(&FEnteteBase, int32_t(sizeof FEnteteBase)) < 0)
            throw EExceptionEcritureFichier();
    }
    if (WriteString(QStringLiteral("PARAM")) < 0)
        throw EExceptionEcritureFichier();
    EcrireAvecTaille([&] {
        if (FFichier)
            FFichier->EcrireParametres(this, AResultat);
    });
}

void TNetDatabaseFormatter::EcrireNetDonnee(TCustomNetDonnee* ADonnee, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (WriteString(QStringLiteral("DATA")) < 0 || WriteString(ADonnee->Nom()) < 0 ||
        WriteString(ADonnee->ClassName()) < 0)
        throw EExceptionEcritureFichier();
    // The serialisation error is caught inside the content, so it becomes a result and does not
    // escape through CompleterTaille. The caller can go on with the next item.
    EcrireAvecTaille([&] {
        try {
            ADonnee->Serialiser(this, TFSComplet::Format());
        } catch (EExceptionSerializationNetDonnee& e) {
            AResultat = e.GetResultat();
        }
    });
}

// ----------------------------------------------------------------- reading

int32_t TNetDatabaseFormatter::LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat)
{
    // Set before reading, so the caller gets the format number even when -1 reports a file shorter
    // than its header.
    ANumeroFormat = NumeroFormatClasse();
    TStream* flux = GetFlux();
    const int64_t position = flux->GetPosition();
    TypeEnteteNetFichier entete;
    flux->SetPosition(0);
    const bool lu = flux->Read(&entete, int64_t(sizeof entete)) == int64_t(sizeof entete);
    // Put back before the test, so a failed read does not move the stream either.
    flux->SetPosition(position);
    if (!lu)
        return -1;
    AVersion = TypeVersion(entete.VersionBase);
    return 1;
}

void TNetDatabaseFormatter::LireEnteteFichier(TConstructeurSquelette* AConstructeur, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // The counter restarts with each header; NetDonneeDisponible compares it with the header's
    // count at the end of the sections.
    FNombreNetDonneesLues = 0;
    TStream* flux = GetFlux();
    TNetBase* base = NetBase();
    try {
        if (ReadBuffer(&FEnteteFichier, int32_t(sizeof FEnteteFichier)) < 0)
            ErreurEntete();
        // Cleared because the short form fills in the count alone; the identifier would otherwise
        // keep the value of a previous read.
        std::memset(static_cast<void*>(&FEnteteBase), 0, sizeof FEnteteBase);
        if (GereEnteteNetBase()) {
            // Version 1.0 stores a single 32-bit count where later files store the whole
            // structure. Reading the wrong form would shift everything after it.
            if (FEnteteFichier.VersionFichier == 1 && FEnteteFichier.SousVersionFichier == 0) {
                if (ReadLongInt(FEnteteBase.NombreNetDonnees) < 0)
                    ErreurEntete();
            } else if (ReadBuffer(&FEnteteBase, int32_t(sizeof FEnteteBase)) < 0) {
                ErreurEntete();
            }
        }
    } catch (const EExceptionLectureStream&) {
        throw;
    } catch (const std::exception&) {
        ErreurEntete();
    }
    // With a builder the base is not changed: its identifier, versions and contents are set only
    // when really loading.
    if (AConstructeur) {
        AConstructeur->GererEnteteFichier(FEnteteFichier, GereEnteteNetBase(), FEnteteBase);
    } else if (base) {
        if (GereEnteteNetBase())
            base->SetIdentifiantBase(TexteIdentifiant(FEnteteBase));
        base->SetVersions(TypeVersion(FEnteteFichier.VersionBase), true, true);
        // Emptied before the DATA sections arrive, and only when the base is being loaded from a
        // stream.
        if (base->Contient(EtatNetBase::LectureFlux))
            base->Vider();
    }

    const int64_t debut = flux->GetPosition();
    QString param;
    int32_t taille = -1;
    try {
        if (ReadString(param) < 0 || param != QLatin1String("PARAM") || ReadLongInt(taille) < 0)
            ErreurEntete();
    } catch (const EExceptionLectureStream&) {
        throw;
    } catch (const std::exception&) {
        ErreurEntete();
    }
    const int64_t apres = flux->GetPosition();
    // Checked before use: a negative size, or 500 with 200 bytes left, means a damaged file.
    if (taille < 0 || taille > flux->Restant())
        ErreurEntete();
    if (AConstructeur)
        AConstructeur->GererParametresBase(this, taille, apres - debut, debut);
    else if (FFichier)
        FFichier->LireParametres(this, AResultat);
    // Whoever handled the block must have consumed it exactly. With apres at 300 and a size of 40,
    // the stream must stand at 340. If nobody reads the parameters, only a size of 0 passes.
    if (flux->GetPosition() - apres != taille)
        ErreurEntete();
}

bool TNetDatabaseFormatter::NetDonneeDisponible()
{
    if (LireSignature(QLatin1String("DATA")))
        return true;
    // No further DATA mark was found, so the count must now be complete. A header announcing 5
    // items after 4 sections read is an error, which catches files cut between sections.
    if (GereEnteteNetBase() && FEnteteBase.NombreNetDonnees != FNombreNetDonneesLues)
        throw EExceptionLectureStream(
            NouvelleErreur(QStringLiteral("Nombre de tables lues inférieur au nombre de tables écrites")).get());
    return false;
}

void TNetDatabaseFormatter::LireNetDonnee(TCustomNetDonnee*& ADonnee, TConstructeurSquelette* AConstructeur,
                                          IPtr<IResultat>& AResultat)
{
    ADonnee = nullptr;
    AResultat = nullptr;
    TStream* flux = GetFlux();
    // The DATA mark has already been consumed by NetDonneeDisponible, so h is where the item's
    // name starts and c - h is the length of name, class and size.
    const int64_t h = flux->GetPosition();
    TypeEnteteNetDonnee entete;
    int32_t taille = -1;
    // Captures entete by reference, so the message holds the item's name if it was read before the
    // failure.
    const auto erreurTaille = [&] {
        return EExceptionLectureStream(
            NouvelleErreur(Format(QStringLiteral("Différence de taille écrite et lue de la netdonnee %s"),
                                  {entete.NomDonnee}))
                .get());
    };
    try {
        if (ReadString(entete.NomDonnee) < 0 || ReadString(entete.NomDeLaClasse) < 0 || ReadLongInt(taille) < 0)
            throw erreurTaille();
    } catch (const EExceptionLectureStream&) {
        throw;
    } catch (const std::exception&) {
        throw erreurTaille();
    }
    const int64_t c = flux->GetPosition();
    if (taille < 0 || taille > flux->Restant())
        throw erreurTaille();
    if (AConstructeur) {
        AConstructeur->GererNetDonnee(this, entete.NomDonnee, taille, c - h, h);
    } else {
        TNetBase* base = NetBase();
        // Items are found by name alone; the class name in the file is read but not compared.
        TCustomNetDonnee* d = base ? base->GetNetDonneeParNom(entete.NomDonnee) : nullptr;
        if (d) {
            try {
                d->Deserialiser(this, TFSComplet::Format());
            } catch (EExceptionDeserializationNetDonnee& e) {
                AResultat = e.GetResultat();
            }
            ADonnee = d;
        } else {
            // An unknown item is skipped by its size and reported as a result, so the sections
            // after it can still be read.
            flux->Seek(taille, TSeekOrigin::soCurrent);
            AResultat = NouvelleErreur(
                Format(QStringLiteral("La netdonnee %s est écrite dans le fichier mais n'est plus connue (peut-être normal)"),
                       {entete.NomDonnee}));
        }
    }
    // Skipped and failed items count too, since the header's count includes them.
    ++FNombreNetDonneesLues;
    // Also applies after a deserialisation error caught above: unless the item was consumed to its
    // exact end, the next mark could not be found and reading stops.
    if (flux->GetPosition() - c != taille)
        throw erreurTaille();
}

void TNetDatabaseFormatter::LireCommande(TCommandeModification*& ACommande, TConstructeurSquelette* AConstructeur,
                                         IPtr<IResultat>& AResultat)
{
    // Without a builder the inherited method creates the command. With one, ACommande stays null
    // and only the place and size are reported.
    if (!AConstructeur) {
        TNetFormatterCommandes::LireCommande(ACommande, AResultat);
        return;
    }
    ACommande = nullptr;
    AResultat = nullptr;
    TStream* flux = GetFlux();
    const int64_t h = flux->GetPosition();
    int32_t taille = -1;
    bool lu = false;
    try {
        lu = ReadLongInt(taille) >= 0;
    } catch (const std::exception&) {
        // An unreadable size is refused below like a wrong one.
    }
    const int64_t c = flux->GetPosition();
    if (!lu || taille < 0 || taille > flux->Restant())
        throw EExceptionLectureStream(
            NouvelleErreur(Format(QStringLiteral("LireCommande %s : Erreur chargement"), {NomFichierPourMessage()}))
                .get());
    AConstructeur->GererCommande(this, taille, c - h, h);
}

// ---------------------------------------------------------------- skeleton

TSqueletteNetFichier* TNetDatabaseFormatter::ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur)
{
    TStream* flux = GetFlux();
    const int64_t position = flux->GetPosition();
    // Owned here until release() at the end, so an exception frees the partly built skeleton. On
    // success the caller owns it.
    auto squelette = std::make_unique<TSqueletteNetFichier>();
    TConstructeurSquelette constructeur(squelette.get(), ADecoupeur);
    try {
        flux->SetPosition(0);
        IPtr<IResultat> r;
        LireEnteteFichier(&constructeur, r);
        // Taken before the next mark is looked for, so the builder knows where a section really
        // begins; the positions given to it later lie after the mark.
        constructeur.FPositionSignature = flux->GetPosition();
        while (NetDonneeDisponible()) {
            TCustomNetDonnee* d = nullptr;
            LireNetDonnee(d, &constructeur, r);
            constructeur.FPositionSignature = flux->GetPosition();
        }
        while (CommandeDisponible()) {
            TCommandeModification* c = nullptr;
            LireCommande(c, &constructeur, r);
            constructeur.FPositionSignature = flux->GetPosition();
        }
    } catch (...) {
        // Restored on failure as well, because the formatter's user may be in the middle of the
        // same stream.
        flux->SetPosition(position);
        throw;
    }
    flux->SetPosition(position);
    return squelette.release();
}

void TNetDatabaseFormatter::EcrireSansDonnees(TSqueletteNetFichier* ASquelette, IBinaryFormatter* ACible,
                                              TypeGenresElementSquelette AGenres, const QStringList& ANoms)
{
    // A mask of 0 selects everything; otherwise bit n selects the genre of value n, so 1 << 2
    // alone keeps only genre 2.
    const auto choisi = [&](TypeGenreElementSquelette g) { return AGenres == 0 || (AGenres & (1u << int(g))) != 0; };
    TStream* source = GetFlux();
    const int64_t position = source->GetPosition();
    struct Remettre {
        TStream* f;
        int64_t p;
        ~Remettre() { f->SetPosition(p); }
    } remettre{source, position};

    // Only the names of data sections present count, so the count stays true.
    std::set<QString> noms;
    for (int32_t i = 0; i < ASquelette->GetNombreElements(); ++i) {
        TElementSquelette* e = ASquelette->GetElement(i);
        if (e->FGenre == TypeGenreElementSquelette::GES_NetDonnee && ANoms.contains(e->FNom))
            noms.insert(e->FNom);
    }
    if (choisi(TypeGenreElementSquelette::GES_EnteteNetFichier))
        if (ACible->WriteBuffer(&ASquelette->FEnteteNetFichier, int32_t(sizeof(TypeEnteteNetFichier))) < 0)
            throw EExceptionEcritureFichier();
    if (choisi(TypeGenreElementSquelette::GES_EnteteNetBase) && ASquelette->FGestionEnteteNetBase) {
        TypeEnteteNetBase entete = ASquelette->FEnteteNetBase;
        // With sections A, B and C and the names A, A and X, the set holds only A, so the count is
        // 3 - 1 = 2. Subtracting the length of ANoms would give 0.
        entete.NombreNetDonnees =
            ASquelette->GetNombreElements(uint8_t(1u << int(TypeGenreElementSquelette::GES_NetDonnee))) -
            int32_t(noms.size());
        // The base header keeps the form the file header announces.
        const bool court = ASquelette->FEnteteNetFichier.VersionFichier == 1 &&
                           ASquelette->FEnteteNetFichier.SousVersionFichier == 0;
        // The short form is the first four bytes, matching the single ReadLongInt in
        // LireEnteteFichier.
        if (ACible->WriteBuffer(&entete, court ? 4 : int32_t(sizeof entete)) < 0)
            throw EExceptionEcritureFichier();
    }
    TStream* cible = ACible->GetFlux();
    for (const auto& e : ASquelette->FElementsSquelette) {
        if (!choisi(e->FGenre))
            continue;
        if (e->FGenre == TypeGenreElementSquelette::GES_NetDonnee && noms.count(e->FNom))
            continue;
        source->SetPosition(e->FDebut);
        // Sections are copied as raw bytes, in skeleton order, without being deserialised. Empty
        // ones are passed over and a short copy is an error.
        if (e->FTaille > 0 && cible->CopyFrom(*source, e->FTaille) != e->FTaille)
            throw EExceptionEcritureFichier();
    }
}

} // namespace sorv
