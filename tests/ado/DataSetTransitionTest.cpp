// Editing states of a dataset without a database: each case a series of steps and the state,
// rows and writes it ends in.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "tests/ado/DataSetEditFixture.h"
#include "text/Cp950.h"

namespace {

using namespace datasetedit;

// One case of the table: the fixture to build, the steps to run on it, and all that must hold
// afterwards. Cases are filled in by position, so a change in the order of these fields has to be
// made in every entry too.
struct Transition {
    const char* name;
    // The fixture numbers its rows from 1 and names them a, b, c with a stamp of 0; 0 rows gives
    // an empty result.
    int rows;
    std::function<void(Fixture&)> act;  // the last step may throw
    const char* error;                  // substring of the failure, "" for none
    TDataSetState state;
    // Counts from 1, and is 0 when browsing an empty result. A new row counts as well: appending
    // to three rows gives 4.
    int recNo;
    // Tells whether the edit buffer holds a value not yet posted. Text still waiting in an editor
    // does not count.
    bool modified;
    const char* current;  // current row with the edit buffer applied
    const char* stored;   // the snapshot's rows
    const char* writes;
};

// Failure messages name the case rather than dump its bytes (ctest names it by TestName).
void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

const std::vector<Transition>& Transitions() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<Transition> cases = {
        {"edit, change, post writes and keeps what the writer returns", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Edit();
             f.Set(1, u"x");
             // The log shows stamp 0, as that is what the writer was given; the stored row shows
             // 1, the stamp it returned. Both are checked, so a dataset that kept its own buffer
             // instead of the returned row would fail here.
             f.ds.Post();
         },
         "", dsBrowse, 2, false, "int:2,text:x,int:1",
         "int:1,text:a,int:0 int:2,text:x,int:1 int:3,text:c,int:0",
         "U int:2,text:b,int:0>int:2,text:x,int:0 -x-"},
        {"edit and post without a change writes nothing", 3,
         [](Fixture& f) {
             f.ds.Edit();
             // With no field set there is nothing to write, so the stamp stays 0 as well.
             f.ds.Post();
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel restores the row", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Cancel();
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a change is held apart until posted", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
         },
         "", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"edit on an empty result starts a new row", 0, [](Fixture& f) { f.ds.Edit(); }, "",
         dsInsert, 1, false, "null,null,null", "", ""},
        {"a new row in an empty result is written", 0,
         [](Fixture& f) {
             // With no row to edit, Edit goes to dsInsert. The ID is still null when the writer
             // gets the row, and the returned 99 is what ends up stored.
             f.ds.Edit();
             f.Set(1, u"n");
             f.ds.Post();
         },
         "", dsBrowse, 1, false, "int:99,text:n,int:1", "int:99,text:n,int:1",
         "I null,text:n,null -x-"},
        {"insert stands above the current row and is written there", 3,
         [](Fixture& f) {
             f.ds.Next();
             // The new row takes position 2 and pushes b down to 3, so RecNo is 2 both before and
             // after the post.
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Post();
         },
         "", dsBrowse, 2, false, "int:99,text:n,int:1",
         "int:1,text:a,int:0 int:99,text:n,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "I null,text:n,null -x-"},
        {"append goes after the last row", 3,
         [](Fixture& f) {
             f.ds.Append();
             f.Set(1, u"n");
             f.ds.Post();
         },
         "", dsBrowse, 4, false, "int:99,text:n,int:1",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0 int:99,text:n,int:1",
         "I null,text:n,null -x-"},
        {"while appending the new row is at the end", 3, [](Fixture& f) { f.ds.Append(); }, "",
         dsInsert, 4, false, "null,null,null",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel of an insert returns to the row it stood before", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Cancel();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel of an append returns to the last row", 3,
         [](Fixture& f) {
             f.ds.Append();
             // The new row stood at position 4, which is gone after the cancel, so the position
             // falls back to 3.
             f.ds.Cancel();
         },
         "", dsBrowse, 3, false, "int:3,text:c,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a move drops an untouched new row", 3,
         [](Fixture& f) {
             f.ds.Last();
             f.ds.Insert();
             // Insert puts the new row at position 3, above c. Dropping it leads back to c, and
             // Prior then steps from there to b.
             f.ds.Prior();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"an explicit post writes an untouched new row", 1,
         [](Fixture& f) {
             f.ds.Append();
             // Unlike a move, Post writes a new row even when no field was set, hence the flags
             // "---". An edited row without changes is not written by Post either way.
             f.ds.Post();
         },
         "", dsBrowse, 2, false, "int:99,null,int:1", "int:1,text:a,int:0 int:99,null,int:1",
         "I null,null,null ---"},
        {"a move posts a changed row first", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             // The post comes before the step: row 1 gets x and stamp 1, and only then does row 2
             // become current.
             f.ds.Next();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:x,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:x,int:0 -x-"},
        {"a move cancels an unchanged row", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.ds.Last();
         },
         "", dsBrowse, 3, false, "int:3,text:c,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"insert posts a changed row first", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             // The edited row is posted before the new one is started. The snapshot still has
             // three rows, because the new row lives only in the edit buffer until it is posted.
             f.ds.Insert();
         },
         "", dsInsert, 1, false, "null,null,null",
         "int:1,text:x,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:x,int:0 -x-"},
        {"a refused update leaves state, buffer and row", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Edit();
             f.Set(1, u"x");
             // Set after the edit has begun, so that only the write itself fails. The stamp stays
             // 0 in buffer and snapshot alike, since the writer returned no row.
             f.writer.failWith = kRefused;
             f.ds.Post();
         },
         "refused", dsEdit, 2, true, "int:2,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused update stops the move", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             f.ds.Next();
         },
         "refused", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused update stops an append", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             // Append has to post the edited row first. When that fails no new row may be started,
             // or the x in the buffer would be lost.
             f.ds.Append();
         },
         "refused", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused insert keeps the new row", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             f.writer.failWith = kRefused;
             // The ID remains null, as a number is handed out only by an insert that succeeds. The
             // user can correct the row and post again.
             f.ds.Post();
         },
         "refused", dsInsert, 2, true, "null,text:n,null",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"delete removes the row and the next becomes current", 3,
         [](Fixture& f) {
             f.ds.Next();
             // The position stays 2 while the rows below move up, so c is now current.
             f.ds.Delete();
         },
         "", dsBrowse, 2, false, "int:3,text:c,int:0", "int:1,text:a,int:0 int:3,text:c,int:0",
         "D int:2,text:b,int:0"},
        {"delete of the last row makes the new last current", 3,
         [](Fixture& f) {
             f.ds.Last();
             // Position 3 no longer exists after the delete, so the position drops to 2.
             f.ds.Delete();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0", "int:1,text:a,int:0 int:2,text:b,int:0",
         "D int:3,text:c,int:0"},
        {"delete of the only row leaves an empty result", 1, [](Fixture& f) { f.ds.Delete(); }, "",
         dsBrowse, 0, false, "null,null,null", "", "D int:1,text:a,int:0"},
        {"delete while editing locates the row by what was read", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             // The log has a rather than x: the row is found by the values read from the database,
             // and the change in the buffer is discarded without being posted.
             f.ds.Delete();
         },
         "", dsBrowse, 1, false, "int:2,text:b,int:0", "int:2,text:b,int:0 int:3,text:c,int:0",
         "D int:1,text:a,int:0"},
        {"delete while inserting drops the new row unwritten", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             // The new row exists only in the buffer, so deleting it amounts to a cancel: no D
             // entry is logged, and b is current again.
             f.ds.Delete();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused delete keeps the row and the edit", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             // The edit may be given up only once the delete has succeeded, so x is still in the
             // buffer here.
             f.ds.Delete();
         },
         "refused", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a new row that could not be read back is not changed", 1,
         [](Fixture& f) {
             f.writer.known = false;
             f.ds.Append();
             f.Set(1, u"n");
             f.ds.Post();
             // The insert itself went through and is logged, and the row is shown with ID 99. It
             // is the later Edit that throws, which leaves the dataset browsing on row 2.
             f.ds.Edit();
         },
         "could not be read back", dsBrowse, 2, false, "int:99,text:n,int:1",
         "int:1,text:a,int:0 int:99,text:n,int:1", "I null,text:n,null -x-"},
        {"nor deleted, while the rows around it are", 2,
         [](Fixture& f) {
             f.writer.known = false;
             f.ds.First();
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Post();
             f.ds.Last();
             // Row b came from the original data and can be deleted, which accounts for the D
             // entry. The second Delete, on the inserted row, is the one that throws.
             f.ds.Delete();
             f.ds.First();
             f.ds.Delete();
         },
         "could not be read back", dsBrowse, 1, false, "int:99,text:n,int:1",
         "int:99,text:n,int:1 int:1,text:a,int:0", "I null,text:n,null -x-; D int:2,text:b,int:0"},
        {"delete in an empty result fails", 0, [](Fixture& f) { f.ds.Delete(); }, "empty", dsBrowse,
         0, false, "null,null,null", "", ""},
        {"post writes the editor's pending text first", 3,
         [](Fixture& f) {
             f.ds.Edit();
             // Type only stores the text in the link, so Modified() is still false at this point.
             // Post must collect the links' text before it looks for changes, or it would take the
             // row as unchanged and write nothing.
             f.nameEditor.Type(u"typed");
             f.ds.Post();
         },
         "", dsBrowse, 1, false, "int:1,text:typed,int:1",
         "int:1,text:typed,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:typed,int:0 -x-"},
        {"a move writes the pending text and posts it", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.nameEditor.Type(u"typed");
             // Here too the text has to be collected first; otherwise the move would cancel the
             // row as unchanged and lose what was typed.
             f.ds.Next();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:typed,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:typed,int:0 -x-"},
        {"pending text that does not convert stops the move", 3,
         [](Fixture& f) {
             f.ds.Edit();
             // This editor belongs to the integer column, so "abc" fails to convert when Next
             // collects it. The buffer is untouched by then, hence modified is false while the row
             // is still in editing.
             f.idEditor.Type(u"abc");
             f.ds.Next();
         },
         "not a valid", dsEdit, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel drops the pending text", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.nameEditor.Type(u"typed");
             f.ds.Cancel();
             // Cancel does not clear the link's own text, so this step checks that a move while
             // browsing leaves it alone instead of setting a field outside editing.
             f.ds.Next();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a field is set only while editing", 3, [](Fixture& f) { f.Set(1, u"x"); },
         "not in edit or insert mode", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"closing drops a pending change unwritten", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Close();
             // Reopening starts on row 1 and shows the stored a, which proves that Close neither
             // posted x nor kept it.
             f.ds.Open();
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"data source with AutoEdit puts the row into editing", 3,
         [](Fixture& f) { EXPECT_TRUE(f.source.Edit()); }, "", dsEdit, 1, false,
         "int:1,text:a,int:0", "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"data source without AutoEdit leaves the row alone", 3,
         [](Fixture& f) {
             f.source.SetAutoEdit(false);
             // A refusal by the data source is a false result and not an exception, so the case
             // expects no error.
             EXPECT_FALSE(f.source.Edit());
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"data source with AutoEdit starts a new row in an empty result", 0,
         [](Fixture& f) { EXPECT_TRUE(f.source.Edit()); }, "", dsInsert, 1, false, "null,null,null",
         "", ""},
    };
    return cases;
}

