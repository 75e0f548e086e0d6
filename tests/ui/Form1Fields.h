#pragma once

// The ODBC test's fields of the form, filled for a test database and a table.

#include <QStringList>
#include <string>

#include "tests/support/DbTestEnv.h"
#include "ui/Unit1.h"

namespace form1test {

inline void FillOdbcTest(const dbtest::Backend& b, const std::string& table) {
    Form1->Edit2->SetText(b.dsn);
    Form1->Edit3->SetText(b.user);
    Form1->Edit4->SetText(b.password);
    Form1->Edit5->SetText("");
    Form1->Edit1->SetText(table);
}

// What another client reads, as the grid's tests compare it.
inline QStringList ReadBackRows(const dbtest::Backend& b, const std::string& sql) {
    QStringList rows;
    for (const auto& row : dbtest::ReadRows(b, sql)) rows << QString::fromStdU16String(row);
    return rows;
}

}  // namespace form1test
