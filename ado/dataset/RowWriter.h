#pragma once

#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

namespace ado::dataset {

// A row as written: its values and whether they are all known. An inserted row whose columns
// the database filled and that could not be read back is not known: it cannot be located.
struct StoredRow {
    std::vector<TValue> Values;  // empty: the dataset keeps the values it wrote
    bool Known = true;
};

// Writes one row change of a dataset to its base table. Throws EDatabaseError when the database
// refuses the change or the row cannot be located.
class RowWriter {
  public:
    virtual ~RowWriter() = default;

    // original: the row as read; values: the row with the changes; changed: flag per field.
    // Returns the row as the database now holds it (one value per field), or an empty vector
    // where it cannot tell, and the dataset then keeps values.
    virtual std::vector<TValue> Update(const std::vector<TFieldDef>& fields,
                                       const std::vector<TValue>& original,
                                       const std::vector<TValue>& values,
                                       const std::vector<bool>& changed) = 0;
    virtual StoredRow Insert(const std::vector<TFieldDef>& fields,
                             const std::vector<TValue>& values,
                             const std::vector<bool>& changed) = 0;
    virtual void Delete(const std::vector<TFieldDef>& fields,
                        const std::vector<TValue>& original) = 0;
};

}  // namespace ado::dataset
