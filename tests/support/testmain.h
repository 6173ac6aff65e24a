// The entry point of a test program that starts the whole program: the
// program's own application object, so that an error leaving a command is
// caught and shown as in the program.
#pragma once

#include <QtTest>

#include "platform/application.h"

#define VANTOREL_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        ui::Application app(argc, argv);                                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
