// The start-up block run in this process: show commands, closing, and a driver manager whose
// environment cannot be created.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "ui/Unit1.h"
#include "vcl/Com.h"

namespace {

bool failEnvironment = false;

struct StartRun {
    int showCommand = SW_SHOWDEFAULT;
    // What the form looked like when first seen visible.
    bool formShown = false;
    Qt::WindowStates stateAtShow;
    QRect frameAtShow;
    bool activeAtShow = false;
    QString iconText;
    bool hasIcon = false;
    QPoint edit2AtShow;
    // The error box, if one came.
    bool boxShown = false;
    QString boxText, boxCaption;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    Qt::WindowModality boxModality = Qt::NonModal;
    int comDuringRun = 0;
    // The toolkit's view of the start, when the form was first seen.
    std::vector<std::string> extraArguments;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QString title, platform, style, fontFamily;
    QStringList arguments;
};
StartRun* current = nullptr;

// Watches for the form and the error box from inside the program's own message loop.
void Watch() {
    if (!current) return;
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        StartRun& r = *current;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            r.boxShown = true;
            r.boxText = box->text();
            r.boxCaption = box->windowTitle();
            r.boxIcon = box->icon();
            r.boxModality = box->windowModality();
            r.formShown = r.formShown || (Form1 && Form1->isVisible());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (!Form1 || !Form1->isVisible()) return;
        if (!r.formShown) {
            r.formShown = true;
            r.comDuringRun = vcl::ComInitCount();
            r.stateAtShow = Form1->windowState();
            r.frameAtShow = Form1->frameGeometry();
            r.activeAtShow = Form1->isActiveWindow();
            r.iconText = Form1->windowIconText();
            r.hasIcon = !Form1->windowIcon().isNull();
            r.edit2AtShow = Form1->Edit2->pos();
            r.direction = Form1->DBGrid1->layoutDirection();
            r.title = Form1->windowTitle();
            r.platform = QGuiApplication::platformName();
            r.style = QApplication::style()->name();
            r.fontFamily = QApplication::font().family();
            r.arguments = QCoreApplication::arguments();
            if (r.showCommand == SW_SHOWMINNOACTIVE) {
                Form1->showNormal();  // restored from the task bar
                return;
            }
        }
        if (r.showCommand == SW_SHOWMINNOACTIVE && Form1->windowState() != Qt::WindowNoState)
            return;
        timer->stop();
        Form1->close();
    });
    timer->start();
}
Q_COREAPP_STARTUP_FUNCTION(Watch)

int Start(StartRun& run) {
    current = &run;
    static char name[] = "Startup_tests";
    std::vector<char*> argv{name};
    for (std::string& a : run.extraArguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    const int code = Project1(argc, argv.data(), run.showCommand);
    current = nullptr;
    return code;
}

}  // namespace

// Stands in for the driver manager's entry point within this program.
extern "C" SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (failEnvironment && type == SQL_HANDLE_ENV) return SQL_ERROR;
    using Fn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SQLAllocHandle"));
    return real(type, input, output);
}

TEST(Startup, NormalStartShowsTheStoredWindowAndClosingEndsWithZero) {
    StartRun run;
    EXPECT_EQ(Start(run), 0);
    EXPECT_TRUE(run.formShown);
    EXPECT_FALSE(run.boxShown);
    EXPECT_EQ(run.stateAtShow, Qt::WindowNoState);
    EXPECT_EQ(run.frameAtShow, QRect(192, 107, 696, 480));
    EXPECT_EQ(run.iconText, QStringLiteral("startup_tests"));
    EXPECT_TRUE(run.hasIcon);
    EXPECT_EQ(run.comDuringRun, 1);
    EXPECT_EQ(vcl::ComInitCount(), 0);  // uninitialised at the end
    EXPECT_EQ(Form1, nullptr);
}

// The program takes no arguments, and the toolkit's own options change nothing either; the
// platform stays the one the environment chose, and the application keeps its name.
TEST(Startup, CommandLineOptionsChangeNothing) {
    StartRun plain;
    ASSERT_EQ(Start(plain), 0);
    ASSERT_TRUE(plain.formShown);
    StartRun run;
    run.extraArguments = {"-reverse",
                          "-qwindowtitle",
                          "Other",
                          "-style",
                          "fusion",
                          "-stylesheet",
                          "/nonexistent.qss",
                          "-platform",
                          "minimal",
                          "-qwindowgeometry",
                          "10x10+5+5",
                          "-font",
                          "Serif",
                          "-name",
                          "other"};
    EXPECT_EQ(Start(run), 0);
    EXPECT_TRUE(run.formShown);
    EXPECT_EQ(run.direction, Qt::LeftToRight);
    EXPECT_EQ(run.title, QStringLiteral("Form1"));
    EXPECT_EQ(run.frameAtShow, QRect(192, 107, 696, 480));
    EXPECT_EQ(run.platform, plain.platform);
    EXPECT_EQ(run.style, plain.style);
    EXPECT_EQ(run.fontFamily, plain.fontFamily);
    EXPECT_EQ(run.arguments, QStringList{QStringLiteral("Startup_tests")});
    EXPECT_EQ(run.iconText, QStringLiteral("startup_tests"));
}

// A thread already in the other threading model refuses the apartment: start-up goes on without
// a word and does not undo an initialisation that was not its own.
TEST(Startup, FailedApartmentIsNotReportedNorUndone) {
    ASSERT_EQ(vcl::CoInitializeEx(nullptr, vcl::COINIT_MULTITHREADED), vcl::S_OK);
    ASSERT_EQ(vcl::CoInitialize(nullptr), vcl::RPC_E_CHANGED_MODE);
    StartRun run;
    EXPECT_EQ(Start(run), 0);
    EXPECT_TRUE(run.formShown);
    EXPECT_FALSE(run.boxShown);
    EXPECT_EQ(vcl::ComInitCount(), 1);
    vcl::CoUninitialize();
    EXPECT_EQ(vcl::ComInitCount(), 0);
}

TEST(Startup, MaximisedKeepsTheControlsAtTheTopLeft) {
    StartRun run;
    run.showCommand = SW_SHOWMAXIMIZED;
    EXPECT_EQ(Start(run), 0);
    EXPECT_TRUE(run.formShown);
    EXPECT_TRUE(run.stateAtShow & Qt::WindowMaximized);
    EXPECT_EQ(run.edit2AtShow, QPoint(168, 72));
}

TEST(Startup, MinimisedWithoutActivationThenRestoredToNormal) {
    StartRun run;
    run.showCommand = SW_SHOWMINNOACTIVE;
    EXPECT_EQ(Start(run), 0);
    EXPECT_TRUE(run.formShown);
    EXPECT_TRUE(run.stateAtShow & Qt::WindowMinimized);
    EXPECT_FALSE(run.activeAtShow);
}

TEST(Startup, NoDriverManagerEnvironmentShowsTheErrorAndEndsWithOne) {
    StartRun run;
    failEnvironment = true;
    const int code = Start(run);
    failEnvironment = false;
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(run.boxShown);
    EXPECT_FALSE(run.formShown);
    EXPECT_EQ(run.boxText, QStringLiteral("Cannot allocate the ODBC environment."));
    EXPECT_EQ(run.boxCaption, QStringLiteral("startup_tests"));
    EXPECT_EQ(run.boxIcon, QMessageBox::Critical);
    EXPECT_EQ(run.boxModality, Qt::ApplicationModal);
    EXPECT_EQ(vcl::ComInitCount(), 0);
    EXPECT_EQ(Form1, nullptr);
}
