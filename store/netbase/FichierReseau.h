#pragma once
// The open base file: a file stream whose sharing modes are advisory locks
// (open-file-description locks, so two opens in one process exclude each
// other as two processes would), with a binary formatter attached; created
// so that a failed creation leaves the previous file in place.

#include "core/object/BinaryFormatter.h"
#include "store/netbase/InterfacesNetBase.h"

#include <memory>

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EFCreateError, EStreamError)
// Another open of the file holds a sharing mode that refuses this one.
SORV_DECLARER_EXCEPTION_SIMPLE(EFichierVerrouille, EFOpenError)
// The file's permissions refuse the access asked for.
SORV_DECLARER_EXCEPTION_SIMPLE(EFichierAccesRefuse, EFOpenError)

// Access and sharing of an opening mode.
struct TypeAccesFichier {
    bool Ecriture = false;        // read always, write when set
    bool PartageLecture = false;  // others may read
    bool PartageEcriture = false; // others may write
};
TypeAccesFichier AccesDuMode(TypeModeOuvertureFichier AMode);

class TFluxFichier : public TStream {
    SORV_CLASSE(TFluxFichier, TStream)

    // Raises EFichierVerrouille, EFichierAccesRefuse or EFOpenError.
    TFluxFichier(const QString& ANom, TypeModeOuvertureFichier AMode, bool ACreer = false);
    ~TFluxFichier() override;
    TFluxFichier(const TFluxFichier&) = delete;
    TFluxFichier& operator=(const TFluxFichier&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() const override;
    void SetSize(int64_t size) override;

    // Flushes to the disk; false when the system refuses.
    bool Vider();
    // True while the descriptor still answers.
    bool Accessible() const;
    const QString& Nom() const { return FNom; }
    int Descripteur() const { return FFd; }

private:
    QString FNom;
    int FFd = -1;
};

// The formatter class of a base file: builds a binary formatter owning the stream.
using TClasseFormatterBinaire = TBinaryFormatter* (*)(TStream* AFlux, const TEncodage* AEncodage);
TBinaryFormatter* FormatterBinaireStandard(TStream* AFlux, const TEncodage* AEncodage);

class TFichierReseau : public TObjetInterfacable {
    SORV_CLASSE(TFichierReseau, TObjetInterfacable)

    // A formatter over the given stream.
    TFichierReseau(TStream* AFlux, bool APossedeFlux, TClasseFormatterBinaire AClasse);
    // Opens (or creates) a named file in the mode. With ASauvegarde an
    // existing file is replaced by a new empty one only once that one is
    // open: it is prepared under a temporary name, flushed and renamed over
    // the old file, so a failure leaves the old file as it was.
    TFichierReseau(const QString& ANom, TypeModeOuvertureFichier AMode, TClasseFormatterBinaire AClasse,
                   bool ACreerSiAbsent, bool ASauvegarde, bool AReessayer);
    // The same, then the whole source stream copied in (before the rename
    // when a backup is asked). A null class takes the source's.
    TFichierReseau(TFichierReseau* ASource, const QString& ANom, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                   bool ASauvegarde, bool AReessayer, TClasseFormatterBinaire AClasse = nullptr);
    ~TFichierReseau() override;

    TBinaryFormatter* Formatter() const { return FFormatter; }
    TStream* Flux() const { return FFormatter ? FFormatter->TBinaryFormatter::GetFlux() : nullptr; }
    TClasseFormatterBinaire ClasseFormatter() const { return FClasse; }
    bool FichierAccessible() const;

    // Retries of a failing open when retry is asked.
    static constexpr int NombreEssais = 3;

    // Writes the whole content to a temporary file beside ANom, flushes it to
    // the disk and renames it over ANom; answers the new file, open in AMode.
    // On any failure ANom is left as it was and EExceptionEcritureFichierPhysique
    // is raised.
    static TFichierReseau* RemplacerAtomiquement(const QString& ANom, TypeModeOuvertureFichier AMode,
                                                 TStream& AContenu, TClasseFormatterBinaire AClasse);
    // Called with the temporary name just before a rename into place (tests
    // make it raise to stand for a full disk or a crash).
    static void (*FAvantRenommage)(const QString& ATemporaire);

private:
    void Ouvrir(const QString& ANom, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent, bool ASauvegarde,
                bool AReessayer, TStream* ASource);

    TClasseFormatterBinaire FClasse;
    TBinaryFormatter* FFormatter = nullptr;
};

} // namespace sorv
