// Opening a large table through TADOQuery against a plain bulk fetch of the same rows through the
// same driver. One measurement per process, so that the peak resident size is that run's own.
//
//   ado_open_bench prepare DSN ROWS   creates or reuses the table bench_rows with ROWS rows
//   ado_open_bench ado DSN [OPENS]    opens "select * from bench_rows" through TADOQuery, closes
//                                     it and opens it again, OPENS times in all (2)
//   ado_open_bench ado-once DSN       opens it once (for a profile or a count of instructions)
//   ado_open_bench ado-readonly DSN   as ado, read-only: no writer, so no catalog queries after
//                                     the rows (the code and caches they leave resident are in
//                                     the second open's peak, not the first's)
//   ado_open_bench plain DSN          fetches the same rows with column-wise binding
//
// User and password come from AS400_BENCH_USER / AS400_BENCH_PASSWORD. The table is made with
// PostgreSQL's or MariaDB's SQL, as the data source's database is. Prints one line:
// "<mode> rows=<n> wall=<seconds> cpu=<seconds> peak_rss_mib=<MiB>" (cpu: the process's own
// processor time, which a loaded machine disturbs less); the ado mode adds how long the giving
// back of the driver's freed heap went on after the open returned (release_wait) and the
// processor time with it (released_cpu), the resident size before the open (base_rss_mib: the
// libraries) and once that heap is given back (rss_mib), the bytes that hold the snapshot's cells
// (snapshot_mib) and that its arrays reserve (reserved_mib, of which only what was written is
// resident), the resident size once it is closed (closed_rss_mib: where the second open starts),
// the peak of the second open alone and its time (second_wall: the heap that the first open grew
// is there already), and the peak of each later open (later_peaks_mib, comma-separated). Peaks
// and resident sizes before and after the opens are printed to the KiB: the second open's peak is
// measured against the first's.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/OdbcFetch.h"
#include "base/HeapRelease.h"
#include "bench/ProcessMemory.h"
#include "profiles/ConnectionProfiles.h"
#include "text/Cp950.h"

using namespace profiles;

namespace {

constexpr char kTable[] = "bench_rows";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

double PeakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Processor time of this process so far (user and system), in seconds: on a loaded machine it
// wanders less than the wall time.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void Exec(const ado::odbc::OdbcConnection& c, const std::string& sql) {
    ado::odbc::OdbcStatement stmt = c.NewStatement();
    const std::u16string wide = text::Utf8ToUtf16(sql);
    SQLRETURN rc = ado::odbc::ExecDirect(stmt, wide);
    if (rc != SQL_NO_DATA) stmt.Check(rc, sql);
}

long long Count(const ado::odbc::OdbcConnection& c) {
    ado::odbc::OdbcStatement stmt = c.NewStatement();
    const std::u16string sql = text::Utf8ToUtf16(std::string("select count(*) from ") + kTable);
    stmt.Check(ado::odbc::ExecDirect(stmt, sql), "count");
    SQLBIGINT n = 0;
    SQLLEN ind = 0;
    stmt.Check(SQLFetch(stmt.Get()), "fetch");
    stmt.Check(SQLGetData(stmt.Get(), 1, SQL_C_SBIGINT, &n, sizeof n, &ind), "get");
    return n;
}

void Prepare(TADOConnection& connection, long long rows) {
    const ado::odbc::OdbcConnection& c = *connection.Handle();
    const bool mariadb = c.InfoString(SQL_DBMS_NAME).find(u"MariaDB") != std::u16string::npos;
    Exec(c, std::string("create table if not exists ") + kTable +
                " (id integer primary key, name varchar(40), amount numeric(15,2), day date, "
                "stamp " +
                (mariadb ? "datetime" : "timestamp") + ", flag boolean, note text)");
    if (Count(c) == rows) return;
    Exec(c, std::string("truncate ") + kTable);
    if (mariadb) {
        Exec(c, std::string("insert into ") + kTable +
                    " select seq, concat('name ', seq), (seq % 1000000) / 100.0 - 5000, "
                    "date '2000-01-01' + interval (seq % 10000) day, "
                    "timestamp '2000-01-01 00:00:00' + interval seq second, seq % 2 = 0, "
                    "concat('note for row ', seq, repeat('x', seq % 20)) from seq_1_to_" +
                    std::to_string(rows));
    } else {
        Exec(c, std::string("insert into ") + kTable +
                    " select g, 'name ' || g, (g % 1000000) / 100.0 - 5000, "
                    "date '2000-01-01' + g % 10000, timestamp '2000-01-01' + g * interval '1 "
                    "second', g % 2 = 0, 'note for row ' || g || repeat('x', g % 20) "
                    "from generate_series(1, " +
                    std::to_string(rows) + ") g");
    }
    Exec(c, std::string("analyze ") + (mariadb ? "table " : "") + kTable);
}

