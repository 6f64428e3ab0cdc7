/*
 * Reads and writes command sections in a binary stream and finds the formatter class that suits a
 * file. TNetFormatter swaps a command's metadata between class and alias and probes for section
 * signatures. TNetFormatterCommandes frames each command with a byte count, which the reader
 * checks before and after loading. The list offers the first word and the extension to its classes
 * in order, then asks the chosen one for the version. Probes put the stream position back, so they
 * can be made on a stream that is already in use.
 */
#include "store/netbase/NetFormatter.h"

#include "core/text/KorPath.h"
#include "store/netbase/CommandeModification.h"
#include "store/netbase/FichierReseau.h"

#include <QFileInfo>

namespace sorv {

SORV_DEFINIR_CLASSE(TNetFormatter, TBinaryFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetFormatterCommandes, TNetFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TListeNetFormatterClass, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TImplOptionsVerification, TObjetInterfacable, nullptr, nullptr)

const TEncodage* TClasseNetFormatter::EncodageParDefaut() const
{
    return TEncodage::UTF8();
}

// The new formatter shares AFormatter's stream, so reading through one moves the other. AFormatter
// must not be null.
TNetFormatter::TNetFormatter(IBinaryFormatter* AFormatter)
    : TBinaryFormatter(AFormatter->GetFlux(), false, uint8_t(1), AFormatter->GetEncodage())
{
}

namespace {
// Called while the base class is being constructed, so a missing file has to throw here, before a
// null stream can reach TBinaryFormatter.
TStream* FluxDuFichier(IFichierNetBase* AFichier)
{
    TFichierReseau* f = AFichier ? AFichier->GetFichierReseau() : nullptr;
    if (!f)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("Aucun fichier ouvert")).get());
    return f->Flux();
}
} // namespace

TNetFormatter::TNetFormatter(IFichierNetBase* AFichier, const TEncodage* AEncodage)
    : TBinaryFormatter(FluxDuFichier(AFichier), false, uint8_t(1), AEncodage), FFichier(AFichier)
{
    // Gives the file's own formatter the same encoding, so that strings agree whichever of the two
    // handles them. AFichier cannot be null here, as FluxDuFichier would have thrown.
    AFichier->GetFichierReseau()->Formatter()->SetEncodage(AEncodage);
}

int32_t TNetFormatter::WriteMetaInfo(IMetaInfo* AMetaInfo)
{
    IPtr<IMetaInfo> alias = AMetaInfo ? MetaInfoAliasCommande(AMetaInfo) : IPtr<IMetaInfo>();
    return TBinaryFormatter::WriteMetaInfo(alias.get());
}

int32_t TNetFormatter::ReadMetaInfo(IPtr<IMetaInfo>& AMetaInfo)
{
    const int32_t n = TBinaryFormatter::ReadMetaInfo(AMetaInfo);
    // The stream holds the alias, so the class is looked up after the plain read; the count
    // returned is still that of the bytes read.
    if (AMetaInfo)
        AMetaInfo = MetaInfoClasseDepuisAlias(AMetaInfo.get());
    return n;
}

bool TNetFormatter::LireSignature(QLatin1String ASignature)
{
    TStream* flux = GetFlux();
    // Kept because reading a string to compare it consumes it. If the stream holds another string
    // than the one asked for, the caller finds itself back in front of it and can try another
    // signature.
    const int64_t position = flux->GetPosition();
    QString signature;
    bool lu = false;
    try {
        // A negative count is a failed read, treated like an exception.
        lu = ReadString(signature) >= 0;
    } catch (const std::exception&) {
        // No string there (end of the stream, bad length): not this section.
    }
    if (lu && signature == ASignature)
        return true;
    flux->SetPosition(position);
    return false;
}

// ------------------------------------------------------- command sections

QString TNetFormatterCommandes::NomFichierPourMessage() const
{
    // Empty for a formatter built over another formatter, since only the file constructor sets
    // FFichier.
    return FFichier ? FFichier->GetNomComplet() : QString();
}

bool TNetFormatterCommandes::CommandeDisponible()
{
    // On true the signature is already consumed and the stream stands at the byte count, where
    // LireCommande expects to start.
    return LireSignature(QLatin1String("CMD"));
}

