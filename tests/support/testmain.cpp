#include "app/waitinput.h"
#include "platform/pageparse.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test executable runs with a QApplication on the offscreen platform, so windows can be
// built and driven without a display, parses pages with the parser the build made, and judges
// the input during a wait through the gate the program installs at its start.
int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    veldrin::setPageParserProgram(VELDRIN_PAGEPARSE_PROGRAM);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    veldrin::installWaitInput();
    return RUN_ALL_TESTS();
}
