/*
 * Escapes in a single pass over the source, so the ampersand of an inserted entity is not escaped
 * again.
 */
#include "net/admission/EchappementHTML.h"

namespace sorv {

QString EchapperHTML(const QString& ATexte)
{
    QString r;
    r.reserve(ATexte.size());
    for (QChar c : ATexte) {
        switch (c.unicode()) {
        case u'&': r += QStringLiteral("&amp;"); break;
        case u'<': r += QStringLiteral("&lt;"); break;
        case u'>': r += QStringLiteral("&gt;"); break;
        case u'"': r += QStringLiteral("&quot;"); break;
        case u'\'': r += QStringLiteral("&#39;"); break;
        default:
            // Tabs and line breaks are dropped too: "a", newline, "b" gives "ab", while U+00A0 is
            // kept.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
                break;
            r += c;
        }
    }
    return r;
}

} // namespace sorv
