#pragma once
// Reading the application's registry values (settings files in place of the
// Windows registry). Readers answer defaults or empty texts; nothing raises.

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

struct ILectureRegistre : virtual IInterface {
    SORV_IID(IInterface, "{9873286E-3F3A-40AB-9B20-DA9D1AD22E84}")
    // A 32-bit value of AChemin in the machine part; ADefaut when absent.
    // AVue: 0 default, 1 32-bit, 2 64-bit view.
    virtual int32_t LireEntier(const QString& AChemin, const QString& ANomValeur, int32_t ADefaut,
                               uint8_t AVue) = 0;
    // A text value of the machine part / of the user's part; empty when absent.
    virtual QString LireClef(const QString& AChemin, const QString& AClef) = 0;
    virtual QString LireUserClef(const QString& AChemin, const QString& AClef) = 0;
};

inline IPtr<ILectureRegistre> GetLectureRegistre()
{
    return GetExtensionTypee<ILectureRegistre>();
}

} // namespace sorv
