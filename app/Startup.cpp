#include "app/Startup.h"

#include <exception>
#include <string>

#include "ui/Unit1.h"
#include "vcl/Com.h"
#include "vcl/ToolkitStart.h"

int Project1(int& argc, char** argv, int showCommand) {
    Q_INIT_RESOURCE(Project1);
    // The units' initialisation: the application object with its icon and title.
    TApplication application(argc, argv);
    application.SetShowCommand(showCommand);
    const bool comInitialized = vcl::SUCCEEDED(vcl::CoInitialize(nullptr));

    int exitCode = 0;
    std::string failure;
    try {
        application.Initialize();
        application.CreateForm(Form1);
        application.Run();
    } catch (const std::exception& e) {
        failure = e.what();
        exitCode = 1;
    } catch (...) {
        failure = "Unknown failure";
        exitCode = 1;
    }
    if (exitCode != 0) {
        // Last resort: the window is never shown.
        Form1 = nullptr;
        vcl::ReportCannotStart(QString::fromStdString(TApplication::ErrorBoxText(failure)));
        application.ShowException(failure);
    }

    // Shut-down: the window with its controls, then its components, the newest first.
    application.DestroyForms();
    Form1 = nullptr;
    if (comInitialized) vcl::CoUninitialize();
    return exitCode;
}
