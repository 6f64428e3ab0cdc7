#pragma once
// Text placed in the HTML the relay writes (statistics, journals): markup
// characters become entities and control characters are dropped.

#include <QString>

namespace sorv {

QString EchapperHTML(const QString& ATexte);

} // namespace sorv
