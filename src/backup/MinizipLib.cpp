/*
 * Binds the minizip function table once: with ZEVRIN_XLSXWRITER_AT_RUNTIME it opens
 * libminizip.so.1 and looks up each listed name with dlsym, otherwise it takes the addresses of
 * the linked functions. The table, or the failure text, lives in a function-local static, so
 * loading happens on the first call and every later call gets the same outcome.
 */
#include "backup/MinizipLib.h"

#ifdef ZEVRIN_XLSXWRITER_AT_RUNTIME
#include <dlfcn.h>
#endif

namespace minizip {
namespace {

struct Loaded {
    Functions table;
    QString failure;
};

Loaded load() {
    Loaded l;
#ifdef ZEVRIN_XLSXWRITER_AT_RUNTIME
    // The soname libxlsxwriter itself needs: once a workbook was written it is already loaded.
    const char* file = "libminizip.so.1";
    const QString name = QString::fromLatin1(file);
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);  // never closed
    if (!handle) {
        QString why = QString::fromLocal8Bit(dlerror());
        // When dlerror's text begins with the soname and ": ", that prefix is cut, because the
        // message below already names the library.
        if (why.startsWith(name + QLatin1String(": "))) why.remove(0, name.size() + 2);
        l.failure = QStringLiteral("无法加载 %1（%2）").arg(name, why);
        return l;
    }
#define ZEVRIN_MINIZIP_BIND(fn)                                                                   \
    l.table.fn = reinterpret_cast<decltype(l.table.fn)>(dlsym(handle, #fn));                      \
    if (!l.table.fn) {                                                                            \
        l.failure = QStringLiteral("无法加载 %1：其中没有函数 %2").arg(name, QLatin1String(#fn)); \
        return l;                                                                                 \
    }
#else
#define ZEVRIN_MINIZIP_BIND(fn) l.table.fn = &::fn;
#endif
    ZEVRIN_MINIZIP_FUNCTIONS(ZEVRIN_MINIZIP_BIND)
#undef ZEVRIN_MINIZIP_BIND
    return l;
}

}  // namespace

const Functions* functions(QString* reason) {
    static const Loaded loaded = load();
    // A failed load is kept as well, so it is not retried and every caller gets the same reason.
    if (!loaded.failure.isEmpty()) {
        if (reason) *reason = loaded.failure;
        return nullptr;
    }
    return &loaded.table;
}

}  // namespace minizip
