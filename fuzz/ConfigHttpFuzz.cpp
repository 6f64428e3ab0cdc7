// The configuration tool's readers. First byte: 0 an SDDL text (read,
// written, read again, told in French), 1 the tool's parameter text (read,
// written, read again), 2 a binding address in each family, 3 the
// configuration store's file (listed), 4 a certificate file (imported).
#include "app/httpconfig/AdminConfigHttp.h"
#include "app/httpconfig/MagasinCertificats.h"
#include "app/httpconfig/ParamConfigAdminWindows.h"
#include "app/httpconfig/Sddl.h"
#include "core/object/SysUtils.h"
#include "fuzz/FuzzCommun.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace sorv;

namespace {

// Sends the input, less its first byte, to one of five readers of the HTTP configuration tool.
// Where a writer exists, its output must read back to the same value, and a mismatch aborts; an
// Exception counts as a refusal. The last two cases work in a temporary folder made on the first
// call of Dossier, which also points the environment variables there, so it has to be called
// before either store is used.
QString Dossier()
{
    static const QString d = [] {
        const QString chemin = fuzz::DossierTemporaireFuzz();
        qputenv("SORV_HTTP_CONFIG", QFile::encodeName(chemin + "/httpconfig.json"));
        qputenv("SORV_CERT_STORES", QFile::encodeName(chemin + "/certificats"));
        return chemin;
    }();
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString texte = QString::fromUtf8(octets);
    // The modulo maps any byte to a case: 7 selects case 2.
    switch (data[0] % 5) {
    case 0: {
        TypeDescripteurSddl d;
        if (LireSddl(texte, d)) {
            // The written form is compared with its own rewriting, not with the input, so the
            // writer may normalise what it was given.
            const QString ecrit = EcrireSddl(d);
            TypeDescripteurSddl relu;
            if (!LireSddl(ecrit, relu) || EcrireSddl(relu) != ecrit)
                std::abort();
        }
        SddlEnClair(texte);
        break;
    }
    case 1:
        try {
            const TypeParamConfigAdminWindows p = TexteEnParamConfigAdminWindows(texte);
            if (!(TexteEnParamConfigAdminWindows(ParamConfigAdminWindowsEnTexte(p)) == p))
                std::abort();
        } catch (const Exception&) {
        }
        break;
    case 2:
        for (int famille : {AF_INET_CONFIG, AF_INET6_CONFIG}) {
            TypeLiaisonCertificat l;
            l.MasqueReseau = texte;
            l.TypeAdresse = famille;
            try {
                l.AdresseDepuisTexte();
                l.AdresseVersTexte();
                // The first passage settles the buffer; reading the text written from it must give
                // the same bytes again.
                const auto tampon = l.Buffer;
                l.AdresseDepuisTexte();
                if (l.Buffer != tampon)
                    std::abort();
            } catch (const Exception&) {
            }
        }
        break;
    case 3: {
        QFile f(Dossier() + "/httpconfig.json");
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(octets);
        // Closed before the tool is built, so that the content is in the file when it is listed.
        f.close();
        TAdminConfigHttp admin;
        try {
            admin.ListerReservationsUrl();
            admin.ListerLiaisonsCertificats();
        } catch (const Exception&) {
        }
        break;
    }
    default:
        // Called for its effect on the environment; the returned path is not needed yet.
        Dossier();
        try {
            ImporterCertificats(octets, QStringLiteral("secret"));
        } catch (const Exception&) {
        }
        // Empties the store so that one run's imports do not reach the next.
        QDir(Dossier() + "/certificats").removeRecursively();
        break;
    }
    return 0;
}
