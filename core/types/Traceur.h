#pragma once
// Text traces: indented, optionally numbered and time-stamped lines in UTF-8
// (with a byte-order mark at the start of the stream, CR LF endings), written
// to a file or a bounded memory buffer; a listener hears every line.

#include "core/object/Flux.h"
#include "core/object/ClasseFinalisable.h"
#include "core/object/ObjetInterfacable.h"

#include <QDateTime>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace sorv {

class TCustomTraceur : public TObject {
    SORV_CLASSE(TCustomTraceur, TObject)

    using TTraceChangeEvent = std::function<void(TCustomTraceur* ASender, const QString& AChaine)>;
    using THorloge = std::function<QDateTime()>;

    // Most a memory buffer holds before it starts over (bytes).
    static constexpr int64_t TailleMemoireMaximaleParDefaut = 4 * 1024 * 1024;

    // Empty name: a memory buffer. Otherwise the file, appended to, with others
    // denied writing; when it cannot be opened, a memory buffer again.
    explicit TCustomTraceur(const QString& AFileName = QString());
    ~TCustomTraceur() override;
    TCustomTraceur(const TCustomTraceur&) = delete;
    TCustomTraceur& operator=(const TCustomTraceur&) = delete;

    virtual QString TracerDebutParagraphe(const QString& ATypeParagraphe, const QString& ANomParagraphe);
    virtual QString TracerChaine(const QString& AChaine);
    virtual QString TracerChaine(const QString& AFormat, std::initializer_list<QVariant> AArgs);
    virtual QString TracerFinParagraphe(const QString& ATypeParagraphe);
    virtual QString TracerAttribut(const QString& ANomAttribut, const QString& AValeur);

    bool Actif() const { return FActif; }
    void SetActif(bool v) { FActif = v; }
    int32_t Indentation() const { return FIndentation; }
    void SetIndentation(int32_t v) { FIndentation = v < 0 ? 0 : v; }
    int32_t TailleIndent() const { return FTailleIndent; }
    void SetTailleIndent(int32_t v) { FTailleIndent = v < 0 ? 0 : v; }
    bool AvecNumerosDeLigne() const { return FAvecNumerosDeLigne; }
    void SetAvecNumerosDeLigne(bool v) { FAvecNumerosDeLigne = v; }
    bool AvecDateEtHeure() const { return FAvecDateEtHeure; }
    void SetAvecDateEtHeure(bool v) { FAvecDateEtHeure = v; }
    int32_t LigneCourante() const { return FLigneCourante; }
    void SetOnTraceChangeEvent(TTraceChangeEvent e) { FOnTraceChangeEvent = std::move(e); }
    void SetHorloge(THorloge h) { FHorloge = std::move(h); }
    void SetTailleMemoireMaximale(int64_t v) { FTailleMemoireMaximale = v; }

    // Empties the buffer or cuts the file to 0; the line count stays.
    void Effacer();
    TStream* Flux() const { return FStream; }
    bool SurFichier() const { return FSurFichier; }

private:
    bool FActif = true;
    int32_t FIndentation = 0;
    int32_t FTailleIndent = 2;
    TStream* FStream = nullptr;
    int32_t FLigneCourante = 0;
    bool FAvecNumerosDeLigne = false;
    bool FAvecDateEtHeure = false;
    TTraceChangeEvent FOnTraceChangeEvent;
    bool FSurFichier = false;
    int64_t FTailleMemoireMaximale = TailleMemoireMaximaleParDefaut;
    THorloge FHorloge;
};

struct ITracable : virtual IInterface {
    SORV_IID(IInterface, "{454F9B8B-6D59-4B4D-A0D5-0B40AFB5F880}")
    virtual bool GetAvecTrace() = 0;
    virtual void SetAvecTrace(bool v) = 0;
    virtual QString TracerEntete(TCustomTraceur* ATraceur) = 0;
    virtual QString TracerContenu(bool ADetaille, TCustomTraceur* ATraceur) = 0;
    virtual QString Tracer(bool ADetaille, TCustomTraceur* ATraceur) = 0;
    virtual QString TracerResume() = 0;
};

class TCustomTracable : public TObjetInterfacable, public virtual ITracable {
    SORV_CLASSE(TCustomTracable, TObjetInterfacable)
    SORV_INTERFACES(ITracable)

    TCustomTracable() : TObjetInterfacable(false) {}

    bool GetAvecTrace() override { return FAvecTrace; }
    void SetAvecTrace(bool v) override { FAvecTrace = v; }
    QString TracerEntete(TCustomTraceur*) override { return {}; }
    QString TracerContenu(bool, TCustomTraceur*) override { return {}; }
    // A paragraph named after the class, around the header and the content,
    // one level further in; a null tracer means the default one.
    QString Tracer(bool ADetaille, TCustomTraceur* ATraceur) override;
    QString TracerResume() override { return {}; }

protected:
    bool FAvecTrace = true;
};

// The paragraph "classe" titled ANomClasse around ATracable's header and
// content, one level further in; empty when its tracing is off. A null
// tracer means the default one.
QString TracerParagrapheClasse(ITracable& ATracable, const QString& ANomClasse, bool ADetaille,
                               TCustomTraceur* ATraceur);

class TTraceurParDefaut : public TClasseNonInstanciable {
public:
    // On a bounded memory buffer, made on first use, freed at shut-down.
    static TCustomTraceur* Traceur();
};

} // namespace sorv
