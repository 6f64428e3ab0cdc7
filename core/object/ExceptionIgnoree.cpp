/*
 * Turns the exception being handled into one line of the "sorv.exceptions" category.
 * SignalerExceptionIgnoree checks that an exception is active, has DescrireExceptionCourante turn
 * it into text, and logs it at the requested level. Nothing leaves it, since a failure while
 * describing is swallowed as well.
 */
#include "core/object/ExceptionIgnoree.h"

#include "core/object/SysUtils.h"

#include <exception>

namespace sorv {

const QLoggingCategory& lcExceptionsIgnorees()
{
    static const QLoggingCategory* categorie = new QLoggingCategory("sorv.exceptions");
    return *categorie;
}

namespace {

QString DecrireExceptionCourante()
{
    try {
        // Rethrowing recovers the type of the active exception. With none active this would
        // terminate the program, hence the std::current_exception test in the caller.
        throw;
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("exception of unknown type");
    }
}

} // namespace

void SignalerExceptionIgnoree(const char* ALieu, TNiveauExceptionIgnoree ANiveau) noexcept
{
    if (!std::current_exception())
        return;
    try {
        const QString texte = DecrireExceptionCourante();
        switch (ANiveau) {
        case TNiveauExceptionIgnoree::Info:
            // The text is passed as an argument, not as the format, so a percent sign in a message
            // prints as it is.
            qCInfo(lcExceptionsIgnorees, "%s: %s", ALieu, qUtf8Printable(texte));
            break;
        case TNiveauExceptionIgnoree::Avertissement:
            qCWarning(lcExceptionsIgnorees, "%s: %s", ALieu, qUtf8Printable(texte));
            break;
        case TNiveauExceptionIgnoree::Critique:
            qCCritical(lcExceptionsIgnorees, "%s: %s", ALieu, qUtf8Printable(texte));
            break;
        }
    } catch (...) {
        // Describing it failed too (no memory left): there is nowhere to say so.
    }
}

} // namespace sorv
