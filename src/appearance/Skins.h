#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Workspace;

// The skin table 系统设置/皮肤.edb and the chosen skin in 初始化.ini (section 皮肤).
namespace skins {

inline const QString kSection = QStringLiteral("皮肤");
inline const QString kChosenKey = QStringLiteral("选择的皮肤");

// Creates the table with the built-in skins when it is missing. An existing table is left as it
// is, whatever it holds.
void seed(const Workspace& ws);

// Every 皮肤名 in table order (empty when the table cannot be opened).
QStringList names(const Workspace& ws);

// The 皮肤字节集 of the first record named exactly `name`; empty when there is none.
QByteArray data(const Workspace& ws, const QString& name);

// Both at once, for the start: the names for the box and the data of `name`, from one opening of
// the table.
struct Listing {
    QStringList names;
    QByteArray data;
};
Listing list(const Workspace& ws, const QString& name);

QString chosenName(const Workspace& ws);
// The start's skin step without the settings page: the table seeded when missing and the saved
// skin drawn (the normal look when the table has no skin of that name).
void applySaved(const Workspace& ws);
bool saveChosenName(const Workspace& ws, const QString& name);

}  // namespace skins
