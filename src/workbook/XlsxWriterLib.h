#pragma once

// The libxlsxwriter functions the workbook writers call. Workbooks are only written on request
// (a list export, a built-in template), so on Linux the library is loaded at its first use instead
// of at every start of the program; elsewhere it is linked and the table holds the linked
// functions. Callers go through the table either way.

#include <xlsxwriter.h>

#include <QString>

namespace xlsxlib {

// Every function the writers use; a new call needs its line here.
#define ZEVRIN_XLSXWRITER_FUNCTIONS(X) \
    X(workbook_new_opt)                \
    X(workbook_add_worksheet)          \
    X(workbook_add_format)             \
    X(workbook_close)                  \
    X(worksheet_write_string)          \
    X(worksheet_merge_range)           \
    X(worksheet_set_column)            \
    X(worksheet_set_row)               \
    X(worksheet_freeze_panes)          \
    X(worksheet_set_landscape)         \
    X(worksheet_set_paper)             \
    X(worksheet_fit_to_pages)          \
    X(worksheet_repeat_rows)           \
    X(worksheet_center_horizontally)   \
    X(worksheet_set_footer)            \
    X(format_set_num_format_index)     \
    X(format_set_bold)                 \
    X(format_set_font_size)            \
    X(format_set_font_color)           \
    X(format_set_bg_color)             \
    X(format_set_border)               \
    X(format_set_align)                \
    X(lxw_strerror)

struct Functions {
#define ZEVRIN_XLSXWRITER_MEMBER(name) decltype(&::name) name = nullptr;
    ZEVRIN_XLSXWRITER_FUNCTIONS(ZEVRIN_XLSXWRITER_MEMBER)
#undef ZEVRIN_XLSXWRITER_MEMBER
};

// The table, the library loaded by the first call (from any thread). Null when the library
// cannot be loaded or lacks one of the functions; *reason then says so, naming the library file
// and the missing function. A failed load is not retried during the run.
const Functions* functions(QString* reason = nullptr);

// For tests: the library file the first functions() call loads instead of the one the headers
// name. Without effect once loaded, and on builds that link the library.
void setLibraryFileForTests(const char* file);

}  // namespace xlsxlib
