#include "appearance/SkinEngine.h"

#include <QApplication>
#include <QColor>
#include <QRegularExpression>
#include <algorithm>

#include "appearance/SkinFormat.h"
#include "platform/WindowLayer.h"

namespace {

struct EngineState {
    bool loaded = false;
    QString sheet;  // the attached skin as made; empty when none is attached
    int hue = 0, saturation = 0, brightness = 0;
};

EngineState& engine() {
    static EngineState state;
    return state;
}

QString adjusted(const QString& sheet, int hue, int saturation, int brightness) {
    if (hue == 0 && saturation == 0 && brightness == 0) return sheet;
    static const QRegularExpression colour(QStringLiteral("#[0-9A-Fa-f]{6}\\b"));
    QString out;
    out.reserve(sheet.size());
    qsizetype last = 0;
    for (auto it = colour.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        QColor c = QColor::fromString(m.capturedView());
        float h, s, v, a;
        c.getHsvF(&h, &s, &v, &a);
        if (h >= 0) h = std::fmod(h + hue / 360.0f + 1.0f, 1.0f);
        s = std::clamp(s + saturation / 100.0f, 0.0f, 1.0f);
        v = std::clamp(v + brightness / 100.0f, 0.0f, 1.0f);
        out += QColor::fromHsvF(h, s, v, a).name();
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);
    return out;
}

void apply() {
    EngineState& e = engine();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // A skin's spacing makes windows wider (the resident window by up to a sixth): every window is
    // sized and placed for the new look, and takes its own size back under a smaller one.
    windowlayer::changeLook(
        [&] { app->setStyleSheet(adjusted(e.sheet, e.hue, e.saturation, e.brightness)); });
}

}  // namespace

namespace skinengine {

bool attach(const QByteArray& bytes, int hue, int saturation, int brightness) {
    EngineState& e = engine();
    e.loaded = true;
    QString sheet = skinformat::unpack(bytes);
    hue = std::clamp(hue, -180, 180);
    saturation = std::clamp(saturation, -100, 100);
    brightness = std::clamp(brightness, -100, 100);
    // The look drawn already (a page built late attaching the skin the start attached): restyling
    // every window again would change nothing.
    const bool same = sheet == e.sheet && hue == e.hue && saturation == e.saturation &&
                      brightness == e.brightness;
    e.sheet = std::move(sheet);
    e.hue = hue, e.saturation = saturation, e.brightness = brightness;
    if (!same) apply();
    return !e.sheet.isEmpty();
}

void adjustHsv(int hue, int saturation, int brightness) {
    EngineState& e = engine();
    hue = std::clamp(hue, -180, 180);
    saturation = std::clamp(saturation, -100, 100);
    brightness = std::clamp(brightness, -100, 100);
    // Restyling every window is the expensive part: only a real change pays for it.
    if (e.sheet.isEmpty() ||
        (hue == e.hue && saturation == e.saturation && brightness == e.brightness)) {
        e.hue = hue, e.saturation = saturation, e.brightness = brightness;
        return;
    }
    e.hue = hue, e.saturation = saturation, e.brightness = brightness;
    apply();
}

void detach() {
    EngineState& e = engine();
    if (e.sheet.isEmpty()) return;
    e.sheet.clear();
    apply();
}

bool isLoaded() {
    return engine().loaded;
}

bool isAttached() {
    return !engine().sheet.isEmpty();
}

}  // namespace skinengine
