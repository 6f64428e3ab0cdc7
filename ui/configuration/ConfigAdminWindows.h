#pragma once
// The configuration tool's entry point for the programs that offer it.

#include "app/httpconfig/ParamConfigAdminWindows.h"

class QWidget;

namespace sorv {

// Runs the tool, elevated when the user is no administrator; when the
// elevated start is refused or fails, runs it here without the rights.
// Ends by resetting the HTTP session so a changed default proxy applies.
void ExecuterConfigAdminWindows(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParam);

// The tool's parameter text from the program's arguments (after the
// program name): exactly "CONFIG_ADMIN_WINDOWS" and one argument; false
// otherwise. The tool's run is TApplicationConfigAdminWindows.
bool ArgumentsConfigAdminWindows(const QStringList& AArguments, QString& AParametres);

} // namespace sorv
