#include "app/app_windows.h"
#include "app/main_form.h"
#include "app/oem_info.h"
#include "app/program_info.h"

#include <QApplication>
#include <cstdio>

namespace {

// "--help" and "--version" print and end before any window or display is touched.
bool AnswerInfoRequest(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TInfoRequest request = InfoRequestOf(arguments);
    if (request == TInfoRequest::None)
        return false;
    TOemInfo oem;
    SelectBrandOfStart(oem, argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString(), arguments);
    const QString text =
        request == TInfoRequest::Help ? WindowHelpText(oem) : WindowVersionText(oem) + u'\n';
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (AnswerInfoRequest(argc, argv))
        return 0;
    QApplication application(argc, argv);
    std::unique_ptr<TMainForm> mainForm = CreateAppWindows(TStartEnvironment::FromApplication());
    // Another program works on the user database; the window said so and ends.
    if (mainForm->StartRefused())
        return 1;
    // The desktop matches the window to the brand's menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.parsetta.") +
                                        mainForm->OemInfo().GetValue(QStringLiteral("prog_name")));
    mainForm->show();
    return QApplication::exec();
}