// What a careful hand-written program does: column-wise binding, rowset 1000, native C types,
// values kept column by column with text in one pool per column.
size_t PlainFetch(const ado::odbc::OdbcConnection& c) {
    ado::odbc::OdbcStatement stmt = c.NewStatement();
    const std::u16string sql = text::Utf8ToUtf16(std::string("select * from ") + kTable);
    stmt.Check(ado::odbc::ExecDirect(stmt, sql), "exec");
    constexpr SQLULEN R = 1000;
    constexpr size_t kName = 41, kNote = 1025;
    std::vector<SQLINTEGER> id(R);
    std::vector<SQLWCHAR> name(R * kName), note(R * kNote);
    std::vector<char> amount(R * 24);
    std::vector<SQL_DATE_STRUCT> day(R);
    std::vector<SQL_TIMESTAMP_STRUCT> stamp(R);
    std::vector<SQLCHAR> flag(R);
    std::vector<SQLLEN> ind[7];
    for (auto& v : ind) v.resize(R);
    stmt.Check(SQLBindCol(stmt.Get(), 1, SQL_C_SLONG, id.data(), 0, ind[0].data()), "bind");
    stmt.Check(SQLBindCol(stmt.Get(), 2, SQL_C_WCHAR, name.data(), kName * 2, ind[1].data()),
               "bind");
    stmt.Check(SQLBindCol(stmt.Get(), 3, SQL_C_CHAR, amount.data(), 24, ind[2].data()), "bind");
    stmt.Check(SQLBindCol(stmt.Get(), 4, SQL_C_TYPE_DATE, day.data(), 0, ind[3].data()), "bind");
    stmt.Check(SQLBindCol(stmt.Get(), 5, SQL_C_TYPE_TIMESTAMP, stamp.data(), 0, ind[4].data()),
               "bind");
    stmt.Check(SQLBindCol(stmt.Get(), 6, SQL_C_BIT, flag.data(), 0, ind[5].data()), "bind");
    stmt.Check(SQLBindCol(stmt.Get(), 7, SQL_C_WCHAR, note.data(), kNote * 2, ind[6].data()),
               "bind");
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_BIND_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(R), 0);
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);

    struct Store {
        std::vector<int32_t> id;
        std::u16string namePool, notePool;
        std::vector<uint32_t> nameEnd, noteEnd;
        std::vector<int64_t> amount;
        std::vector<SQL_DATE_STRUCT> day;
        std::vector<SQL_TIMESTAMP_STRUCT> stamp;
        std::vector<uint8_t> flag;
        std::vector<uint8_t> nulls;  // one bit per column
    } s;
    for (;;) {
        SQLRETURN rc = SQLFetchScroll(stmt.Get(), SQL_FETCH_NEXT, 0);
        if (rc == SQL_NO_DATA) break;
        stmt.Check(rc, "fetch");
        for (size_t r = 0; r < fetched; ++r) {
            uint8_t nulls = 0;
            for (int k = 0; k < 7; ++k)
                if (ind[k][r] == SQL_NULL_DATA) nulls |= static_cast<uint8_t>(1u << k);
            s.nulls.push_back(nulls);
            s.id.push_back(id[r]);
            if (ind[1][r] > 0)
                s.namePool.append(reinterpret_cast<const char16_t*>(&name[r * kName]),
                                  static_cast<size_t>(ind[1][r]) / 2);
            s.nameEnd.push_back(static_cast<uint32_t>(s.namePool.size()));
            s.amount.push_back(ind[2][r] > 0 ? ado::odbc::ParseDecimalText(
                                                   &amount[r * 24], static_cast<size_t>(ind[2][r]))
                                                   .scaled
                                             : 0);
            s.day.push_back(day[r]);
            s.stamp.push_back(stamp[r]);
            s.flag.push_back(flag[r]);
            if (ind[6][r] > 0)
                s.notePool.append(reinterpret_cast<const char16_t*>(&note[r * kNote]),
                                  static_cast<size_t>(ind[6][r]) / 2);
            s.noteEnd.push_back(static_cast<uint32_t>(s.notePool.size()));
        }
    }
    return s.id.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s prepare DSN ROWS | ado DSN [OPENS] | ado-once|ado-readonly|plain "
                     "DSN\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    try {
        TADOConnection connection;
        connection.SetConnectionString(AnsiToWide(ComposeOdbcConnectionText(
            argv[2], Env("AS400_BENCH_USER"), Env("AS400_BENCH_PASSWORD"), "")));
        connection.Open();
        if (mode == "prepare") {
            Prepare(connection, argc > 3 ? std::atoll(argv[3]) : 1000000);
            return 0;
        }
        const double before = StatusMiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        size_t rows = 0;
        size_t held = 0;
        size_t reserved = 0;
        const bool once = mode == "ado-once";
        const int opens = argc > 3 ? std::max(2, std::atoi(argv[3])) : 2;
        const bool readOnly = mode == "ado-readonly";
        if (mode == "ado" || once || readOnly) {
            std::vector<double> more;  // the peaks of the third and later opens
            more.reserve(static_cast<size_t>(opens));
            TADOQuery query;
            query.SetConnection(&connection);
            if (readOnly) query.SetLockType(ltReadOnly);
            query.SQL().Add(std::string("select * from ") + kTable);
            query.Open();
            rows = static_cast<size_t>(query.RecordCount());
            held = query.Result()->MemoryUsage();
            reserved = query.Result()->MemoryUsage(ado::dataset::Held::Reserved);
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpu = CpuSeconds() - cpuStart;
            // The heap's give-back goes on after the open; resident is read once it has ended.
            const auto releaseStart = std::chrono::steady_clock::now();
            base::AwaitHeapRelease();
            const double releaseWait =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - releaseStart)
                    .count();
            const double releasedCpu = CpuSeconds() - cpuStart;
            const double peak = PeakRssMiB();
            const double resident = StatusMiB("VmRSS");
            double closed = -1, second = -1, secondWall = -1;
            if (!once) {
                // The second open starts from what the first left behind. Nothing is printed
                // before it: printing would bring in pages (its code, the stream's buffer) that
                // the second open's peak would count as its own.
                query.Close();
                closed = StatusMiB("VmRSS");
                const bool reset = ResetPeak();
                const auto secondStart = std::chrono::steady_clock::now();
                query.Open();
                secondWall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - secondStart)
                        .count();
                base::AwaitHeapRelease();
                if (reset) second = StatusMiB("VmHWM");
                for (int k = 3; k <= opens; ++k) {
                    query.Close();
                    ResetPeak();
                    query.Open();
                    base::AwaitHeapRelease();
                    more.push_back(StatusMiB("VmHWM"));
                }
            }
            std::printf(
                "ado rows=%zu wall=%.3f cpu=%.3f release_wait=%.3f released_cpu=%.3f "
                "peak_rss_mib=%.3f base_rss_mib=%.3f rss_mib=%.1f snapshot_mib=%.1f "
                "reserved_mib=%.1f",
                rows, wall, cpu, releaseWait, releasedCpu, peak, before, resident,
                static_cast<double>(held) / 1048576.0, static_cast<double>(reserved) / 1048576.0);
            if (!once)
                std::printf(" closed_rss_mib=%.3f second_peak_mib=%.3f second_wall=%.3f", closed,
                            second, secondWall);
            for (size_t k = 0; k < more.size(); ++k)
                std::printf("%s%.3f", k == 0 ? " later_peaks_mib=" : ",", more[k]);
            std::printf("\n");
        } else {
            rows = PlainFetch(*connection.Handle());
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("plain rows=%zu wall=%.3f cpu=%.3f peak_rss_mib=%.3f\n", rows, wall,
                        CpuSeconds() - cpuStart, PeakRssMiB());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
