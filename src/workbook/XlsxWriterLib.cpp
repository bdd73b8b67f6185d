#include "workbook/XlsxWriterLib.h"

#include <atomic>

#ifdef ZEVRIN_XLSXWRITER_AT_RUNTIME
#include <dlfcn.h>
#endif

namespace xlsxlib {
namespace {

// The soname of the headers compiled against, so the functions loaded are the ones declared.
std::atomic<const char*> g_libraryFile{"libxlsxwriter.so." LXW_SOVERSION};

struct Loaded {
    Functions table;
    QString failure;  // empty when every function is there
};

Loaded load() {
    Loaded l;
#ifdef ZEVRIN_XLSXWRITER_AT_RUNTIME
    const char* file = g_libraryFile.load();
    const QString name = QString::fromLocal8Bit(file);
    // Never closed: the functions stay valid for the rest of the run.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        QString why = QString::fromLocal8Bit(dlerror());
        if (why.startsWith(name + QLatin1String(": "))) why.remove(0, name.size() + 2);
        l.failure = QStringLiteral("无法加载 %1（%2）").arg(name, why);
        return l;
    }
#define ZEVRIN_XLSXWRITER_BIND(fn)                                                                \
    l.table.fn = reinterpret_cast<decltype(l.table.fn)>(dlsym(handle, #fn));                      \
    if (!l.table.fn) {                                                                            \
        l.failure = QStringLiteral("无法加载 %1：其中没有函数 %2").arg(name, QLatin1String(#fn)); \
        return l;                                                                                 \
    }
#else
#define ZEVRIN_XLSXWRITER_BIND(fn) l.table.fn = &::fn;
#endif
    ZEVRIN_XLSXWRITER_FUNCTIONS(ZEVRIN_XLSXWRITER_BIND)
#undef ZEVRIN_XLSXWRITER_BIND
    return l;
}

}  // namespace

const Functions* functions(QString* reason) {
    static const Loaded loaded = load();  // once, thread-safe: exports run on a worker thread
    if (!loaded.failure.isEmpty()) {
        if (reason) *reason = loaded.failure;
        return nullptr;
    }
    return &loaded.table;
}

void setLibraryFileForTests(const char* file) {
    g_libraryFile.store(file);
}

}  // namespace xlsxlib