// "a move posts a changed row first" -> "AMovePostsAChangedRowFirst"
std::string TestName(const char* text) {
    std::string out;
    // True at the start of each word. Any character that is not a letter or digit is dropped and
    // sets it again, so names that differ only in punctuation would collide, and the test names
    // have to be unique.
    bool upper = true;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // The cast is needed because isalnum and toupper are undefined for negative values, which
        // a plain char may hold.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

class DataSetTransitions : public testing::TestWithParam<Transition> {};

TEST_P(DataSetTransitions, EndsInExpectedState) {
    const Transition& t = GetParam();
    // A new fixture for each case, so stamps start at 1 and the log is empty whatever ran before.
    Fixture f(t.rows);
    std::string error;
    // A throw skips the remaining steps but not the checks below, which then look at the state the
    // failure left behind. Other exception types are not caught and fail the test.
    try {
        t.act(f);
    } catch (const EDatabaseError& e) {
        error = e.what();
    }
    // No error needs its own check: searching for an empty substring succeeds in any text, so an
    // unexpected failure would pass.
    if (*t.error == '\0')
        EXPECT_EQ(error, "");
    else
        EXPECT_NE(error.find(t.error), std::string::npos) << error;
    EXPECT_EQ(f.ds.State(), t.state);
    EXPECT_EQ(f.ds.RecNo(), t.recNo);
    EXPECT_EQ(f.ds.Modified(), t.modified);
    // Read through the fields, so values in the edit buffer show up here, while Rows() reads the
    // snapshot. Comparing both tells a pending change from a stored one.
    std::vector<TValue> current;
    for (int i = 0; i < f.ds.FieldCount(); ++i) current.push_back(f.ds.Fields(i).Value());
    EXPECT_EQ(ShowRow(current), t.current);
    EXPECT_EQ(f.Rows(), t.stored);
    EXPECT_EQ(f.Log(), t.writes);
}

INSTANTIATE_TEST_SUITE_P(All, DataSetTransitions, testing::ValuesIn(Transitions()),
                         [](const testing::TestParamInfo<Transition>& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sentence cannot be used as it is.
                             return TestName(param.param.name);
                         });

}  // namespace
