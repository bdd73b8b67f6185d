#pragma once

#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>
#include <type_traits>

#include "frame/MainPage.h"
#include "frame/ResidentPage.h"

// A page that is built the first time anyone needs it: when its tab comes into view, or when code
// asks for it by page(). Until then its tab holds only this empty frame. A start then pays for the
// pages in view and no more: fewer widgets to make, style, lay out and tear down, and fewer
// glyphs loaded from the large CJK fonts.
//
// The window talks to the frame as to the page. A page's start-up step runs when the page is built
// (at once when it already is). What cannot wait for the page is given as Unbuilt: the part of
// the start-up step that keeps files up to date or sets state another page reads, run at the step
// itself while the page is not built; and what the end of the program writes for a page that was
// never built.
template <class Page>
class DeferredPage : public Page {
    static_assert(std::is_base_of_v<MainPage, Page> || std::is_base_of_v<ResidentPage, Page>);

public:
    using Make = std::function<Page*(QWidget* parent)>;
    struct Unbuilt {
        std::function<void(QWidget* frame)> startUp = {};
        std::function<void()> saveSettings = {};
    };

    DeferredPage(Make make, Unbuilt unbuilt, QWidget* parent)
        : Page(parent), m_make(std::move(make)), m_unbuilt(std::move(unbuilt)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // The page, built now if it was not yet.
    Page* page() {
        if (m_page) return m_page;
        m_page = m_make(this);
        this->layout()->addWidget(m_page);
        // Made while this frame is in view: shown and laid out with it now, not on a later turn of
        // the loop, so that the first paint already has it whole.
        if (this->isVisible()) {
            m_page->show();
            this->layout()->activate();
            if (QLayout* inner = m_page->layout()) inner->activate();
        }
        if constexpr (std::is_base_of_v<MainPage, Page>) {
            QObject::connect(m_page, &MainPage::statusText, this, &MainPage::statusText);
            QObject::connect(m_page, &MainPage::hideMainWindowRequested, this,
                             &MainPage::hideMainWindowRequested);
            QObject::connect(m_page, &MainPage::showRequested, this, &MainPage::showRequested);
        } else {
            QObject::connect(m_page, &ResidentPage::selectPageRequested, this,
                             &ResidentPage::selectPageRequested);
        }
        if (m_startedUp) m_page->startUp();
        return m_page;
    }
    // The page when it is built, else nullptr.
    Page* builtPage() const { return m_page; }

    void startUp() override {
        m_startedUp = true;
        if (m_page)
            m_page->startUp();
        else if (m_unbuilt.startUp)
            m_unbuilt.startUp(this);
    }
    void pageShown() override { page()->pageShown(); }
    void saveSettings() override {
        if (m_page)
            m_page->saveSettings();
        else if (m_startedUp && m_unbuilt.saveSettings)
            m_unbuilt.saveSettings();
    }

protected:
    void showEvent(QShowEvent* event) override {
        page();
        Page::showEvent(event);
    }

    Make m_make;
    Unbuilt m_unbuilt;
    QPointer<Page> m_page;
    bool m_startedUp = false;
};

using DeferredMainPage = DeferredPage<MainPage>;

class DeferredResidentPage : public DeferredPage<ResidentPage> {
public:
    using DeferredPage<ResidentPage>::DeferredPage;

    void pageLeft() override {
        if (m_page) m_page->pageLeft();
    }
    // A page that must follow the clock while nobody looks at it is not deferred.
    void tick() override {
        if (m_page) m_page->tick();
    }
};

// The page behind a tab: the deferred page built now, or the page itself.
template <class Page>
Page* builtPage(Page* tab) {
    if (auto* deferred = dynamic_cast<DeferredPage<Page>*>(tab)) return deferred->page();
    return tab;
}

// The page behind a tab if it exists, without building it; nullptr while it waits.
template <class Page>
Page* existingPage(Page* tab) {
    if (auto* deferred = dynamic_cast<DeferredPage<Page>*>(tab)) return deferred->builtPage();
    return tab;
}
