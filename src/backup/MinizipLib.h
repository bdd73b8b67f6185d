#pragma once

// The minizip functions the data archive is written with: the zip library the workbook writer
// brings along (libxlsxwriter's own on Windows, where it is linked; the system's libminizip,
// which libxlsxwriter loads, on Linux). On Linux it is loaded at the first export, so the start
// of the program loads nothing new.

#include <xlsxwriter/third_party/zip.h>

#include <QString>

namespace minizip {

#define ZEVRIN_MINIZIP_FUNCTIONS(X) \
    X(zipOpen2_64)                  \
    X(zipOpenNewFileInZip4_64)      \
    X(zipWriteInFileInZip)          \
    X(zipCloseFileInZip)            \
    X(zipClose)

struct Functions {
#define ZEVRIN_MINIZIP_MEMBER(name) decltype(&::name) name = nullptr;
    ZEVRIN_MINIZIP_FUNCTIONS(ZEVRIN_MINIZIP_MEMBER)
#undef ZEVRIN_MINIZIP_MEMBER
};

// The table, the library loaded by the first call (from any thread). Null when it cannot be
// loaded; *reason then names the library and what is missing.
const Functions* functions(QString* reason = nullptr);

}  // namespace minizip
