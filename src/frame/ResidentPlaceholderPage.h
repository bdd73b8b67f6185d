#pragma once

#include <QLabel>
#include <QVBoxLayout>

#include "frame/ResidentPage.h"

// Stands in for a resident page whose feature has not arrived yet.
class ResidentPlaceholderPage : public ResidentPage {
public:
    ResidentPlaceholderPage(const QString& title, QWidget* parent) : ResidentPage(parent) {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(title + QStringLiteral("\n\n此页的内容即将到来。"), this);
        label->setAlignment(Qt::AlignCenter);
        label->setEnabled(false);
        layout->addWidget(label);
    }
};
