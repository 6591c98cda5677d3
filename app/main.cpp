#include "app/pictures.h"
#include "app/systemcontext.h"
#include "app/toolkittranslation.h"
#include "app/waitinput.h"
#include "platform/webtext.h"
#include "windows/form3.h"

#include <QApplication>
#include <thread>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The program ends only through the context's process seam, never because a window closed.
    app.setQuitOnLastWindowClosed(false);
    // Every wait of the program, the start-up window's check first, judges the user's input
    // through this one gate: a way out of the program or a close request acts at once.
    veldrin::installWaitInput();
    const auto translation = veldrin::installToolkitTranslation(app);
    veldrin::installProgramIcon();
    // What the first page would wait for is made ready while the window comes up.
    const std::jthread pagesReady(&veldrin::prepareForPages);
    veldrin::SystemSeams seams;
    veldrin::Context context = seams.context(QCoreApplication::applicationDirPath());
    // The start-up window refuses a second copy, runs the version check and then creates the
    // main window.
    veldrin::Form3 startUp(context);
    startUp.start();
    return app.exec();
}
