#pragma once
// The program's command line. Arguments after the first "--" are not the
// program's own: they go to the debugging tools (ParamsDbg).

#include "core/object/ClasseFinalisable.h"

#include <QString>
#include <QStringList>

namespace sorv {

class TCmdLine : public TClasseNonInstanciable {
public:
    // The program's own arguments, path excluded.
    static int32_t ParamCount();
    // Argument APosition (0: the executable's path); empty beyond ParamCount.
    static QString ParamStr(int32_t APosition);
    // Argument APosition is "-" or "/" followed by ACommutateur (case counts).
    static bool IemeParametreEst(int32_t APosition, const QString& ACommutateur);
    // The argument after the first occurrence of the switch (empty when it
    // is the last); false when the switch is absent.
    static bool ValeurParam(const QString& ACommutateur, QString& AValeur);
    // True when the switch is among the program's own arguments.
    static bool CommutateurPresent(const QString& ACommutateur);
    static QStringList ParamsDbg();

    // The system's arguments, the path first.
    static QStringList ArgumentsSysteme();
    // Replaces the system's arguments (an empty list goes back to them).
    static void DefinirArguments(const QStringList& AArguments);
};

} // namespace sorv
