#pragma once
// Whole-text reading and writing of files and resources, with byte-order
// mark detection; line-end normalisation.

#include "app/files/FluxFichier.h"
#include "core/text/Chaine.h"

namespace sorv {

enum class TStyleFinDeLigne : uint8_t { tlbsLF, tlbsCRLF };
// Every CR, LF or CR LF becomes the style's line end.
QString AjusterFinsDeLigne(const QString& AText, TStyleFinDeLigne AStyle);
QString NormaliserFinsDeLigne(const QString& AText);

// Whole content of a stream, from its start, decoded by its mark or by the
// default encoding (Windows-1252 when none is given); answers its size in bytes.
int64_t LireContenuFlux(TStream& AFlux, QString& AContenu, const TEncodage* AEncodageParDefaut,
                        const TEncodage** AEncodageEffectif);

class TFichierTexte : public TFluxFichierSimple {
    SORV_CLASSE(TFichierTexte, TFluxFichierSimple)
    using TFluxFichierSimple::TFluxFichierSimple;

    int64_t LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut = TEncodage::Ansi());
    int64_t LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut,
                        const TEncodage*& AEncodageEffectif);
    // Replaces the whole content: the mark then the text; nothing at all for
    // an empty text. Answers the bytes written.
    int64_t EcrireContenu(const QString& AContenu, const TEncodage* AEncodage);
};

// A read-only text resource (a Qt resource path, ":/...").
class TRessourceTexte : public TFluxFichierSimple {
    SORV_CLASSE(TRessourceTexte, TFluxFichierSimple)
    explicit TRessourceTexte(const QString& ANomRessource) : TFluxFichierSimple(ANomRessource, TModeFichier::Lecture) {}

    int64_t LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut = TEncodage::Ansi());
    int64_t LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut,
                        const TEncodage*& AEncodageEffectif);
};

} // namespace sorv
