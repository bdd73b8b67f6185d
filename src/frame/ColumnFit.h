#pragma once

#include <QList>
#include <QObject>
#include <vector>

class QFontMetrics;
class QTreeView;

// Fits the columns of a report list to what they show: every column as wide as its title and its
// widest text, never narrower than the width the page sets for it and at most kMaxWidth, so that
// one long remark does not push every other column out of sight. The last column takes whatever
// room the row has left. A text that is still cut shows whole in a tooltip.
//
// The widths come from the model's texts, not from laying out rows: each text is first estimated
// from its characters' advances (kept per character), and only the few widest candidates of a
// column are measured exactly. A list of ten thousand rows costs a few milliseconds.
//
// Made a child of the list; it fits again whenever the model is reset or gains rows.
class ColumnFit : public QObject {
public:
    static constexpr int kMaxWidth = 360;

    ColumnFit(QTreeView* list, QList<int> minimumWidths);

    // Fits now (the model signals do it by themselves).
    void fit();

    // The width of a column whose set width is `minimum` and whose title and widest text need
    // `content` pixels.
    static int fittedWidth(int minimum, int content, int cap = kMaxWidth);

private:
    int estimate(const QString& text, const QFontMetrics& metrics);
    int contentWidth(int column, const QFontMetrics& metrics);

    QTreeView* m_list;
    QList<int> m_minimums;
    std::vector<quint16> m_advance;  // per UTF-16 unit, 0 = not measured yet
    QString m_fontKey;               // the font the advances were measured in
};
