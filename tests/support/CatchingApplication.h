#pragma once

// The application of widget tests: catches what an event handler throws, as the program's
// message loop does, and keeps the messages for the test to read.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <exception>

class TestApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::exception& ex) {
            errors << QString::fromUtf8(ex.what());
            return true;
        }
    }
    static TestApplication* Instance() { return static_cast<TestApplication*>(qApp); }
    QStringList errors;
};
