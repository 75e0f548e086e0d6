/*
 * Runs one SQL statement over a connection's ODBC handle and hands the fetched columns and rows to
 * the base dataset. An open rewrites the parameters, refuses a statement that has some, fetches
 * the result, builds a writer for it and then calls SetResult. The writer decides whether rows can
 * be changed and is dropped at the close. Because it is built on the connection's handle,
 * SetConnection closes the query before it lets go of the old connection.
 */
#include "ado/components/ADOQuery.h"

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/RowWriter.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/OdbcFetch.h"
#include "ado/odbc/OdbcRowWriter.h"
#include "base/HeapRelease.h"
#include "text/Cp950.h"
#include "text/QuotedSpans.h"

using namespace ado::dataset;

TADOQuery::TADOQuery() {
    sql_.SetOnChange([this] { Close(); });
}

// Close has to run here: once the base destructor has begun, the virtual InternalClose no longer
// reaches this class. SetConnection then unregisters the query, so that the connection keeps no
// pointer to it.
TADOQuery::~TADOQuery() {
    Close();
    SetConnection(nullptr);
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_) return;
    Close();
    if (connection_ != nullptr) connection_->UnregisterQuery(this);
    connection_ = connection;
    if (connection_ != nullptr) connection_->RegisterQuery(this);
}

std::u16string TADOQuery::CommandText() const {
    std::string text = sql_.Text();
    if (paramCheck_) text = ado::ParseSqlParameters(text, nullptr);
    return AnsiToWide(text);
}

int TADOQuery::ParamCount() const {
    int n = 0;
    if (paramCheck_) ado::ParseSqlParameters(sql_.Text(), &n);
    return n;
}

// Changes need a writer (one base table) and a lock type that allows them.
bool TADOQuery::CanModify() const { return lockType_ != ltReadOnly && TDataSet::CanModify(); }

void TADOQuery::InternalOpen() {
    if (connection_ == nullptr || !connection_->Connected())
        throw EDatabaseError("Operation is not allowed when the object is closed.");
    int params = 0;
    std::string text = sql_.Text();
    if (paramCheck_) text = ado::ParseSqlParameters(text, &params);
    if (params > 0)
        throw EDatabaseError(
            "Parameter object is improperly defined. Inconsistent or incomplete information was "
            "provided.",
            "07002");
    base::FixLargeBlockThreshold();
    const std::u16string command = AnsiToWide(text);
    ado::odbc::FetchedResult result;
    // The statement's whole life, the driver's copy of the result with it, in a heap apart.
    base::RunInHeapApart(
        [&] {
            result = ado::odbc::ExecuteAndFetch(*connection_->Handle(), command, commandTimeout_);
        },
        [&] {
            // With ltReadOnly, or when Create returns none, the writer stays null: the result can
            // be read, but CanModify is false.
            writer_.reset();
            if (lockType_ != ltReadOnly) {
                auto writer = ado::odbc::OdbcRowWriter::Create(*connection_->Handle(), result.defs,
                                                               commandTimeout_, command);
                if (writer && writeTrace_) writer->SetTrace(writeTrace_);
                writer_ = std::move(writer);
            }
            // This moves the column definitions away, so the writer has to be created from them
            // first.
            SetResult(std::move(result.defs), std::move(result.snapshot));
        });
}

void TADOQuery::InternalClose() { writer_.reset(); }

RowWriter* TADOQuery::Writer() const { return writer_.get(); }

namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool IsNameByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

std::string ado::ParseSqlParameters(const std::string& sql, int* paramCount) {
    std::string out;
    out.reserve(sql.size());
    int count = 0;
    // No parameter inside quoted text, as the class library's own scan: ', " and `.
    text::QuotedSpans<char> quotes("'\"`", "'\"`");
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(sql[i]);
        // In code page 950 a trail byte can equal the back quote (0x60), so the pair is copied
        // whole before the quote test sees it.
        if (IsLeadByte(c)) {
            // A double-byte character: its trail byte is never a quote or a colon.
            out += sql[i++];
            if (i < n) out += sql[i++];
            continue;
        }
        if (quotes.Quoted(sql[i])) {
            out += sql[i++];
            continue;
        }
        // "a=:id" gives "a=?" and counts one parameter; "a::b" gives "a:b" and counts none.
        if (c == ':') {
            if (i + 1 < n && sql[i + 1] == ':') {
                out += ':';
                i += 2;
                continue;
            }
            size_t j = i + 1;
            while (j < n) {
                const auto d = static_cast<unsigned char>(sql[j]);
                if (IsNameByte(d)) {
                    ++j;
                } else if (IsLeadByte(d) && j + 1 < n) {
                    // A lead byte with nothing after it ends the name and is copied by the outer
                    // loop.
                    j += 2;
                } else {
                    break;
                }
            }
            // A colon with no name after it, as in "a : b", is copied as it stands.
            if (j > i + 1) {
                out += '?';
                ++count;
                i = j;
                continue;
            }
        }
        out += sql[i++];
    }
    if (paramCount != nullptr) *paramCount = count;
    return out;
}
