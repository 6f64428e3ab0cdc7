/*
 * Builds text lines and writes them to one stream, either a locked file or a memory buffer. Titles
 * and attributes go through TracerChaine, which adds number, time and indentation, writes the
 * UTF-8 bytes, calls the listener and returns the line. TracerParagrapheClasse nests an object's
 * output by raising the tracer's indentation around its header and content calls. Callers that
 * pass no tracer share one default tracer, built on demand.
 */
#include "core/types/Traceur.h"

#include <QFile>

#include <sys/file.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomTraceur, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCustomTracable, TObjetInterfacable, nullptr, nullptr)

namespace {

// A trace file held with an exclusive lock, so that no other tracer writes it.
class TFluxFichierTrace final : public TFluxQFile {
public:
    TFluxFichierTrace() : TFluxQFile(FFichier, true) {}
    bool Ouvrir(const QString& nom)
    {
        FFichier.setFileName(nom);
        if (!FFichier.open(QIODevice::ReadWrite))
            return false;
        // With LOCK_NB a file already locked elsewhere fails at once instead of waiting, and the
        // constructor then turns to memory. The lock is advisory: it stops only programs that also
        // call flock.
        if (::flock(FFichier.handle(), LOCK_EX | LOCK_NB) != 0) {
            FFichier.close();
            return false;
        }
        // Starting at the end keeps earlier traces; in a non-empty file the position is then above
        // 0, so no second byte-order mark is written.
        return FFichier.seek(FFichier.size());
    }

private:
    // Only its address is taken before it is built.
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
    // Lines refused above, inactive or empty, use up no number.
    ++FLigneCourante;
    QString ligne;
    if (FAvecNumerosDeLigne)
        ligne += QStringLiteral("[ %1 ] ").arg(FLigneCourante, 5);
    if (FAvecDateEtHeure) {
        const QDateTime maintenant = FHorloge ? FHorloge() : QDateTime::currentDateTime();
        ligne += maintenant.toString(QStringLiteral("dd/MM/yy hh:mm:ss")) + QStringLiteral(" | ");
    }
    if (FIndentation > 0) {
        // Widened before multiplying, so that the product is not computed in 32 bits. Level 2 with
        // size 2 gives 4 blanks.
        const QString blancs(qsizetype(FIndentation) * FTailleIndent, QLatin1Char(' '));
        QString texte = AChaine;
        // Continuation lines get the blanks but no number or time; a lone LF is left as it is.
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
    // Position 0 means a new or just emptied stream. The mark goes into the bytes only, so the
    // listener and the caller get the line without it.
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

QString TCustomTraceur::TracerFinParagraphe(const QString&)
{
    return {};
}

QString TCustomTraceur::TracerAttribut(const QString& ANomAttribut, const QString& AValeur)
{
    return TracerChaine(ANomAttribut + QStringLiteral(" = ") + AValeur);
}

void TCustomTraceur::Effacer()
{
    // Returning to position 0 makes the next line start with the mark again.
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
    // Raised after the title, so that the title stays at the outer level: from level 0 it has no
    // blanks and the content has 2 by default.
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
        TClasseFinalisable::Enregistrer([] {
            delete gTraceurParDefaut;
            // Set to null so that a later call builds a new tracer rather than using the freed
            // one.
            gTraceurParDefaut = nullptr;
        });
    }
    return gTraceurParDefaut;
}

} // namespace sorv
