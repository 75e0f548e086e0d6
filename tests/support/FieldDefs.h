#pragma once

// Field definitions as a result describes its columns, for tests without a database.

#include "ado/dataset/Field.h"

inline TFieldDef Def(const char16_t* name, TFieldType type, int size = 0, int precision = 0,
                     int scale = 0) {
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Precision = precision;
    d.Scale = scale;
    return d;
}

// A column named N, where the name does not matter.
inline TFieldDef Def(TFieldType type, int size = 0, int precision = 0, int scale = 0) {
    return Def(u"N", type, size, precision, scale);
}
