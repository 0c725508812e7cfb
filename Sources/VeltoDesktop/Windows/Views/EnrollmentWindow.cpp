#include "VeltoDesktop/Windows/Views/EnrollmentWindow.hpp"

#include "VeltoDesktop/Desktop/FixedSizeWindows.hpp"
#include "VeltoDesktop/Desktop/WindowAttention.hpp"
#include "VeltoDesktop/Desktop/WindowFront.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleDialogWindow.hpp"
#include "VeltoDesktop/Windows/Views/ItemLayout.hpp"
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace velto {

EnrollmentWindow::EnrollmentWindow(EnrollmentPromptPresenter& presenter, ViewEngine& views, QObject* parent)
    : QObject(parent), presenter_(presenter), views_(views) {
    connect(&presenter_, &EnrollmentPromptPresenter::closeRequested, this, &EnrollmentWindow::close);
    // Nothing left to show here (the prompt went, or moved to the setup window): an empty window closes.
    connect(&presenter_, &EnrollmentPromptPresenter::changed, this, [this] {
        if (presenter_.presentation().stage == EnrollmentPromptPresentation::Stage::none)
            close();
    });
}

EnrollmentWindow::~EnrollmentWindow() {
    // The view's content goes with it and tells of its changes as it goes, and its hiding changes the
    // presenter: neither is measured in a view half gone.
    disconnect(keptHeight_);
    if (auto* root = view_ ? view_->rootObject() : nullptr)
        root->disconnect(this);
}

void EnrollmentWindow::show(QWindow* over) {
    if (views_.sceneGraph().hasFailed())
        return;
    if (!view_)
        make();
    // A dialog of the window it opens over, which keeps it above that window only. A window that went is
    // no parent, and neither is a minimised one (which still answers visible): window managers that hide
    // the dialogs of a minimised window would never show it.
    if (over && (!over->isVisible() || over->visibility() == QWindow::Minimized))
        over = nullptr;
    view_->setTransientParent(over);
    // An open prompt stays where it is, at its size.
    if (!view_->isVisible()) {
        keepHeight(true);
        place(over);
    }
    // Without a launch's token the desktop keeps the focus where it is, unless a window of ours has it
    // to hand on: the prompt then asks for the user's attention, so that a link leaves a sign.
    if (!bringToFront(*view_) && !QGuiApplication::focusWindow())
        WindowAttention::ask(*view_);
    if (auto* root = view_->rootObject())
        root->forceActiveFocus();
}

void EnrollmentWindow::make() {
    view_ = std::make_unique<QQuickView>(&views_.engine(), nullptr);
    // A question over what the user was doing: a dialog to a screen reader, not a frame.
    view_->setProperty(AccessibleDialogWindow::marker, true);
    AccessibleControls::tellFocusWhenActive(*view_);
    views_.sceneGraph().watch(*view_);
    view_->setTitle(UserTexts::promptWindowTitle());
    // Only the buttons named: a dialog of fixed size has nothing to maximise. Not kept above other
    // applications' windows: it comes to the front and takes the focus when it opens, as any dialog.
    view_->setFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    // The first frame, drawn before the content's, is the window's own colour, whichever the desktop has.
    view_->setColor(views_.palette().window());
    connect(&views_.palette(), &ViewPalette::changed, view_.get(),
            [this] { view_->setColor(views_.palette().window()); });
    view_->setInitialProperties({{"presenter", QVariant::fromValue(static_cast<QObject*>(&presenter_))}});
    // Made here, before the window is first shown: it opens at its size with its content.
    view_->setSource(QUrl(QStringLiteral("qrc:/Velto/Views/EnrollmentPromptView.qml")));
    view_->installEventFilter(this);
    FixedSizeWindows::keep(*view_);
    // Keys and clicks meant for the window the focus comes from may reach this one as it takes the focus.
    connect(view_.get(), &QWindow::activeChanged, this, [this] {
        if (QGuiApplication::focusWindow() == view_.get())
            presenter_.windowActivated();
    });
    if (auto* root = view_->rootObject()) {
        auto fix = [this, root] {
            const QSize size(static_cast<int>(root->width()), static_cast<int>(root->height()));
            // Widened first when it grows: a least size past the largest is clamped to it, and so would
            // the window be.
            if (size.width() > view_->maximumWidth() || size.height() > view_->maximumHeight()) {
                view_->setMaximumSize(size);
                view_->setMinimumSize(size);
            } else {
                view_->setMinimumSize(size);
                view_->setMaximumSize(size);
            }
            if (view_->size() != size)
                view_->resize(size);
        };
        connect(root, &QQuickItem::heightChanged, this, fix);
        connect(root, &QQuickItem::widthChanged, this, fix);
        fix();
        // After the view's own bindings, so that the height measured is the new content's.
        keptHeight_ =
            connect(&presenter_, &EnrollmentPromptPresenter::changed, this, [this] { keepHeight(false); });
        // A new font or work area is a new look, measured anew.
        connect(root, &QQuickItem::widthChanged, this, [this] { keepHeight(true); });
    }
    connect(view_.get(), &QWindow::screenChanged, this, [this] { fitArea(); });
}

void EnrollmentWindow::keepHeight(bool anew) {
    auto* root = view_ ? view_->rootObject() : nullptr;
    if (!root)
        return;
    const auto stage = presenter_.presentation().stage;
    if (!anew && view_->isVisible() && stage == keptStage_)
        return;
    keptStage_ = stage;
    root->setProperty("keptHeight", 0);
    ItemLayout::now(*root);
    root->setProperty("keptHeight", std::ceil(root->property("wantedHeight").toDouble()));
}

void EnrollmentWindow::fitArea(QScreen* screen) {
    auto* root = view_ ? view_->rootObject() : nullptr;
    if (!screen && view_)
        screen = view_->screen();
    if (!root || !screen)
        return;
    const auto area = screen->availableGeometry();
    const auto frame = view_->frameMargins();
    const int widthCap = std::max(1, area.width() - frame.left() - frame.right());
    const int heightCap = std::max(1, area.height() - frame.top() - frame.bottom());
    if (root->property("widthCap").toInt() != widthCap)
        root->setProperty("widthCap", widthCap);
    if (root->property("heightCap").toInt() != heightCap)
        root->setProperty("heightCap", heightCap);
    if (!view_->isVisible())
        return;
    // Kept whole on the area, its title bar first.
    const auto outer = view_->frameGeometry();
    QPoint corner = outer.topLeft();
    corner.setX(std::max(area.left(), std::min(corner.x(), area.x() + area.width() - outer.width())));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.y() + area.height() - outer.height())));
    if (corner != outer.topLeft())
        view_->setPosition(corner + QPoint(frame.left(), frame.top()));
}

void EnrollmentWindow::place(QWindow* over) {
    auto* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    fitArea(screen);
    const auto area = screen->availableGeometry();
    const auto around = over ? over->geometry() : area;
    const QSize size = view_->size();
    QPoint position =
        around.topLeft() + QPoint((around.width() - size.width()) / 2, (around.height() - size.height()) / 2);
    // Whole on the screen, even over a window that is partly off it.
    position.setX(
        std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    position.setY(
        std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    view_->setPosition(position);
}

void EnrollmentWindow::close() {
    if (view_ && view_->isVisible())
        view_->close();
}

bool EnrollmentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_.get() && event->type() == QEvent::Hide)
        presenter_.closed();
    // The desktop's frame is known once the window is mapped.
    if (watched == view_.get() && event->type() == QEvent::Expose)
        fitArea();
    return QObject::eventFilter(watched, event);
}

} // namespace velto
