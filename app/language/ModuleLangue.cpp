/*
 * Checks a Qt binary resource file, flattens its tree into a map from upper-case path to content,
 * then registers the same bytes with Qt under a root of their own. Parsing comes first and
 * registration follows only if it succeeds, so a refused file does not reach Qt. The reader walks
 * the tree from the root, and the first refusal records its reason and unwinds as false through
 * each level. A loaded module owns its bytes until its destructor has unregistered them.
 */
#include "app/language/ModuleLangue.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QtEndian>

#include <atomic>
#include <zlib.h>

namespace sorv {

namespace {

// Layout of a resource file: "qres", then big-endian words: version, tree,
// payload and name offsets (and, from version 3, flags). A tree node is the
// name's offset (4), flags (2), then for a folder its child count (4) and
// first child's node number (4), for a file its territory (2), language (2)
// and payload offset (4); from version 2 a modification time (8) follows.
// A name is its length in UTF-16 units (2), a hash (4), then the units; a
// payload its size (4), then the bytes.
constexpr uint16_t DrapeauCompresse = 0x01;
constexpr uint16_t DrapeauDossier = 0x02;
constexpr uint16_t DrapeauCompresseZstd = 0x04;
// Bounds the recursion, and so the stack used. The root is at depth 0: a folder at depth 32 is
// read, one at 33 is refused.
constexpr int32_t ProfondeurMaximale = 32;

// Keeps references to the bytes, the map and the reason, which must outlive it. It serves for one
// reading, as its counters are not reset.
class TLecteur {
public:
    TLecteur(const QByteArray& AOctets, QHash<QString, QByteArray>& AEntrees, QString& ARaison)
        : FOctets(AOctets), FEntrees(AEntrees), FRaison(ARaison)
    {
    }

    bool Lire()
    {
        // 20 bytes hold the signature and four words, which is why the results of the Mot32 calls
        // on the header are not tested.
        if (FOctets.size() < 20 || !FOctets.startsWith("qres"))
            return Refuser(QStringLiteral("pas un fichier de ressources"));
        uint32_t version = 0;
        Mot32(4, version);
        if (version < 1 || version > 3)
            return Refuser(QStringLiteral("version de fichier de ressources inconnue"));
        if (version >= 3 && FOctets.size() < 24)
            return Refuser(QStringLiteral("en-tête tronqué"));
        uint32_t arbre = 0, donnees = 0, noms = 0;
        Mot32(8, arbre);
        Mot32(12, donnees);
        Mot32(16, noms);
        // 4 + 2 + 4 + 4 = 14 bytes for a node, plus the 8 of the modification time from version 2.
        FTailleNoeud = version >= 2 ? 22 : 14;
        FArbre = arbre;
        FDonnees = donnees;
        FNoms = noms;
        const uint64_t taille = uint64_t(FOctets.size());
        // The tree must start inside the file, as a root is required; the other two sections may
        // start right at its end, being then empty.
        if (arbre >= taille || donnees > taille || noms > taille)
            return Refuser(QStringLiteral("décalage hors du fichier"));
        // The tree runs to the next section or to the end of the file.
        FFinArbre = taille;
        for (uint64_t d : {uint64_t(donnees), uint64_t(noms)})
            if (d > arbre && d < FFinArbre)
                FFinArbre = d;
        // Bytes too few for a whole node are left out. In version 2, with the tree at 20, payloads
        // at 64 and names at 120, the tree ends at 64 and holds (64 - 20) / 22 = 2 nodes.
        FNombreNoeuds = (FFinArbre - arbre) / FTailleNoeud;
        if (FNombreNoeuds == 0)
            return Refuser(QStringLiteral("arbre vide"));
        uint16_t drapeaux = 0;
        Mot16(arbre + 4, drapeaux);
        if (!(drapeaux & DrapeauDossier))
            return Refuser(QStringLiteral("la racine n'est pas un dossier"));
        // The root's own name is not read: paths start with the names of its children, without a
        // leading slash.
        return Dossier(0, QString(), 0);
    }

private:
    bool Refuser(const QString& ARaison)
    {
        FRaison = ARaison;
        return false;
    }
    // Positions are 64-bit, so adding two 32-bit offsets cannot wrap round and pass the test. On
    // failure AValeur keeps its value.
    bool Mot16(uint64_t APosition, uint16_t& AValeur) const
    {
        if (APosition + 2 > uint64_t(FOctets.size()))
            return false;
        AValeur = qFromBigEndian<uint16_t>(FOctets.constData() + APosition);
        return true;
    }
    bool Mot32(uint64_t APosition, uint32_t& AValeur) const
    {
        if (APosition + 4 > uint64_t(FOctets.size()))
            return false;
        AValeur = qFromBigEndian<uint32_t>(FOctets.constData() + APosition);
        return true;
    }

