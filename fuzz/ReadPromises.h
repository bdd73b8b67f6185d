#pragma once

#include "workbook/Workbook.h"

// What every read promises its callers: a grid within the limits, every row as long as the grid
// at most, and a reason whenever it fails. A broken promise stops the fuzzer.
inline void checkReadPromises(const workbook::ReadResult& r) {
    if (r.ok()) {
        if (r.grid.rows.size() != r.grid.rowCount) __builtin_trap();
        for (const QStringList& row : r.grid.rows)
            if (row.size() > r.grid.columnCount) __builtin_trap();
        if (r.grid.rowCount > workbook::kMaxRows || r.grid.columnCount > workbook::kMaxColumns)
            __builtin_trap();
    } else if (r.error.isEmpty()) {
        __builtin_trap();
    }
}