void TNetFormatterCommandes::LireCommande(TCommandeModification*& ACommande, IPtr<IResultat>& AResultat)
{
    // Cleared first, so a caller that catches the exception holds no stale command.
    ACommande = nullptr;
    AResultat = nullptr;
    const auto erreur = [this] {
        return EExceptionLectureStream(
            NouvelleErreur(Format(QStringLiteral("LireCommande %s : Erreur chargement"), {NomFichierPourMessage()}))
                .get());
    };
    TStream* flux = GetFlux();
    int32_t taille = -1;
    try {
        ReadLongInt(taille);
    } catch (const std::exception&) {
        throw erreur();
    }
    // Taken after the count, which covers the metadata and the fields but not its own four bytes.
    const int64_t debut = flux->GetPosition();
    // Refuses a negative count, or one larger than what is left in the stream, before anything is
    // created.
    if (taille < 0 || taille > flux->Restant())
        throw erreur();
    // Only a registered command class is made, and never left behind.
    IPtr<IMetaInfo> meta;
    try {
        // Held for the metadata read alone; it is gone before the command's fields are loaded.
        VerrouMetaInfo verrou;
        ReadMetaInfo(meta);
    } catch (const std::exception&) {
        throw erreur();
    }
    IPtr<IMetaInfoClasse> classe = Query<IMetaInfoClasse>(meta);
    IPtr<IInstanciateur> instanciateur = Query<IInstanciateur>(meta);
    // The class is checked before CreerObjet, so no object of an unrelated class is constructed.
    if (!classe || !classe->GetClasse() || !classe->GetClasse()->HeriteDe(TCommandeModification::Classe()) ||
        !instanciateur)
        throw erreur();
    auto* commande = dynamic_cast<TCommandeModification*>(instanciateur->CreerObjet());
    if (!commande)
        throw erreur();
    // Frees the command if loading raises or the size check below fails.
    Possede<TCommandeModification> garde(commande);
    TFSFichierCommandes::Format()->Deserialiser(static_cast<IFSFichierCommandes*>(commande), this);
    // The command must end exactly where the count says: with debut at 104 and a count of 40, the
    // position has to be 144. Reading too little is refused as well as reading too much.
    if (flux->GetPosition() - debut != taille)
        throw erreur();
    // Ownership passes to the caller only once every check has succeeded.
    ACommande = garde.release();
}

void TNetFormatterCommandes::EcrireCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    TStream* flux = GetFlux();
    try {
        // Commands are appended, wherever the stream stood before; the position is not restored
        // afterwards.
        flux->Seek(0, TSeekOrigin::soEnd);
        if (WriteString(QStringLiteral("CMD")) < 0)
            throw EExceptionEcritureFichier();
        // Remembers where the count goes; the 0 written next only reserves its four bytes.
        // CompleterTaille fills it in afterwards: with p at 100 and the command ending at 144, it
        // stores 144 - 100 - 4 = 40.
        const int64_t p = flux->GetPosition();
        if (WriteLongInt(0) < 0)
            throw EExceptionEcritureFichier();
        CompleterTaille(
            p, [&] { WriteObjet(static_cast<IFSFichierCommandes*>(ACommande), TFSFichierCommandes::Format()); });
    } catch (const EExceptionEcritureCommande&) {
        // Already of the type callers expect, so it passes unwrapped; the handlers below convert
        // the others to it, the more specific ones first.
        throw;
    } catch (EResultat& e) {
        throw EExceptionEcritureCommande(e.GetResultat().get());
    } catch (const Exception& e) {
        throw EExceptionEcritureCommande(NouvelleErreur(e.Message()).get());
    } catch (const std::exception& e) {
        throw EExceptionEcritureCommande(NouvelleErreur(QString::fromUtf8(e.what())).get());
    }
}

// Reads nothing from the stream: this class gives an empty version, format number 0 and the code
// Inconnu.
int32_t TNetFormatterCommandes::LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat)
{
    AVersion = TypeVersion();
    ANumeroFormat = NumeroFormat();
    return CodeFormatFichier::Inconnu;
}

// -------------------------------------------------------------- the list