    bool Nom(uint32_t ADecalage, QString& ANom)
    {
        const uint64_t p = uint64_t(FNoms) + ADecalage;
        uint16_t longueur = 0;
        if (!Mot16(p, longueur))
            return Refuser(QStringLiteral("nom hors du fichier"));
        // Skips the length (2) and the hash (4), which is not checked. A name of 3 units takes 6 +
        // 6 = 12 bytes.
        const uint64_t debut = p + 6;
        if (debut + uint64_t(longueur) * 2 > uint64_t(FOctets.size()))
            return Refuser(QStringLiteral("nom hors du fichier"));
        ANom.resize(longueur);
        for (uint16_t i = 0; i < longueur; ++i)
            ANom[i] = QChar(qFromBigEndian<uint16_t>(FOctets.constData() + debut + 2 * i));
        // A slash inside a name would make one entry look like a file within a folder, and two
        // different trees could give the same path.
        if (ANom.isEmpty() || ANom.contains(u'/') || ANom == u"." || ANom == u"..")
            return Refuser(QStringLiteral("nom d'entrée incorrect"));
        return true;
    }

    bool Dossier(uint32_t ANoeud, const QString& AChemin, int32_t AProfondeur)
    {
        if (AProfondeur > ProfondeurMaximale)
            return Refuser(QStringLiteral("arborescence trop profonde"));
        const uint64_t p = FArbre + uint64_t(ANoeud) * FTailleNoeud;
        uint32_t nombre = 0, premier = 0;
        // These reads cannot fail: ANoeud is below FNombreNoeuds, checked by the parent folder or,
        // for the root, by Lire.
        Mot32(p + 6, nombre);
        Mot32(p + 10, premier);
        if (nombre == 0)
            return true;
        // Children come after their folder: no cycle can be walked.
        if (premier <= ANoeud || uint64_t(premier) + nombre > FNombreNoeuds)
            return Refuser(QStringLiteral("nœud hors de l'arbre"));
        for (uint32_t i = 0; i < nombre; ++i) {
            // Child numbers above the parent's rule out cycles, but two folders may still name the
            // same children, and nested sharing would multiply the walk. The count covers folders
            // and files together, hence a limit of twice the number of entries.
            if (++FVisites > uint64_t(NombreMaximalEntreesModuleLangue) * 2)
                return Refuser(QStringLiteral("trop d'entrées"));
            const uint32_t n = premier + i;
            const uint64_t q = FArbre + uint64_t(n) * FTailleNoeud;
            uint32_t decalageNom = 0;
            uint16_t drapeaux = 0;
            Mot32(q, decalageNom);
            Mot16(q + 4, drapeaux);
            QString nom;
            if (!Nom(decalageNom, nom))
                return false;
            const QString chemin = AChemin.isEmpty() ? nom : AChemin + u'/' + nom;
            if (drapeaux & DrapeauDossier) {
                if (!Dossier(n, chemin, AProfondeur + 1))
                    return false;
            } else if (!Fichier(q, drapeaux, chemin)) {
                return false;
            }
        }
        return true;
    }

    bool Fichier(uint64_t ANoeud, uint16_t ADrapeaux, const QString& AChemin)
    {
        if (FEntrees.size() >= NombreMaximalEntreesModuleLangue)
            return Refuser(QStringLiteral("trop d'entrées"));
        if (ADrapeaux & DrapeauCompresseZstd)
            return Refuser(QStringLiteral("compression non prise en charge"));
        uint32_t decalage = 0;
        // The payload offset follows the name (4), flags (2), territory (2) and language (2).
        // Territory and language are not read, so two variants of one path for different languages
        // end as a duplicate and are refused.
        Mot32(ANoeud + 10, decalage);
        const uint64_t p = uint64_t(FDonnees) + decalage;
        uint32_t taille = 0;
        if (!Mot32(p, taille) || p + 4 + taille > uint64_t(FOctets.size()))
            return Refuser(QStringLiteral("contenu hors du fichier"));
        QByteArray contenu = FOctets.mid(qsizetype(p + 4), qsizetype(taille));
        if (ADrapeaux & DrapeauCompresse) {
            if (!Inflater(contenu))
                return false;
        }
        // Counts the content as it will be held, after inflation, so the limit applies to memory
        // rather than to the file's size.
        FTotal += contenu.size();
        if (FTotal > TailleMaximaleContenuModuleLangue)
            return Refuser(QStringLiteral("contenu trop volumineux"));
        // Upper case makes lookups ignore case, so "a.txt" and "A.TXT" in one folder are
        // duplicates.
        const QString cle = AChemin.toUpper();
        if (FEntrees.contains(cle))
            return Refuser(QStringLiteral("entrée en double"));
        FEntrees.insert(cle, contenu);
        return true;
    }

