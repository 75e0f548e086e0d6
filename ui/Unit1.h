#pragma once

#include <QObject>

#include "ado/components/ADOConnection.h"
#include "ado/components/ADOQuery.h"
#include "ado/dataset/DataSource.h"
#include "vcl/Application.h"
#include "vcl/DBGrid.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The main window: two connection tests side by side over one connection, one query and the
// grid that shows the result. Built from the layout in Unit1.ui.
class TForm1 : public TForm {
    Q_OBJECT
  public:
    TADOConnection* ADOConnection1 = nullptr;
    TADOQuery* ADOQuery1 = nullptr;
    TEdit* Edit2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TLabel* Label4 = nullptr;
    TEdit* Edit5 = nullptr;
    TLabel* Label6 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TButton* Button1 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabel* Label5 = nullptr;
    TEdit* Edit6 = nullptr;
    TEdit* Edit7 = nullptr;
    TEdit* Edit8 = nullptr;
    TEdit* Edit10 = nullptr;
    TButton* Button2 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label10 = nullptr;

    // Throws what the components throw, e.g. EDatabaseError when the driver manager's
    // environment cannot be created.
    explicit TForm1(TApplication* owner);

  public slots:
    // The ODBC test.
    void Button1Click(TObject* Sender);
    // The IBMDA400 test.
    void Button2Click(TObject* Sender);
};

extern TForm1* Form1;
