#include "core/object/Serialisation.h"
#include "ui/draw/RenduDeterministe.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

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
    // Qt's runtime folder, else the platform makes one of its own in the
    // temporary folder and leaves it there (the build lists the tests too).
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    sorv::AppliquerPoliceParDefaut();
    sorv::RegisterCoreTypes();
    return RUN_ALL_TESTS();
}
