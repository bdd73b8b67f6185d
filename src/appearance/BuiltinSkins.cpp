/*
 * Turns each line of the bundled palette list into a table of named colours and sizes, then pours
 * that table into the bundled style-sheet template. Palettes are parsed once and cached, and a
 * palette may name another with same=, which is followed one step. build fills in whatever colours
 * a palette leaves out, starting from its window, text and accent, and pushes every text colour
 * until it reaches a set contrast ratio against what it sits on. Each @name@ slot of the template
 * then takes its value, and skinformat::pack stores the result.
 */
#include "appearance/BuiltinSkins.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "appearance/SkinFormat.h"

namespace {

// Channels stay doubles through the mixes and are rounded only when hex writes them out.
struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..255
};

// Any text other than # followed by six hex digits gives black; for example, "#ff8000" gives 255,
// 128, 0. A palette key that is missing therefore reads as black.
Rgb parse(const QString& hex) {
    bool ok = false;
    const uint v = hex.mid(1).toUInt(&ok, 16);
    if (!ok || hex.size() != 7 || !hex.startsWith(u'#')) return {};
    return {double((v >> 16) & 0xff), double((v >> 8) & 0xff), double(v & 0xff)};
}

// Each channel is rounded and clamped to 0..255 and then written as two hex digits, so a mix that
// lands on 127.5 still gives a valid colour.
QString hex(const Rgb& c) {
    auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return QStringLiteral("#%1%2%3")
        .arg(channel(c.r), 2, 16, QLatin1Char('0'))
        .arg(channel(c.g), 2, 16, QLatin1Char('0'))
        .arg(channel(c.b), 2, 16, QLatin1Char('0'));
}

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};
Rgb lighter(const Rgb& c, double t) {
    return mix(c, kWhite, t);
}
Rgb darker(const Rgb& c, double t) {
    return mix(c, kBlack, t);
}

