#pragma once

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <string>
#include <type_traits>
#include <vector>

class TForm;

// Show commands a program can be started with.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// The application object: owns the forms, runs the message loop, shows message boxes and the
// error box for a failure that escapes an event handler.
class TApplication : public QApplication {
    Q_OBJECT
  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Runs the initialisation steps that units installed (none here but the apartment's, which
    // the start-up block owns).
    void Initialize() {}

    // Creates a form owned by the application; the first one becomes the main form. reference
    // stays null when construction fails.
    template <class T>
    void CreateForm(T*& reference) {
        static_assert(std::is_base_of_v<TForm, T>);
        reference = nullptr;
        T* form = new T(this);
        reference = form;
    }
    // Called by TForm's constructor and destructor.
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    TForm* MainForm() const { return mainForm_; }

    // The show command the program was started with; SW_SHOWDEFAULT when the start gave none.
    int ShowCommand() const { return showCommand_; }
    void SetShowCommand(int value) { showCommand_ = value; }
    // Shows the main form by the show command and runs the message loop until it ends.
    void Run();
    // Destroys the forms, the last created first.
    void DestroyForms();

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    QIcon Icon() const { return icon_; }

    // An application-modal box over every window of the program, owned by the application.
    // text and caption are 8-bit code page 950; flags are MB_* values. Returns IDOK or IDCANCEL.
    int MessageBox(const char* text, const char* caption, int flags);
    // The error box for a failure: message (UTF-8) with a full stop added where needed, the
    // title as caption, an error icon.
    void ShowException(const std::string& message);

    // The executable's file name without directory and from its first "." on, all but the
    // first character in lower case.
    static QString DefaultTitle(const QString& executablePath);
    // The error box's text for a failure's message.
    static std::string ErrorBoxText(std::string message);
    // Fills the data-access layer's regional formats from a locale.
    static void LoadFormatSettings(const QLocale& locale);

    // Delivers an event; a failure that escapes its handler is shown in the error box. A click
    // that would move the focus first lets the control that loses it settle (vcl::ExitControl); if
    // that fails, the click is not delivered.
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    // Runs before the QApplication base is built: the layout does its own scaling by the
    // screen's pixels per inch, so the toolkit must not scale on top of it; a display that cannot
    // be opened ends the start with one line instead of an abort; and the toolkit gets the
    // arguments it keeps for the application's life (toolkitArgc_, toolkitArgv_).
    static int& BeforeToolkit(int& argc, char** argv);

    static int toolkitArgc_;
    static char* toolkitArgv_[2];

    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    QString title_;
    QIcon icon_;
    int showCommand_ = SW_SHOWDEFAULT;
};

// The one application object, from its construction until its destruction.
extern TApplication* Application;
