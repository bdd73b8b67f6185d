#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The skins the program carries. They are made from one style-sheet template and a list of
// palettes (resources/skins), so each is a complete look of its own while the template keeps every
// control covered. Nothing here is read until a skin table has to be seeded.
namespace builtinskins {

// The names in seeding order.
QStringList names();

// The skin's data in the stored format; empty for a name that is not built in.
QByteArray data(const QString& name);

// Every built-in skin, name and data, in seeding order.
QList<std::pair<QString, QByteArray>> all();

// The colours a skin was made from and the ones worked out for its text, by role ("window",
// "text", "base", "baseText", "button", "buttonText", "accent", "accentText", "header",
// "headerText", ...), as #rrggbb.
QHash<QString, QString> colours(const QString& name);

// WCAG contrast ratio of two #rrggbb colours (1 to 21).
double contrast(const QString& a, const QString& b);

}  // namespace builtinskins
