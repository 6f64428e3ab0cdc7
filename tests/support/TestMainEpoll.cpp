// The transport's tests again, on the headless relay's event loop: there the
// TCP transport reads its sockets itself rather than through Qt's buffer.
#include "core/object/Serialisation.h"
#include "net/loop/DistributeurEvenementsEpoll.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication::setEventDispatcher(new sorv::TDistributeurEvenementsEpoll);
    QCoreApplication app(argc, argv);
    sorv::RegisterCoreTypes();
    return RUN_ALL_TESTS();
}
