#include "vcl/Application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "base/Abort.h"
#include "base/FormatSettings.h"
#include "base/Warning.h"
#include "text/Cp950.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/LocaleFormats.h"
#include "vcl/MessageFlags.h"
#include "vcl/ModalFocus.h"
#include "vcl/ToolkitStart.h"

TApplication* Application = nullptr;

int& TApplication::BeforeToolkit(int& argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    vcl::HoldToolkitMessages(argc > 0 ? argv[0] : nullptr);
    // The program takes no arguments, and the toolkit's own options (-reverse, -style,
    // -qwindowtitle, -platform, -display…) must not change it either: the toolkit sees the
    // program's name alone, which names the application and its window class. The platform
    // and its display come from the environment.
    static char fallbackName[] = "Project1";
    toolkitArgv_[0] = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : fallbackName;
    toolkitArgv_[1] = nullptr;
    toolkitArgc_ = 1;
    return toolkitArgc_;
}

namespace {

QMessageBox::Icon IconOf(int flags) {
    switch (flags & 0xF0) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QString FromAnsi(const char* text) {
    return QString::fromStdU16String(AnsiToWide(text ? std::string(text) : std::string()));
}

// Runs a box as plain text over every window of the program. The window and its focus stay as
// they were.
int ExecModal(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return vcl::ExecKeepingFocus(box);
}

}  // namespace

int TApplication::toolkitArgc_ = 1;
char* TApplication::toolkitArgv_[2] = {nullptr, nullptr};

TApplication::TApplication(int& argc, char** argv)
    : QApplication(BeforeToolkit(argc, argv), toolkitArgv_) {
    vcl::ReleaseToolkitMessages();
    Application = this;
    setQuitOnLastWindowClosed(false);
    title_ = DefaultTitle(applicationFilePath());
    // Boxes and anything else without a stored font of its own get Traditional glyph forms too.
    QFont uiFont = font();
    uiFont.setFamilies(QStringList{QStringLiteral("Noto Sans CJK TC")} + uiFont.families());
    setFont(uiFont);
    icon_ = QIcon(QStringLiteral(":/MAINICON"));
    if (!icon_.isNull()) setWindowIcon(icon_);
    vcl::LoadSessionFormats();
}

TApplication::~TApplication() {
    DestroyForms();
    if (Application == this) Application = nullptr;
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    if (!mainForm_) mainForm_ = form;
}

void TApplication::RemoveForm(TForm* form) {
    std::erase(forms_, form);
    if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->ShowWithCommand(showCommand_);
    exec();
}

void TApplication::DestroyForms() {
    while (!forms_.empty()) delete forms_.back();  // ~TForm removes itself
}

int TApplication::MessageBox(const char* text, const char* caption, int flags) {
    QMessageBox box(IconOf(flags), FromAnsi(caption), FromAnsi(text), QMessageBox::NoButton,
                    nullptr);
    box.setLayoutDirection((flags & MB_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    const bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
    box.setStandardButtons(okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return ExecModal(box) == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

void TApplication::ShowException(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(ErrorBoxText(message)),
                    QMessageBox::Ok, nullptr);
    box.setLayoutDirection(Qt::LeftToRight);
    ExecModal(box);
}

QString TApplication::DefaultTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

std::string TApplication::ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

void TApplication::LoadFormatSettings(const QLocale& locale) {
    FormatSettings = vcl::FormatSettingsOf(locale);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    std::string failure;
    try {
        vcl::ExitBeforeClickFocus(receiver, event);
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return false;  // the silent failure: nothing to show or say
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "Unknown failure";
    }
    base::Warning(failure);
    // Shown once the failure is no longer in flight; the loop then goes on.
    ShowException(failure);
    return false;
}
