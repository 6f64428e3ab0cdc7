/*
 * Reads a skin pack, a JSON manifest plus PNG pictures, and answers lookups of its entries and
 * their pictures. ChargerRessource opens the manifest in the program's resources and gives Charger
 * a function that fetches each picture file. Charger checks everything into local lists and
 * replaces the members only at the end, so a manifest that raises ESkinInvalide leaves the skin as
 * it was. Pictures are read before entries, because an entry refers to its picture by index and
 * its rectangles are checked against that picture's size.
 */
#include "ui/skin/SkinPack.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorv {

SORV_DEFINIR_CLASSE(ESkinInvalide, Exception, nullptr, nullptr)

namespace {

// Bounds that keep a broken manifest from asking for unbounded memory.
constexpr int MaxImages = 256;
constexpr int MaxEntrees = 1024;
// Limits the sides of a picture as well as each number of a rectangle.
constexpr int MaxCote = 4096;

// It does not return, so the checks below can go on without an else branch.
[[noreturn]] void Erreur(const QString& ADetail)
{
    throw ESkinInvalide(QStringLiteral("Skin invalide : ") + ADetail);
}

QRect LireRect(const QJsonValue& AValeur, const QString& AOu)
{
    const QJsonArray a = AValeur.toArray();
    if (!AValeur.isArray() || a.size() != 4)
        Erreur(AOu + QStringLiteral(" : rectangle attendu [x, y, largeur, hauteur]"));
    int v[4];
    for (int i = 0; i < 4; ++i) {
        // Anything but a whole number from 0 to 4096 is refused: 20.5 fails the comparison with
        // its truncated value, and a string takes the default -1.
        const double d = a[i].toDouble(-1);
        if (!a[i].isDouble() || d < 0 || d > MaxCote || d != int(d))
            Erreur(AOu + QStringLiteral(" : coordonnée invalide"));
        v[i] = int(d);
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

TColor LireCouleur(const QJsonValue& AValeur, const QString& AOu)
{
    TColor c = 0;
    if (!AValeur.isString() || !LireCouleurSkin(AValeur.toString(), c))
        Erreur(AOu + QStringLiteral(" : couleur attendue en six chiffres hexadécimaux"));
    return c;
}

} // namespace

bool LireCouleurSkin(const QString& ATexte, TColor& ACouleur)
{
    if (ATexte.size() != 6)
        return false;
    // The digits are taken directly as the TColor number, in 0xBBGGRR order: "0000FF" gives 255,
    // which is pure red. ACouleur is left unchanged on failure.
    bool ok = false;
    const uint v = ATexte.toUInt(&ok, 16);
    if (!ok)
        return false;
    ACouleur = TColor(v);
    return true;
}

void TbsSkinData::Charger(const QByteArray& AManifeste, const std::function<QByteArray(const QString&)>& AFichier)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(AManifeste, &err);
    if (err.error != QJsonParseError::NoError)
        Erreur(QStringLiteral("JSON illisible (%1, position %2)").arg(err.errorString()).arg(err.offset));
    if (!doc.isObject())
        Erreur(QStringLiteral("objet JSON attendu"));
    const QJsonObject racine = doc.object();
    // A missing "format" reads as 0 and is refused too.
    if (racine.value(QStringLiteral("format")).toInt() != 1)
        Erreur(QStringLiteral("format inconnu"));

    TListeBitmaps images;
    QStringList noms;
    // A missing list reads as an empty array, so a pack without pictures or entries is accepted.
    const QJsonArray tImages = racine.value(QStringLiteral("pictures")).toArray();
    if (tImages.size() > MaxImages)
        Erreur(QStringLiteral("trop d'images"));
    for (const QJsonValue& v : tImages) {
        const QJsonObject o = v.toObject();
        const QString nom = o.value(QStringLiteral("name")).toString();
        const QString fichier = o.value(QStringLiteral("file")).toString();
        if (nom.isEmpty() || fichier.isEmpty())
            Erreur(QStringLiteral("image sans nom ou sans fichier"));
        if (noms.contains(nom, Qt::CaseInsensitive))
            Erreur(QStringLiteral("image en double : ") + nom);
        QImage img;
        // A file that could not be fetched arrives as empty data, fails to decode and is reported
        // here.
        if (!img.loadFromData(AFichier(fichier), "PNG") || img.isNull())
            Erreur(QStringLiteral("image illisible : ") + fichier);
        if (img.width() > MaxCote || img.height() > MaxCote)
            Erreur(QStringLiteral("image trop grande : ") + fichier);
        // Names and pictures are appended together, so a position in noms is also the picture's
        // position in images.
        images.emplace_back(img);
        noms.append(nom);
    }

    std::vector<TbsSkinEntree> entrees;
    const QJsonArray tEntrees = racine.value(QStringLiteral("entries")).toArray();
    if (tEntrees.size() > MaxEntrees)
        Erreur(QStringLiteral("trop d'entrées"));
    for (const QJsonValue& v : tEntrees) {
        const QJsonObject o = v.toObject();
        TbsSkinEntree e;
        e.Nom = o.value(QStringLiteral("name")).toString();
        e.Genre = o.value(QStringLiteral("kind")).toString();
        if (e.Nom.isEmpty() || e.Genre.isEmpty())
            Erreur(QStringLiteral("entrée sans nom ou sans genre"));
        for (const TbsSkinEntree& autre : entrees)
            if (autre.Nom.compare(e.Nom, Qt::CaseInsensitive) == 0)
                Erreur(QStringLiteral("entrée en double : ") + e.Nom);
        const QString lieu = QStringLiteral("entrée ") + e.Nom;
        if (o.contains(QStringLiteral("picture"))) {
            // This search respects case, unlike the duplicate check above, so an entry must spell
            // the picture's name exactly.
            e.Image = int(noms.indexOf(o.value(QStringLiteral("picture")).toString()));
            if (e.Image < 0)
                Erreur(lieu + QStringLiteral(" : image inconnue"));
        }
        // Without a picture the frame is null, and an entry that still lists rectangles is
        // refused.
        const QRect cadre = e.Image >= 0 ? images[size_t(e.Image)].Image.rect() : QRect();
        const QJsonObject rects = o.value(QStringLiteral("rects")).toObject();
        for (auto it = rects.begin(); it != rects.end(); ++it) {
            const QRect r = LireRect(it.value(), lieu);
            // The rectangle must lie wholly inside: in a picture 32 wide, [30, 0, 4, 4] would
            // cover columns 30 to 33 and is refused.
            if (e.Image < 0 || !cadre.contains(r))
                Erreur(lieu + QStringLiteral(" : rectangle ") + it.key() + QStringLiteral(" hors de l'image"));
            e.Rects.insert(it.key(), r);
        }
        // The client rectangle is checked for its form and range only, so it may be given without
        // a picture.
        if (o.contains(QStringLiteral("client")))
            e.Client = LireRect(o.value(QStringLiteral("client")), lieu);
        e.ModeRetaillage = o.value(QStringLiteral("resize")).toInt(0);
        if (e.ModeRetaillage < 0 || e.ModeRetaillage > 3)
            Erreur(lieu + QStringLiteral(" : mode de retaillage invalide"));
        if (o.contains(QStringLiteral("transparent")))
            e.CouleurTransparente = LireCouleur(o.value(QStringLiteral("transparent")), lieu);
        const QJsonObject police = o.value(QStringLiteral("font")).toObject();
        e.PoliceNom = police.value(QStringLiteral("name")).toString();
        // An entry without a font, or without a size, gets 8; accepted sizes run from 1 to 72.
        e.PoliceTaille = police.value(QStringLiteral("size")).toInt(8);
        e.PoliceGras = police.value(QStringLiteral("bold")).toBool(false);
        if (e.PoliceTaille <= 0 || e.PoliceTaille > 72)
            Erreur(lieu + QStringLiteral(" : taille de police invalide"));
        const QJsonObject couleurs = o.value(QStringLiteral("colours")).toObject();
        for (auto it = couleurs.begin(); it != couleurs.end(); ++it)
            e.Couleurs.insert(it.key(), LireCouleur(it.value(), lieu));
        const QJsonObject valeurs = o.value(QStringLiteral("values")).toObject();
        for (auto it = valeurs.begin(); it != valeurs.end(); ++it) {
            if (!it.value().isDouble())
                Erreur(lieu + QStringLiteral(" : valeur entière attendue pour ") + it.key());
            e.Valeurs.insert(it.key(), it.value().toInt());
        }
        entrees.push_back(std::move(e));
    }

    // Nothing after this point can refuse the manifest. Pointers obtained earlier from Entree or
    // ImageEntree refer to the replaced lists and must be fetched again.
    FImages = std::move(images);
    FNomsImages = std::move(noms);
    FEntrees = std::move(entrees);
}

void TbsSkinData::ChargerRessource(const QString& ANom)
{
    const QString dossier = QStringLiteral(":/skin/") + ANom + QLatin1Char('/');
    QFile f(dossier + QStringLiteral("skin.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw ESkinInvalide(QStringLiteral("Ressource introuvable : ") + ANom);
    Charger(f.readAll(), [&](const QString& AFichier) -> QByteArray {
        // A name with a slash or a leading dot yields empty data, which Charger reports as an
        // unreadable picture; files can thus come only from the skin's own folder.
        if (AFichier.contains(QLatin1Char('/')) || AFichier.startsWith(QLatin1Char('.')))
            return {};
        QFile p(dossier + AFichier);
        return p.open(QIODevice::ReadOnly) ? p.readAll() : QByteArray();
    });
}

// The pointer belongs to this object and must not be deleted; null means that no entry has the
// name, whatever its case.
const TbsSkinEntree* TbsSkinData::Entree(const QString& ANom) const
{
    for (const TbsSkinEntree& e : FEntrees)
        if (e.Nom.compare(ANom, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

const TBitmap* TbsSkinData::ImageEntree(const TbsSkinEntree& AEntree) const
{
    // A negative index marks an entry without a picture. The upper bound covers an entry that does
    // not come from the lists now loaded.
    if (AEntree.Image < 0 || size_t(AEntree.Image) >= FImages.size())
        return nullptr;
    return &FImages[size_t(AEntree.Image)];
}

} // namespace sorv
