// The relay program: links to the main server, logs in, listens and relays
// until it is stopped (SIGTERM).
#include "relay/program/ProgrammeRelais.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return sorv::ExecuterProgrammeRelais(arguments);
}
