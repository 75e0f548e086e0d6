#pragma once

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <exception>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/MemoryDataSet.h"
#include "ado/dataset/RowWriter.h"
#include "tests/support/CatchingApplication.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/RecordingWriter.h"
#include "vcl/DBGrid.h"

// The window's font at the design size.
inline QFont DesignFont() {
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPixelSize(11);
    return f;
}

// A memory dataset whose open can be made to fail.
class TestDataSet : public ado::dataset::MemoryDataSet {
  public:
    bool failOpen = false;

  protected:
    void InternalOpen() override {
        if (failOpen) throw EDatabaseError("open failed");
        ado::dataset::MemoryDataSet::InternalOpen();
    }
};

// The grid where the window puts it, with a field before it in the tab order. Declare it after
// the data source and dataset: controls go before components.
struct GridWindow {
    QWidget window;
    QLineEdit* before;
    TDBGrid* grid;

    explicit GridWindow(TDataSource* source) {
        before = new QLineEdit(&window);
        before->setGeometry(8, 8, 100, 21);
        grid = new TDBGrid(&window);
        grid->setFont(DesignFont());
        grid->SetTitleFont(DesignFont());
        grid->setGeometry(48, 256, 577, 185);
        grid->SetDataSource(source);
        QWidget::setTabOrder(before, grid);
        window.resize(696, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }
};
