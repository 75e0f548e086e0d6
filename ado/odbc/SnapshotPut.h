#pragma once

// A decoded value appended to a snapshot column by the append of its kind: no TValue per cell.

#include <string_view>

#include "ado/dataset/Snapshot.h"

namespace ado::odbc {

struct SnapshotPut {
    ado::dataset::Snapshot& snap;
    int col;
    void operator()(int64_t v) const { snap.AppendInt(col, v); }
    void operator()(double v) const { snap.AppendFloat(col, v); }
    void operator()(bool v) const { snap.AppendBool(col, v); }
    void operator()(const TDate& v) const { snap.AppendDate(col, v); }
    void operator()(const TTime& v) const { snap.AppendTime(col, v); }
    void operator()(const TTimeStamp& v) const { snap.AppendTimeStamp(col, v); }
    void operator()(const TBcd& v) const { snap.AppendBcd(col, v); }
    void operator()(std::string_view v) const { snap.AppendBytes(col, v.data(), v.size()); }
    void operator()(std::u16string_view v) const { snap.AppendText(col, v.data(), v.size()); }
};

}  // namespace ado::odbc