// This is WCAG relative luminance: each sRGB channel is linearised and then weighted, so white
// gives 1 and black gives 0.
double luminance(const Rgb& c) {
    auto lin = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The ratio of the lighter luminance to the darker, each plus 0.05. Black on white gives 1.05 /
// 0.05 = 21, and two equal colours give 1.
double contrastOf(const Rgb& a, const Rgb& b) {
    double x = luminance(a), y = luminance(b);
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

// A colour darker than 0.2 luminance counts as dark, and a dark window switches build to its
// dark-window derivations.
bool isDark(const Rgb& c) {
    return luminance(c) < 0.2;
}

// `preferred` when it reads well on `background`, else the nearest mix of it with black or white
// that does.
Rgb readableOn(const Rgb& background, const Rgb& preferred, double minimum = 4.5) {
    if (contrastOf(preferred, background) >= minimum) return preferred;
    // The loop steps t by 0.1 upward from 0.1 and tries black before white at each step. The
    // smallest shift that reaches the minimum wins, and on equal shifts the darker one wins.
    for (double t = 0.1; t < 1.0; t += 0.1) {
        for (const Rgb& target : {kBlack, kWhite}) {
            const Rgb c = mix(preferred, target, t);
            if (contrastOf(c, background) >= minimum) return c;
        }
    }
    // When no mix reaches the minimum, the result is whichever of pure black or pure white
    // contrasts more with the background.
    return contrastOf(kBlack, background) >= contrastOf(kWhite, background) ? kBlack : kWhite;
}

struct Palette {
    QString name;
    QHash<QString, QString> keys;
};

// Each line that is not blank and does not start with # holds a name followed by key=value words.
// A word with no = or with = first is dropped, and a repeated key keeps its last value. If the
// resource cannot be opened, there are no palettes.
QList<Palette> readPalettes() {
    QFile file(QStringLiteral(":/skins/palettes.txt"));
    QList<Palette> list;
    if (!file.open(QIODevice::ReadOnly)) return list;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(space, Qt::SkipEmptyParts);
        Palette p{parts.first(), {}};
        for (const QString& part : parts.mid(1)) {
            const qsizetype eq = part.indexOf(u'=');
            if (eq > 0) p.keys.insert(part.left(eq), part.mid(eq + 1));
        }
        list << p;
    }
    return list;
}

const QList<Palette>& palettes() {
    // The list is read on first use and kept for the rest of the run; the pointers that find
    // returns point into it.
    static const QList<Palette> list = readPalettes();
    return list;
}

const Palette* find(const QString& name) {
    for (const Palette& p : palettes())
        if (p.name == name) return &p;
    return nullptr;
}

// A palette whose data is another skin's ("same=") resolves to that skin.
const Palette* resolve(const QString& name) {
    const Palette* p = find(name);
    if (p && p->keys.contains(QStringLiteral("same")))
        p = find(p->keys.value(QStringLiteral("same")));
    // Only one hop is followed: a target that is missing, or that has its own same=, gives null.
    // data and colours then return empty for that name.
    return p && !p->keys.contains(QStringLiteral("same")) ? p : nullptr;
}

// Builds a top-to-bottom Qt gradient. For example, stops {0, white} and {1, black} end in "stop:0
// #ffffff, stop:1 #000000)".
QString vertical(const QList<std::pair<double, Rgb>>& stops) {
    QString s = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1");
    for (const auto& [at, c] : stops) s += QStringLiteral(", stop:%1 %2").arg(at).arg(hex(c));
    return s + u')';
}

QString rainbow() {
    // Pastel stops: dark text stays readable across the whole band.
    return QStringLiteral(
        "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #f8b4b4, stop:0.2 #fcd9a8, "
        "stop:0.4 #fbf3a6, stop:0.6 #b9ecc0, stop:0.8 #b3d4f7, stop:1 #d6bdf2)");
}

// A surface of colour c in the skin's fill style.
QString fill(const QString& style, const Rgb& c) {
    // Any style other than gradient, glass or bevel, including flat and outline, gives a plain
    // colour. Glass puts a hard edge between 0.49 and 0.5, with a light top over the base colour.
    if (style == QLatin1String("gradient")) return vertical({{0, lighter(c, 0.28)}, {1, c}});
    if (style == QLatin1String("glass"))
        return vertical(
            {{0, lighter(c, 0.5)}, {0.49, lighter(c, 0.18)}, {0.5, c}, {1, lighter(c, 0.12)}});
    if (style == QLatin1String("bevel"))
        return vertical({{0, lighter(c, 0.35)}, {0.5, c}, {1, darker(c, 0.06)}});
    return hex(c);
}

// Returns the value table, and when sheet is given also renders the template into it. Missing keys
// are derived: base and button from window, border from window and text, and header from window
// and accent.
QHash<QString, QString> build(const Palette& p, QString* sheet) {
    auto key = [&](const char* k, const QString& fallback = {}) {
        return p.keys.value(QString::fromLatin1(k), fallback);
    };
    const Rgb window = parse(key("window"));
    const bool dark = isDark(window);
    // The palette's text is only a preference; it is pushed toward black or white until it reaches
    // 4.5:1 on the window.
    const Rgb text = readableOn(window, parse(key("text")));
    const Rgb accent = parse(key("accent"));
    const Rgb base =
        key("base").isEmpty() ? (dark ? lighter(window, 0.06) : kWhite) : parse(key("base"));
    const Rgb button = key("button").isEmpty()
                           ? (dark ? lighter(window, 0.12) : lighter(window, 0.55))
                           : parse(key("button"));
    const Rgb border = key("border").isEmpty() ? mix(window, text, 0.3) : parse(key("border"));
    const QString headerKey = key("header");
    // header=rainbow uses a fixed light colour for the text and line calculations, while the
    // header, status and tab surfaces get the rainbow gradient.
    const Rgb header = headerKey == QLatin1String("accent")    ? accent
                       : headerKey == QLatin1String("rainbow") ? Rgb{251, 230, 200}
                       : headerKey.isEmpty()                   ? mix(window, accent, 0.18)
                                                               : parse(headerKey);
    const QString fillStyle = key("fill", QStringLiteral("flat"));
    const QString tabs = key("tabs", QStringLiteral("box"));
    const QString density = key("density", QStringLiteral("normal"));
    // radius and bw go through toInt, so a value that is not a number becomes 0.
    const int radius = key("radius", QStringLiteral("3")).toInt();
    const int bw = key("bw", QStringLiteral("1")).toInt();
    const QString bstyle = key("bstyle", QStringLiteral("solid"));

    const Rgb baseText = readableOn(base, text);
    const Rgb buttonText = readableOn(button, text);
    const Rgb accentText = readableOn(accent, kWhite);
    // On a dark header the text starts from white, otherwise from the window text, and is then
    // brought to 4.5:1.
    const Rgb headerText = readableOn(header, isDark(header) ? kWhite : text);
    const Rgb hover = mix(button, accent, dark ? 0.3 : 0.18);
    const Rgb pressed = mix(button, accent, dark ? 0.55 : 0.38);
    // Muted text needs only 2.5:1 and the focus colour only 2:1, so both stay closer to their
    // preferred tones.
    const Rgb muted = readableOn(window, mix(text, window, 0.5), 2.5);
    const Rgb focus = readableOn(window, accent, 2.0);

    QHash<QString, QString> v;
    v[QStringLiteral("name")] = p.name;
    v[QStringLiteral("window")] = hex(window);
    v[QStringLiteral("text")] = hex(text);
    v[QStringLiteral("muted")] = hex(muted);
    v[QStringLiteral("base")] = hex(base);
    v[QStringLiteral("baseText")] = hex(baseText);
    v[QStringLiteral("button")] = hex(button);
    v[QStringLiteral("buttonText")] = hex(buttonText);
    v[QStringLiteral("accent")] = hex(accent);
    v[QStringLiteral("accentText")] = hex(accentText);
    v[QStringLiteral("header")] = hex(header);
    v[QStringLiteral("headerText")] = hex(headerText);
    // Hover and pressed fills mix in the accent, which can lower contrast, so their text is
    // checked again starting from the button text.
    v[QStringLiteral("hoverText")] = hex(readableOn(hover, buttonText));
    v[QStringLiteral("pressedText")] = hex(readableOn(pressed, buttonText));
    v[QStringLiteral("border")] = hex(border);
    v[QStringLiteral("focus")] = hex(focus);
    v[QStringLiteral("alt")] = hex(mix(base, accent, 0.06));
    v[QStringLiteral("grid")] = hex(mix(base, border, 0.7));
    // The arrows and the check mark are pictures in two tones; the tone follows the colour
    // they sit on.
    v[QStringLiteral("arrowTone")] =
        isDark(button) ? QStringLiteral("light") : QStringLiteral("dark");
    // The check tone follows the accent text: a luminance above 0.5 picks the light picture.
    v[QStringLiteral("checkTone")] =
        luminance(accentText) > 0.5 ? QStringLiteral("light") : QStringLiteral("dark");
    v[QStringLiteral("indicatorBorder")] = hex(readableOn(base, border, 2.0));
    // Each control caps the radius differently. A radius of 10 gives checks 3, handles and panes
    // 4, menus 5 and inputs 6, while radius itself stays 10.
    v[QStringLiteral("checkRadius")] = QString::number(std::min(radius, 3));
    v[QStringLiteral("menu")] = hex(base);
    v[QStringLiteral("menuText")] = hex(baseText);
    const Rgb tip = dark ? lighter(window, 0.18) : mix(kWhite, accent, 0.08);
    v[QStringLiteral("tip")] = hex(tip);
    v[QStringLiteral("tipText")] = hex(readableOn(tip, text));
    v[QStringLiteral("trough")] = hex(mix(base, window, 0.5));
    v[QStringLiteral("handle")] = hex(mix(base, dark ? kWhite : border, dark ? 0.25 : 0.8));
    v[QStringLiteral("handleRadius")] = QString::number(std::min(radius, 4));
    v[QStringLiteral("bw")] = QString::number(bw);
    v[QStringLiteral("bstyle")] = bstyle;
    v[QStringLiteral("radius")] = QString::number(radius);
    v[QStringLiteral("paneRadius")] = QString::number(std::min(radius, 4));
    v[QStringLiteral("inputRadius")] = QString::number(std::min(radius, 6));
    v[QStringLiteral("menuRadius")] = QString::number(std::min(radius, 5));

    // Spacing.
    const bool compact = density == QLatin1String("compact"),
               roomy = density == QLatin1String("roomy");
    // Any density other than compact or roomy gets normal spacing; roomy, for example, gives padV
    // 5 and padH 12 becomes 16.
    v[QStringLiteral("padV")] = QString::number(compact ? 2 : roomy ? 5 : 4);
    v[QStringLiteral("padH")] = QString::number(compact ? 8 : roomy ? 16 : 12);
    v[QStringLiteral("inputPadV")] = QString::number(compact ? 1 : roomy ? 3 : 2);
    v[QStringLiteral("tabPadV")] = QString::number(compact ? 3 : roomy ? 7 : 5);
    v[QStringLiteral("tabPadH")] = QString::number(compact ? 8 : roomy ? 16 : 12);
    v[QStringLiteral("headerPadV")] = QString::number(compact ? 1 : roomy ? 4 : 3);

    // Surfaces.
    v[QStringLiteral("buttonFill")] =
        fillStyle == QLatin1String("outline") ? hex(base) : fill(fillStyle, button);
    v[QStringLiteral("hoverFill")] =
        fill(fillStyle == QLatin1String("outline") ? QStringLiteral("flat") : fillStyle, hover);
    v[QStringLiteral("pressedFill")] = hex(pressed);
    v[QStringLiteral("disabledFill")] = hex(mix(window, button, 0.5));
    v[QStringLiteral("dropFill")] =
        fillStyle == QLatin1String("outline") ? hex(base) : fill(fillStyle, button);
    v[QStringLiteral("accentFill")] =
        fill(fillStyle == QLatin1String("outline") ? QStringLiteral("flat") : fillStyle, accent);
    v[QStringLiteral("headerFill")] =
        headerKey == QLatin1String("rainbow") ? rainbow() : fill(fillStyle, header);
    v[QStringLiteral("headerLine")] =
        hex(isDark(header) ? lighter(header, 0.25) : mix(header, border, 0.7));
    v[QStringLiteral("statusFill")] =
        headerKey == QLatin1String("rainbow") ? rainbow() : hex(header);
    v[QStringLiteral("statusText")] = hex(headerText);
    // Outline buttons take an accent border at least 2 wide; every other style keeps the palette's
    // border colour and width.
    v[QStringLiteral("buttonBorder")] =
        hex(fillStyle == QLatin1String("outline") ? accent : border);
    v[QStringLiteral("buttonBw")] =
        QString::number(fillStyle == QLatin1String("outline") ? std::max(bw, 2) : bw);
    // Bevel buttons are drawn outset and switch to inset while pressed.
    v[QStringLiteral("buttonStyle")] =
        fillStyle == QLatin1String("bevel") ? QStringLiteral("outset") : bstyle;
    v[QStringLiteral("buttonExtra")] = QString();
    v[QStringLiteral("pressedExtra")] =
        fillStyle == QLatin1String("bevel") ? QStringLiteral("border-style: inset;") : QString();
    v[QStringLiteral("headerExtra")] = fillStyle == QLatin1String("bevel")
                                           ? QStringLiteral("border-top: 1px solid #ffffff;")
                                           : QString();
    v[QStringLiteral("groupTitle")] =
        hex(readableOn(window, dark ? lighter(accent, 0.3) : accent, 3.0));
    // Group titles turn bold on round skins (radius 8 or more) or heavy-bordered skins (bw 2 or
    // more).
    v[QStringLiteral("groupTitleExtra")] =
        radius >= 8 || bw >= 2 ? QStringLiteral("font-weight: bold;") : QString();

    // Tabs: boxed tabs fill the selected one with the accent, line tabs underline it, pills round
    // it off.
    const Rgb tabIdle = dark ? lighter(window, 0.07) : mix(window, text, 0.06);
    v[QStringLiteral("tabFill")] =
        fill(fillStyle == QLatin1String("outline") ? QStringLiteral("flat") : fillStyle, tabIdle);
    v[QStringLiteral("tabText")] = hex(readableOn(tabIdle, text));
    v[QStringLiteral("tabGap")] = QString::number(tabs == QLatin1String("line") ? 0 : 2);
    if (tabs == QLatin1String("line")) {
        v[QStringLiteral("tabRadius")] = QStringLiteral("0");
        v[QStringLiteral("tabSelFill")] = hex(window);
        v[QStringLiteral("tabSelText")] = hex(readableOn(window, accent, 4.5));
        v[QStringLiteral("tabSelBorder")] = hex(border);
        v[QStringLiteral("tabSelExtra")] =
            QStringLiteral("border-bottom: 3px solid %1; font-weight: bold;").arg(hex(accent));
    } else {
        // Pill tabs are at least 8 round and boxed tabs at most 5, so a radius of 3 gives 8 for
        // pills and 3 for boxes.
        v[QStringLiteral("tabRadius")] = QString::number(
            tabs == QLatin1String("pill") ? std::max(radius, 8) : std::min(radius, 5));
        v[QStringLiteral("tabSelFill")] =
            headerKey == QLatin1String("rainbow")
                ? rainbow()
                : fill(fillStyle == QLatin1String("outline") ? QStringLiteral("flat") : fillStyle,
                       accent);
        // A rainbow header puts the selected tab on the pastel gradient, so that tab keeps the
        // window text instead of the accent text.
        v[QStringLiteral("tabSelText")] =
            hex(headerKey == QLatin1String("rainbow") ? text : accentText);
        v[QStringLiteral("tabSelBorder")] = hex(accent);
        v[QStringLiteral("tabSelExtra")] = QString();
    }

    // Every @name@ slot is replaced by its value, and a name missing from the table becomes empty
    // text. A template that cannot be opened leaves the sheet empty.
    if (sheet) {
        QFile file(QStringLiteral(":/skins/skin.qss"));
        QString t = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        static const QRegularExpression slot(QStringLiteral("@([A-Za-z]+)@"));
        QString out;
        out.reserve(t.size() + t.size() / 2);
        qsizetype last = 0;
        for (auto it = slot.globalMatch(t); it.hasNext();) {
            const auto m = it.next();
            out += QStringView(t).mid(last, m.capturedStart() - last);
            out += v.value(m.captured(1));
            last = m.capturedEnd();
        }
        out += QStringView(t).mid(last);
        *sheet = out;
    }
    return v;
}

}  // namespace

namespace builtinskins {

// Names come in the order of the palette file, including palettes that only point to another with
// same=.
QStringList names() {
    QStringList list;
    for (const Palette& p : palettes()) list << p.name;
    return list;
}

// The sheet is rebuilt on every call rather than cached.
QByteArray data(const QString& name) {
    const Palette* p = resolve(name);
    if (!p) return {};
    QString sheet;
    build(*p, &sheet);
    return skinformat::pack(sheet);
}

QList<std::pair<QString, QByteArray>> all() {
    QList<std::pair<QString, QByteArray>> list;
    // Each entry is looked up again by name through resolve, so a same= palette carries its
    // target's data under its own name.
    for (const Palette& p : palettes()) list.append({p.name, data(p.name)});
    return list;
}

// Gives the table without rendering the template.
QHash<QString, QString> colours(const QString& name) {
    const Palette* p = resolve(name);
    return p ? build(*p, nullptr) : QHash<QString, QString>{};
}

// A malformed colour reads as black, so "#ffffff" against any malformed text gives 21.
double contrast(const QString& a, const QString& b) {
    return contrastOf(parse(a), parse(b));
}

}  // namespace builtinskins
