#include "core/object/Serialisation.h"
#include "ui/draw/RenduDeterministe.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    sorv::PreparerRenduDeterministe();
#ifdef SORV_TESTS_X11
    // Without a display (listing the tests, or a run outside the x11 set)
    // the tests skip themselves.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else
        qputenv("QT_QPA_PLATFORM", "xcb");
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    sorv::AppliquerPoliceParDefaut();
    sorv::RegisterCoreTypes();
    return RUN_ALL_TESTS();
}
