#pragma once

#include <QHeaderView>

// The column header of the report lists. Qt sizes every header section as if its title were bold
// (for sections it highlights); these lists never highlight one, and with Chinese titles that
// measure loads a second, bold CJK face of several megabytes for nothing. Sections are measured
// in the font they are drawn in.
class PlainHeader : public QHeaderView {
public:
    explicit PlainHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
