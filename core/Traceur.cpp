/*
 * Writes trace lines to a locked file, or to a memory buffer when no file is named or it cannot be
 * opened. TracerChaine is the path that paragraphs and attributes take to the stream, while
 * TracerParagrapheClasse frames an object's header and contents with a deeper indentation. The
 * line counter, indentation and stream position are shared by successive calls, so their order
 * shapes the output. TTraceurParDefaut serves callers that pass no tracer.
 */
#include "core/Traceur.h"

#include <QFile>

#include <sys/file.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomTraceur, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCustomTracable, TObjetInterfacable, nullptr, nullptr)

namespace {

// A trace file held with an exclusive lock, so that no other tracer writes it.
class TFluxFichierTrace final : public TStream {
public:
    bool Ouvrir(const QString& nom)
    {
        FFichier.setFileName(nom);
        if (!FFichier.open(QIODevice::ReadWrite))
            return false;
        // LOCK_NB makes a file already locked elsewhere fail at once instead of waiting; the
        // constructor then falls back to memory.
        if (::flock(FFichier.handle(), LOCK_EX | LOCK_NB) != 0) {
            FFichier.close();
            return false;
        }
        // Starts at the end, so an existing trace is continued.
        return FFichier.seek(FFichier.size());
    }
    int64_t Read(void* buffer, int64_t count) override { return FFichier.read(static_cast<char*>(buffer), count); }
    int64_t Write(const void* buffer, int64_t count) override
    {
        const int64_t n = FFichier.write(static_cast<const char*>(buffer), count);
        FFichier.flush();
        return n;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        int64_t p = offset;
        if (origin == TSeekOrigin::soCurrent)
            p += FFichier.pos();
        else if (origin == TSeekOrigin::soEnd)
            p += FFichier.size();
        // A target before the start is held at 0: offset -10 from position 4 gives 0.
        FFichier.seek(std::max<int64_t>(p, 0));
        return FFichier.pos();
    }
    int64_t GetSize() const override { return FFichier.size(); }
    void SetSize(int64_t size) override { FFichier.resize(size); }

private:
    QFile FFichier;
};

const QByteArray kBOM("\xEF\xBB\xBF", 3);

} // namespace

TCustomTraceur::TCustomTraceur(const QString& AFileName)
{
    if (!AFileName.isEmpty()) {
        auto* f = new TFluxFichierTrace;
        if (f->Ouvrir(AFileName)) {
            FStream = f;
            FSurFichier = true;
        } else {
            delete f;
        }
    }
    if (!FStream)
        FStream = new TMemoryStream;
}

TCustomTraceur::~TCustomTraceur()
{
    delete FStream;
}

QString TCustomTraceur::TracerChaine(const QString& AChaine)
{
    if (!FActif || AChaine.isEmpty())
        return {};
    ++FLigneCourante;
    QString ligne;
    if (FAvecNumerosDeLigne)
        ligne += QStringLiteral("[ %1 ] ").arg(FLigneCourante, 5);
    if (FAvecDateEtHeure) {
        const QDateTime maintenant = FHorloge ? FHorloge() : QDateTime::currentDateTime();
        ligne += maintenant.toString(QStringLiteral("dd/MM/yy hh:mm:ss")) + QStringLiteral(" | ");
    }
    if (FIndentation > 0) {
        const QString blancs(qsizetype(FIndentation) * FTailleIndent, QLatin1Char(' '));
        QString texte = AChaine;
        // Continuation lines get the same blanks; a lone line feed is left as it is.
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n") + blancs);
        ligne += blancs + texte;
    } else {
        ligne += AChaine;
    }
    ligne += QStringLiteral("\r\n");

    QByteArray octets = ligne.toUtf8();
    // A memory buffer starts over rather than grow without bound.
    if (!FSurFichier && FStream->GetSize() + octets.size() > FTailleMemoireMaximale)
        Effacer();
    // Position 0 means an empty stream, new or just cleared, so the mark opens the text once. The
    // returned line and the event go without it.
    if (FStream->GetPosition() == 0)
        octets.prepend(kBOM);
    FStream->WriteBuffer(octets.constData(), octets.size());
    if (FOnTraceChangeEvent)
        FOnTraceChangeEvent(this, ligne);
    return ligne;
}

QString TCustomTraceur::TracerChaine(const QString& AFormat, std::initializer_list<QVariant> AArgs)
{
    return TracerChaine(Format(AFormat, AArgs));
}

QString TCustomTraceur::TracerDebutParagraphe(const QString&, const QString& ANomParagraphe)
{
    return TracerChaine(ANomParagraphe);
}

// No closing line here, so the paragraph's end adds nothing to the result.
QString TCustomTraceur::TracerFinParagraphe(const QString&)
{
    return {};
}

QString TCustomTraceur::TracerAttribut(const QString& ANomAttribut, const QString& AValeur)
{
    return TracerChaine(ANomAttribut + QStringLiteral(" = ") + AValeur);
}

// Returning to position 0 makes the next line write the mark again; the line counter runs on.
void TCustomTraceur::Effacer()
{
    FStream->SetSize(0);
    FStream->SetPosition(0);
}

QString TracerParagrapheClasse(ITracable& ATracable, const QString& ANomClasse, bool ADetaille,
                               TCustomTraceur* ATraceur)
{
    if (!ATracable.GetAvecTrace())
        return {};
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    QString r = t->TracerDebutParagraphe(QStringLiteral("classe"), ANomClasse);
    // Raised after the name and lowered before the end, so the header and contents alone are
    // indented.
    t->SetIndentation(t->Indentation() + 1);
    r += ATracable.TracerEntete(t);
    r += ATracable.TracerContenu(ADetaille, t);
    t->SetIndentation(t->Indentation() - 1);
    r += t->TracerFinParagraphe(QStringLiteral("classe"));
    return r;
}

QString TCustomTracable::Tracer(bool ADetaille, TCustomTraceur* ATraceur)
{
    // Asked through the interface so that an override decides.
    IPtr<ITracable> moi(static_cast<ITracable*>(this));
    return TracerParagrapheClasse(*moi, ClassName(), ADetaille, ATraceur);
}

namespace {
TCustomTraceur* gTraceurParDefaut = nullptr;
}

TCustomTraceur* TTraceurParDefaut::Traceur()
{
    if (!gTraceurParDefaut) {
        gTraceurParDefaut = new TCustomTraceur;
        // The finaliser also clears the pointer, so a later call would make a new tracer rather
        // than use a deleted one.
        TClasseFinalisable::Enregistrer([] {
            delete gTraceurParDefaut;
            gTraceurParDefaut = nullptr;
        });
    }
    return gTraceurParDefaut;
}

} // namespace sorv
