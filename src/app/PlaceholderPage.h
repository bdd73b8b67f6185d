#pragma once

#include <QLabel>
#include <QVBoxLayout>

#include "frame/MainPage.h"

// Stands in for a page whose feature has not arrived yet.
class PlaceholderPage : public MainPage {
public:
    PlaceholderPage(const QString& title, QWidget* parent) : MainPage(parent) {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(title + QStringLiteral("\n\n此页的内容即将到来。"), this);
        label->setAlignment(Qt::AlignCenter);
        label->setEnabled(false);
        layout->addWidget(label);
    }
};
