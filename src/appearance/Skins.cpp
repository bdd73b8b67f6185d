/*
 * Keeps the skin table and the chosen skin name. seed creates the table from the built-in skins
 * only when no file is at its path; list, names and data read the 皮肤名 and 皮肤字节集 fields, where the
 * first record with a name wins; the chosen name lives in the configuration file, and applySaved
 * runs seeding, lookup and drawing through the skin engine in that order.
 */
#include "appearance/Skins.h"

#include <QFile>
#include <QFileInfo>

#include "appearance/BuiltinSkins.h"
#include "appearance/SkinEngine.h"
#include "base/ProfileFile.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace skins {

namespace {
const QString kNameField = QStringLiteral("皮肤名");
const QString kDataField = QStringLiteral("皮肤字节集");
}  // namespace

void seed(const Workspace& ws) {
    const QString path = ws.skinTable();
    if (QFileInfo::exists(path)) return;
    // Written beside the table and renamed into place: a start that ends half-way through the
    // seeding leaves no short table that would never be seeded again.
    const QString partial = path + QStringLiteral(".part");
    // When the partial table cannot be created, nothing is seeded on this start.
    if (!Table::create(partial, schemas::skin())) return;
    bool ok = false;
    {
        // The table handle lives only inside this block, so it is released before the file is
        // renamed or removed.
        auto table = Table::open(partial);
        QList<Record> records;
        if (table) {
            for (const auto& [name, bytes] : builtinskins::all()) records.append({name, bytes});
            ok = table->appendMany(records);
        }
    }
    // Any failure, in opening, appending or renaming, removes the partial file, so the next start
    // tries the seeding again.
    if (!ok || !QFile::rename(partial, path)) QFile::remove(partial);
}

Listing list(const Workspace& ws, const QString& name) {
    Listing listing;
    auto table = Table::open(ws.skinTable());
    if (!table) return listing;
    const int nameField = table->fieldIndex(kNameField);
    const int dataField = table->fieldIndex(kDataField);
    // Without a name field the listing is empty; without a data field the names are still listed
    // and the data stays empty.
    if (nameField < 0) return listing;
    const int n = table->count();
    listing.names.reserve(n);
    bool found = false;
    // Records are numbered from 1 to count.
    for (int i = 1; i <= n; ++i) {
        listing.names << table->text(i, kNameField);
        // The first record of that name wins; only its block is unpacked.
        if (!found && !name.isEmpty() && listing.names.last() == name) {
            found = true;
            if (dataField >= 0) listing.data = table->read(i, kDataField).toByteArray();
        }
    }
    return listing;
}

QStringList names(const Workspace& ws) {
    return list(ws, {}).names;
}

QByteArray data(const Workspace& ws, const QString& name) {
    // An empty name never matches: the normal look is kept without opening the table.
    if (name.isEmpty()) return {};
    auto table = Table::open(ws.skinTable());
    if (!table || table->fieldIndex(kNameField) < 0 || table->fieldIndex(kDataField) < 0) return {};
    const int n = table->count();
    for (int i = 1; i <= n; ++i)
        if (table->text(i, kNameField) == name) return table->read(i, kDataField).toByteArray();
    return {};
}

QString chosenName(const Workspace& ws) {
    return profile::read(ws.configFile(), kSection, kChosenKey);
}

void applySaved(const Workspace& ws) {
    seed(ws);
    // Empty or unusable data from a missing name leaves the normal look; the zeros draw the skin
    // with no colour shift.
    skinengine::attach(data(ws, chosenName(ws)), 0, 0, 0);
    skinengine::adjustHsv(0, 0, 0);
}

bool saveChosenName(const Workspace& ws, const QString& name) {
    return profile::write(ws.configFile(), kSection, kChosenKey, name);
}

}  // namespace skins
