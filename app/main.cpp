#include "app/app_windows.h"
#include "app/main_form.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::unique_ptr<TMainForm> mainForm = CreateAppWindows(TStartEnvironment::FromApplication());
    // Another program works on the user database; the window said so and ends.
    if (mainForm->StartRefused())
        return 1;
    mainForm->show();
    return QApplication::exec();
}