    // A compressed payload: its inflated size (4, big-endian), then a zlib stream
    // that must inflate to exactly that size.
    bool Inflater(QByteArray& AContenu)
    {
        if (AContenu.size() < 4)
            return Refuser(QStringLiteral("contenu compressé tronqué"));
        const uint32_t attendu = qFromBigEndian<uint32_t>(AContenu.constData());
        // Tested before the buffer is allocated, so a false size cannot claim more than the
        // remaining allowance. The subtraction cannot go below zero, as Fichier keeps FTotal
        // within the limit.
        if (attendu > uint64_t(TailleMaximaleContenuModuleLangue) - uint64_t(FTotal))
            return Refuser(QStringLiteral("contenu trop volumineux"));
        QByteArray sortie(qsizetype(attendu), Qt::Uninitialized);
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return Refuser(QStringLiteral("contenu compressé incorrect"));
        z.next_in = reinterpret_cast<Bytef*>(AContenu.data() + 4);
        z.avail_in = uInt(AContenu.size() - 4);
        z.next_out = reinterpret_cast<Bytef*>(sortie.data());
        z.avail_out = uInt(attendu);
        const int r = inflate(&z, Z_FINISH);
        const uint64_t produit = z.total_out;
        inflateEnd(&z);
        // Both tests are needed. With 5 bytes announced, a stream of 4 ends normally but produces
        // too few, while one of 6 fills the buffer without reaching its end.
        if (r != Z_STREAM_END || produit != attendu)
            return Refuser(QStringLiteral("contenu compressé incorrect"));
        AContenu = sortie;
        return true;
    }

    const QByteArray& FOctets;
    QHash<QString, QByteArray>& FEntrees;
    QString& FRaison;
    uint64_t FArbre = 0;
    uint64_t FFinArbre = 0;
    uint32_t FDonnees = 0;
    uint32_t FNoms = 0;
    uint32_t FTailleNoeud = 14;
    uint64_t FNombreNoeuds = 0;
    uint64_t FVisites = 0;
    int64_t FTotal = 0;
};

// Gives each load its own root, so that the same file loaded twice, or an old module beside its
// replacement, does not share paths in Qt. Atomic, so that loads on different threads get
// different numbers.
std::atomic<uint32_t> GNumeroRacine{0};

} // namespace

// Serves both the check of a downloaded body and the load itself. On refusal the map is emptied
// again, so callers do not see a partial content.
bool LireFichierRessources(const QByteArray& AOctets, QHash<QString, QByteArray>& AEntrees, QString& ARaison)
{
    AEntrees.clear();
    ARaison.clear();
    if (AOctets.size() > TailleMaximaleModuleLangue) {
        ARaison = QStringLiteral("fichier trop volumineux");
        return false;
    }
    TLecteur lecteur(AOctets, AEntrees, ARaison);
    if (!lecteur.Lire()) {
        AEntrees.clear();
        return false;
    }
    return true;
}

std::shared_ptr<TModuleLangue> TModuleLangue::Charger(const QString& ANomFichier, QString* ARaison)
{
    QFile f(ANomFichier);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ARaison)
            *ARaison = QStringLiteral("fichier introuvable ou illisible");
        return {};
    }
    // Checked before readAll, so an oversized file is not brought into memory.
    if (f.size() > TailleMaximaleModuleLangue) {
        if (ARaison)
            *ARaison = QStringLiteral("fichier trop volumineux");
        return {};
    }
    return ChargerOctets(f.readAll(), QFileInfo(ANomFichier).absoluteFilePath(), ARaison);
}

std::shared_ptr<TModuleLangue> TModuleLangue::ChargerOctets(const QByteArray& AOctets, const QString& ANomFichier,
                                                            QString* ARaison)
{
    QString raison;
    std::shared_ptr<TModuleLangue> m(new TModuleLangue);
    if (!LireFichierRessources(AOctets, m->FEntrees, raison)) {
        if (ARaison)
            *ARaison = raison;
        return {};
    }
    m->FNomFichier = ANomFichier;
    m->FDonnees = AOctets;
    m->FDonnees.detach(); // Qt reads the registered bytes in place
    const QString racine = QStringLiteral("/sorv-langue/") + QString::number(++GNumeroRacine);
    // A refused registration does not fail the load: the entries already read still answer
    // Ressource, and the empty FRacine tells the destructor that there is nothing to unregister.
    if (QResource::registerResource(reinterpret_cast<const uchar*>(m->FDonnees.constData()), racine))
        m->FRacine = u':' + racine;
    return m;
}

TModuleLangue::~TModuleLangue()
{
    // Qt needs the same address and root as at registration; mid(1) takes off the colon that was
    // put in front to form a path.
    if (!FRacine.isEmpty())
        QResource::unregisterResource(reinterpret_cast<const uchar*>(FDonnees.constData()), FRacine.mid(1));
}

bool TModuleLangue::ContientRessource(const QString& ANom) const
{
    return FEntrees.contains(ANom.toUpper());
}

QByteArray TModuleLangue::Ressource(const QString& ANom) const
{
    // An unknown name gives an empty array, as does an entry without content; ContientRessource
    // tells them apart.
    return FEntrees.value(ANom.toUpper());
}

} // namespace sorv
