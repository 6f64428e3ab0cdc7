/*
 * Runs the tests with a Qt application and the core types already set up.
 */
#include "core/object/Serialisation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    sorv::RegisterCoreTypes();
    return RUN_ALL_TESTS();
}