const TClasseNetFormatter* TListeNetFormatterClass::IdentifierFichier(IFichierNetBase* AFichier)
{
    TFichierReseau* f = AFichier ? AFichier->GetFichierReseau() : nullptr;
    // No open file means no class, without an exception, unlike the constructor that takes a file.
    if (!f)
        return nullptr;
    return IdentifierFormatter(f->Formatter(), AFichier->GetExtension());
}

const TClasseNetFormatter* TListeNetFormatterClass::IdentifierFormatter(IBinaryFormatter* AFormatter,
                                                                        const QString& AExtension)
{
    // Has to come before the loop, because a derived list fills FClasses only here.
    Declarer();
    // Stays 0 when there is no stream or it holds fewer than two bytes; a class may still accept
    // the extension.
    uint16_t signature = 0;
    TStream* flux = AFormatter ? AFormatter->GetFlux() : nullptr;
    if (flux && flux->GetSize() > 1) {
        const int64_t position = flux->GetPosition();
        // The signature is at the start of the stream, wherever the caller is reading. The
        // position is put back on success and on failure.
        flux->SetPosition(0);
        try {
            AFormatter->ReadWord(signature);
        } catch (...) {
            flux->SetPosition(position);
            throw;
        }
        flux->SetPosition(position);
    }
    // The first class to accept wins, so a class with a narrow test must stand before one with a
    // broader test.
    for (const TClasseNetFormatter* c : std::as_const(FClasses))
        if (c && c->Accepte(signature, AExtension, AFormatter))
            return c;
    return nullptr;
}

int32_t TListeNetFormatterClass::FormatFormatter(IBinaryFormatter* AFormatter, const QString& AExtension,
                                                 const TClasseNetFormatter*& AClasse, TypeVersion& AVersion,
                                                 uint8_t& ANumeroFormat)
{
    AVersion = TypeVersion();
    AClasse = IdentifierFormatter(AFormatter, AExtension);
    if (!AClasse)
        return CodeFormatFichier::Inconnu;
    TStream* flux = AFormatter->GetFlux();
    const int64_t position = flux ? flux->GetPosition() : 0;
    Possede<TNetFormatter> instance(AClasse->CreerSurFormatter(AFormatter));
    // Its destructor puts the stream back even if LireVersion raises. Being declared after
    // instance, it runs before that formatter is destroyed.
    struct Remettre {
        TStream* f;
        int64_t p;
        ~Remettre()
        {
            if (f)
                f->SetPosition(p);
        }
    } remettre{flux, position};
    return instance->LireVersion(AVersion, ANumeroFormat);
}

int32_t TListeNetFormatterClass::FormatFichier(const QString& ANomFichier, const TClasseNetFormatter*& AClasse,
                                               TypeVersion& AVersion, uint8_t& ANumeroFormat)
{
    AClasse = nullptr;
    AVersion = TypeVersion();
    // Tested before opening, so that an absent file gets its own code and not that of a failed
    // opening.
    if (!QFileInfo::exists(ANomFichier))
        return CodeFormatFichier::Manquant;
    try {
        TFichierReseau f(ANomFichier, TypeModeOuvertureFichier::GOF_LectureSeule, &FormatterBinaireStandard, false,
                         false, false);
        // QFileInfo gives the suffix without its dot: "base.old.dat" yields "dat", passed on as
        // ".dat". A name without a suffix passes an empty string, not a lone dot.
        const QString suffixe = QFileInfo(ANomFichier).suffix();
        return FormatFormatter(f.Formatter(), suffixe.isEmpty() ? QString() : QStringLiteral(".") + suffixe, AClasse,
                               AVersion, ANumeroFormat);
    } catch (const EFichierVerrouille&) {
        return CodeFormatFichier::Verrouille;
    } catch (const EFichierAccesRefuse&) {
        return CodeFormatFichier::AccesRefuse;
    } catch (...) {
        // Also covers an exception raised while identifying the file or reading its version, so
        // AClasse may already be set when this code is returned.
        return CodeFormatFichier::Illisible;
    }
}

IPtr<IOptionsVerification> CreerOptionsVerification(uint8_t AOptions)
{
    return IPtr<IOptionsVerification>(New<TImplOptionsVerification>(AOptions));
}

} // namespace sorv
