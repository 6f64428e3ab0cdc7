// The relay program: links to the main server, logs in, listens and relays
// until it is stopped (SIGTERM); with a display, in its windows.
#include "relay/program/ProgrammeRelais.h"

int main(int argc, char** argv)
{
    return sorv::LancerProgrammeRelais(argc, argv);
}
