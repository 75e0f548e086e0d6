// Opening a large table through the window and moving about in the grid, against the plain
// fetch of the same table without a window.
//
//   GridBench fetch   - TADOQuery alone: open (bulk fetch into the snapshot), peak memory
//   GridBench window  - Form1: Button1 click to the first painted rows (twice, with the memory
//                       after each and each click's own peak), Ctrl+End, paging
//
// Settings from the environment: AS400_BENCH_DSN, AS400_BENCH_USER, AS400_BENCH_PASSWORD,
// AS400_BENCH_TABLE; AS400_BENCH_PAGES (default 20000) page moves are timed.

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "base/HeapRelease.h"
#include "bench/ProcessMemory.h"
#include "profiles/ConnectionProfiles.h"
#include "ui/Unit1.h"
#include "vcl/DBGridModel.h"

using namespace profiles;

namespace {

std::string Env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v != nullptr ? v : fallback;
}

// Resident and peak resident memory of this process, in MiB.
double RssMiB() { return StatusMiB("VmRSS"); }
double PeakMiB() { return StatusMiB("VmHWM"); }

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

int Fetch() {
    const double before = RssMiB();
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(AnsiToWide(ComposeOdbcConnectionText(
        Env("AS400_BENCH_DSN"), Env("AS400_BENCH_USER"), Env("AS400_BENCH_PASSWORD"), "")));
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add(ComposeQueryText(Env("AS400_BENCH_TABLE")));
    QElapsedTimer t;
    t.start();
    connection.Open();
    // The driver's libraries and the connection, resident before any row.
    const double connected = RssMiB();
    query.Open();
    const double open = Ms(t);
    // Resident once the driver's freed heap is given back, which goes on after the open.
    base::AwaitHeapRelease();
    std::printf(
        "fetch   rows %d  open %.0f ms  rss %.0f MiB (+%.0f, of which %.0f connected)  peak %.0f "
        "MiB  snapshot %.0f MiB\n",
        query.RecordCount(), open, RssMiB(), RssMiB() - before, connected - before, PeakMiB(),
        static_cast<double>(query.Result()->MemoryUsage()) / (1024.0 * 1024.0));
    return 0;
}

int Window(int argc, char** argv) {
    TApplication application(argc, argv);
    // A stuck test (a warning box waiting for an answer) must not hang the measurement.
    QTimer::singleShot(600000, [] {
        std::fprintf(stderr, "GridBench: timed out\n");
        std::_Exit(2);
    });
    Application->CreateForm(Form1);
    Form1->ShowWithCommand(SW_SHOWDEFAULT);
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;
    Form1->Edit2->SetText(Env("AS400_BENCH_DSN"));
    Form1->Edit3->SetText(Env("AS400_BENCH_USER"));
    Form1->Edit4->SetText(Env("AS400_BENCH_PASSWORD"));
    Form1->Edit1->SetText(Env("AS400_BENCH_TABLE"));
    TDBGrid* grid = Form1->DBGrid1;
    QApplication::processEvents();
    const double before = RssMiB();

    // The test twice, as an operator repeats it: the second must take no more memory than the
    // first. Each click's peak is its own where the kernel can start a new one (else the
    // process's so far). The figures are printed after both: printing in between would bring in
    // pages (its code, the stream's buffer) that the second click's peak would count as its own.
    struct Click {
        double painted, handler, rss, peak, live, laterRss, laterPeak;
    };
    std::array<Click, 2> clicks{};
    bool ownPeak = true;
    QElapsedTimer t;
    int rows = 0;
    for (Click& c : clicks) {
        ownPeak = ResetPeak() && ownPeak;
        t.start();
        Form1->Button1->click();
        c.handler = Ms(t);
        grid->viewport()->repaint();
        c.painted = Ms(t);
        rows = grid->GridModel()->rowCount();
        if (rows <= 1) {
            std::fprintf(stderr, "GridBench: the test showed no rows\n");
            return 1;
        }
        c.live = static_cast<double>(Form1->ADOQuery1->Result()->MemoryUsage()) / (1024.0 * 1024.0);
        c.rss = RssMiB();
        c.peak = PeakMiB();
        QTest::qWait(3000);
        c.laterRss = RssMiB();
        c.laterPeak = PeakMiB();
    }
    for (size_t i = 0; i < clicks.size(); ++i) {
        const Click& c = clicks[i];
        const int click = static_cast<int>(i) + 1;
        std::printf(
            "window  click %d: rows %d  click to painted rows %.0f ms (handler %.0f ms)  rss %.0f "
            "MiB (+%.0f)  %s %.3f MiB  snapshot %.0f MiB\n",
            click, rows, c.painted, c.handler, c.rss, c.rss - before,
            ownPeak ? "click's peak" : "peak", c.peak, c.live);
        std::printf("window  click %d: 3 s later rss %.0f MiB (+%.0f)  peak %.3f MiB\n", click,
                    c.laterRss, c.laterRss - before, c.laterPeak);
    }

    // The grid's own share: its layout anew over the result already held.
    t.restart();
    Form1->DataSource1->SetEnabled(false);
    Form1->DataSource1->SetEnabled(true);
    grid->viewport()->repaint();
    std::printf("window  grid layout over the held result %.1f ms\n", Ms(t));

    grid->setFocus();
    t.restart();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    grid->viewport()->repaint();
    std::printf("window  Ctrl+End %.2f ms (record %d)\n", Ms(t), Form1->ADOQuery1->RecNo());

    t.restart();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    grid->viewport()->repaint();
    std::printf("window  Ctrl+Home %.2f ms\n", Ms(t));

    const int pages = std::atoi(Env("AS400_BENCH_PAGES", "20000").c_str());
    std::vector<double> steps;
    steps.reserve(static_cast<size_t>(pages));
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < pages; ++i) {
        t.restart();
        QTest::keyClick(grid, Qt::Key_PageDown);
        grid->viewport()->repaint();
        steps.push_back(Ms(t));
    }
    const double total = Ms(all);
    std::sort(steps.begin(), steps.end());
    auto at = [&](double q) { return steps[static_cast<size_t>(q * double(steps.size() - 1))]; };
    std::printf(
        "window  PgDn x%d (to record %d): total %.0f ms, median %.3f ms, p99 %.3f ms, "
        "max %.3f ms per page\n",
        pages, Form1->ADOQuery1->RecNo(), total, at(0.5), at(0.99), steps.back());

    t.restart();
    grid->VertScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    grid->viewport()->repaint();
    std::printf("window  scroll bar to the end %.2f ms (record %d)\n", Ms(t),
                Form1->ADOQuery1->RecNo());
    std::printf("window  peak since the second click %.1f MiB, rss %.0f MiB\n", PeakMiB(),
                RssMiB());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fetch") return Fetch();
    if (mode == "window") return Window(argc, argv);
    std::fprintf(stderr, "usage: GridBench fetch|window\n");
    return 2;
}
